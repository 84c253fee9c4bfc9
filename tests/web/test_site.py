"""The page as a site, served from 127.0.0.1 by a server of the test's own
that sends what the README tells a host to send: installable in Chromium,
kept by its service worker so that it drills with no network, and updated
by the next release within two loads. The server can also do what hosts
do: redirect, add a header, and serve an upload that is not whole yet.
SPELLDRILL_SITE names the folder of the built site, and SPELLDRILL_PAGE
the page it was made from."""

import json
import os
import shutil
import socket
import struct
import subprocess
import sys
from pathlib import Path

import pytest
from selenium.common.exceptions import WebDriverException

from pages import OFFLINE, OFFLINE_SHOWN, Tab, check_quiet, page_file
from server import Server
from settings import setting
from texts import RIGHT, alphabet, prompt, wrong
from web.make_site import KEPT

WEB = Path(__file__).resolve().parents[2] / "web"
ENTRIES = alphabet()
# When unzip leaves the files: long before any browser here saw them.
UNZIPPED = 1_600_000_000


def unzip(site, folder, dated=UNZIPPED):
    """The site's files in `folder`, dated as unzip leaves them."""
    folder.mkdir(parents=True, exist_ok=True)
    for file in site.iterdir():
        shutil.copyfile(file, folder / file.name)
        os.utime(folder / file.name, (dated, dated))


def version():
    return setting("SPELLDRILL_VERSION", "version being built")


def footer_of(text):
    """Where the version stands in the page's footer."""
    return f"<footer>spelldrill {text}<"


def made_release(tmp_path, change):
    """Makes the site again, from the page with `change` made to its footer:
    a release after the one served. Gives its folder."""
    page = page_file().read_text(encoding="utf-8")
    assert page.count(footer_of(version())) == 1
    changed = tmp_path / "changed.html"
    changed.write_text(page.replace(footer_of(version()), footer_of(f"{version()} · {change}")), encoding="utf-8")
    made = tmp_path / "made"
    subprocess.run([sys.executable, str(WEB / "make_site.py"), str(changed), str(WEB / "sw.js"),
                    str(WEB / "manifest.webmanifest"), str(WEB / "icon.svg"), version(), str(made)], check=True)
    return made


# Older by their dates than the release before, as after a rollback.
ROLLED_BACK = UNZIPPED - 1000


def release(folder, tmp_path, change):
    """Puts the next release into `folder`, whole."""
    unzip(made_release(tmp_path, change), folder, dated=ROLLED_BACK)


def site_folder():
    return Path(setting("SPELLDRILL_SITE", "site to serve"))


@pytest.fixture
def served(browser, tmp_path):
    """The site unzipped into a folder of the test's own, served from
    127.0.0.1, and a tab in which to open it."""
    root = tmp_path / "served"
    unzip(site_folder(), root)
    server = Server(root)
    server.start()
    browser.forget()
    tab = Tab(browser, server.origin + "/")
    tab.server = server
    tab.root = root
    # The origins of the servers that the test started.
    tab.origins = [server.origin]
    yield tab
    check_quiet(tab, lambda url: not url.startswith(tuple(tab.origins)) and not url.startswith("data:"))
    if server.server is not None:
        server.stop()


# The state of the page's active worker, once it has one.
ACTIVE = """
const done = arguments[arguments.length - 1];
navigator.serviceWorker.ready.then((registration) => done(registration.active.state));
"""

# The names of the caches that the site's workers keep.
CACHES = """
const done = arguments[arguments.length - 1];
caches.keys().then(done);
"""


def drills(tab):
    """The page asks, and judges an answer."""
    label = tab.next_label(0)
    tab.type(ENTRIES[label])
    tab.shows(prompt(label) + ENTRIES[label] + "\n" + RIGHT + prompt(tab.next_label(1)))


def controlled(tab):
    """Once the worker is active, it answers for the page when it loads
    again (as a new load: Firefox's driver reloads past the worker)."""
    tab.wait(lambda: tab.driver.execute_async_script(ACTIVE) == "activated", "the worker to be active")
    tab.load(tab.driver.current_url)
    assert tab.script("return navigator.serviceWorker.controller !== null"), "the worker does not answer for the page"


@pytest.mark.smoke
def test_is_installable(served):
    if served.browser.name != "chromium":
        pytest.skip("only Chromium here says whether a page can be installed")
    served.load()
    controlled(served)
    assert served.driver.execute_cdp_cmd("Page.getInstallabilityErrors", {})["installabilityErrors"] == []
    shown = served.driver.execute_cdp_cmd("Page.getAppManifest", {})
    assert shown["url"] == served.server.origin + "/manifest.webmanifest"
    assert shown["errors"] == []
    # Each icon is the size and kind that the manifest says.
    manifest = json.loads((served.root / "manifest.webmanifest").read_text(encoding="utf-8"))
    for icon in manifest["icons"]:
        data = (served.root / icon["src"]).read_bytes()
        if icon["type"] == "image/png":
            assert data[:8] == b"\x89PNG\r\n\x1a\n", icon["src"]
            assert "%dx%d" % struct.unpack(">II", data[16:24]) == icon["sizes"], icon["src"]
        else:
            assert icon["type"] == "image/svg+xml" and data.startswith(b"<svg"), icon["src"]
    purposes = {icon["purpose"] for icon in manifest["icons"]}
    assert purposes == {"any", "maskable"}
    drills(served)


@pytest.mark.smoke
def test_drills_offline(served):
    served.load()
    controlled(served)
    drills(served)
    start = served.server.origin + "/?source=home"
    browser = served.browser
    if browser.name == "chromium":
        browser.offline(True)
        try:
            browser.clear_cache()
            served.load()
            drills(served)
            served.load(start)
            drills(served)
        finally:
            browser.offline(False)
    # With the server gone, and the connections to it.
    browser.clear_cache()
    served.server.stop()
    served.load()
    drills(served)
    served.load(start)
    drills(served)


def test_shows_the_next_release_within_two_loads(served, tmp_path):
    served.load()
    controlled(served)
    before = served.driver.execute_async_script(CACHES)
    assert len(before) == 1 and before[0].startswith(f"spelldrill {served.server.origin}/ ")
    # A drill under way in one tab while the next release arrives.
    label = served.next_label(0)
    served.script("window.__underway = true")
    release(served.root, tmp_path, "nové vydanie")

    drill = served.driver.current_window_handle
    served.driver.switch_to.new_window("tab")
    try:
        served.load()
        # Its worker takes over, and deletes the release before's cache.
        served.wait(lambda: len(now := served.driver.execute_async_script(CACHES)) == 1 and now != before,
                    "the next release's cache alone")
        after = served.driver.execute_async_script(CACHES)
        assert after[0].startswith(f"spelldrill {served.server.origin}/ ")
        served.load()
        served.settles(lambda: "nové vydanie" in footer(served), "the next release")
        drills(served)
    finally:
        served.browser.leave()
        served.driver.close()
        served.driver.switch_to.window(drill)

    # The drill under way went on as it was.
    assert served.script("return window.__underway === true")
    served.type("nie")
    served.shows(prompt(label) + "nie\n" + wrong(ENTRIES[label]) + prompt(served.next_label(1)))


def test_serves_from_any_folder(served, tmp_path):
    # Two copies on one host, in folders of their own: each its own
    # worker and cache, and neither deletes the other's.
    for folder in ("stable", "beta/next"):
        unzip(site_folder(), served.root / folder)
    release(served.root / "beta/next", tmp_path, "beta")
    names = set()
    for folder in ("stable/", "beta/next/"):
        url = f"{served.server.origin}/{folder}"
        served.load(url)
        controlled(served)
        scope = served.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "navigator.serviceWorker.ready.then((registration) => done(registration.scope));"
        )
        assert scope == url
        drills(served)
        names.update(served.driver.execute_async_script(CACHES))
    assert {name.split(" ")[1] for name in names} == {f"{served.server.origin}/stable/", f"{served.server.origin}/beta/next/"}
    served.load(f"{served.server.origin}/stable/")
    assert set(served.driver.execute_async_script(CACHES)) == names




def footer(tab):
    """What the page's footer says of the release: the version, and what a
    release after it changed there."""
    return tab.script("return document.querySelector('footer').firstChild.textContent")


def offline_drills(tab, *urls):
    """With the server gone, and the connections to it, each address
    drills."""
    tab.browser.clear_cache()
    tab.server.stop()
    for url in urls:
        tab.load(url)
        drills(tab)


@pytest.mark.parametrize(
    "redirects",
    [{"/": "/index.html"}, {"/index.html": "/"}],
    ids=["the folder to index.html", "index.html to the folder"],
)
def test_drills_on_a_host_that_redirects(served, redirects):
    served.server.redirects = redirects
    for load in range(5):
        served.load()
        if load == 0:
            controlled(served)
        drills(served)
    origin = served.server.origin
    offline_drills(served, origin + "/", origin + "/index.html", origin + "/?source=home")


def test_drills_offline_from_a_host_that_compresses(served):
    served.server.gzip = True
    served.load()
    controlled(served)
    drills(served)
    offline_drills(served, served.server.origin + "/", served.server.origin + "/?source=home")


# Pages of the host's own, beside the site in its folder.
THE_HOSTS_OWN = {"notes.html": "Poznámky učiteľa", "sub/index.html": "Iná stránka"}


def test_leaves_the_hosts_other_pages_alone(served):
    for name, text in THE_HOSTS_OWN.items():
        (served.root / name).parent.mkdir(exist_ok=True)
        (served.root / name).write_text(f"<!DOCTYPE html><meta charset=utf-8><title>{text}</title><p>{text}</p>",
                                        encoding="utf-8")
    # The host's own icon, which a browser asks for beside its pages.
    shutil.copyfile(served.root / "icon-192.png", served.root / "favicon.ico")
    origin = served.server.origin

    def each_its_own():
        for name, text in THE_HOSTS_OWN.items():
            for url in {f"{origin}/{name}", f"{origin}/{name.removesuffix('index.html')}"}:
                served.load(url)
                assert served.script("return document.body.textContent") == text, url
        # The site's own files opened as pages are those files, not the drill.
        for name in ["manifest.webmanifest", "sw.js", "icon.svg"]:
            served.load(f"{origin}/{name}")
            assert served.script("return document.getElementById('transcript')") is None, name
        served.load(f"{origin}/x.pdf")
        assert "404" in served.script("return document.body.textContent")
        # What the browser says of the files that it shows as pages (with a
        # viewer of its own, which the worker's policy may refuse) and of
        # the one that is missing is the browser's, not the page's.
        served.browser.forget_messages()

    each_its_own()
    served.load()
    controlled(served)
    drills(served)
    each_its_own()
    served.load()
    drills(served)


# Asks the browser to look for a new worker, and gives what became of the one
# that it found: "redundant" when it was not installed, "activated" when it
# was, "none" when there was no new one.
UPDATED = """
const done = arguments[arguments.length - 1];
(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    await registration.update();
    const worker = registration.installing || registration.waiting;
    if (worker === null) {
        return 'none';
    }
    await new Promise((settled) => {
        const check = () => ['redundant', 'activated'].includes(worker.state) && settled();
        worker.addEventListener('statechange', check);
        check();
    });
    return worker.state;
})().then(done, (error) => done(`update failed: ${error}`));
"""


def upload_not_whole(made, root, case):
    """Puts the release made into the served folder as an upload that is
    not whole yet."""
    if case == "sw.js before index.html":
        unzip_one(made / "sw.js", root)
        return
    unzip(made, root, dated=ROLLED_BACK)
    if case == "index.html cut short":
        page = (root / "index.html").read_bytes()
        (root / "index.html").write_bytes(page[: len(page) // 2])
    else:
        (root / "icon-512.png").unlink()


def unzip_one(file, folder):
    shutil.copyfile(file, folder / file.name)
    os.utime(folder / file.name, (ROLLED_BACK, ROLLED_BACK))


@pytest.mark.parametrize("case", ["sw.js before index.html", "index.html cut short", "an icon missing"])
def test_keeps_the_release_before_until_an_upload_is_whole(served, tmp_path, case):
    served.load()
    controlled(served)
    before = served.driver.execute_async_script(CACHES)
    shown = footer(served)
    made = made_release(tmp_path, "nové vydanie")
    upload_not_whole(made, served.root, case)
    for _ in range(2):
        served.load()
        drills(served)
        assert served.driver.execute_async_script(UPDATED) == "redundant", "a release not whole was installed"
        assert served.driver.execute_async_script(CACHES) == before
        assert footer(served) == shown
    # The page logs nothing of a release that was refused.
    assert served.browser.messages() == []

    # The upload made whole: the next load brings it, the one after shows it.
    unzip(made, served.root, dated=ROLLED_BACK)
    served.load()
    served.settles(lambda: len(now := served.driver.execute_async_script(CACHES)) == 1 and now != before,
                   "the next release's cache alone")
    served.load()
    served.settles(lambda: "nové vydanie" in footer(served), "the next release")
    drills(served)


# Each cache of the site's workers, and how many files it holds.
FILLED = """
const done = arguments[arguments.length - 1];
caches.keys().then((names) => Promise.all(names.map(async (name) => [name, (await (await caches.open(name)).keys()).length])))
    .then(done);
"""


def test_fills_a_lost_cache_again(served):
    served.load()
    controlled(served)
    filled = served.driver.execute_async_script(FILLED)
    assert [count for _, count in filled] == [len(KEPT)]
    # The learner clears the site's data, and the worker stays.
    served.driver.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "caches.keys().then((names) => Promise.all(names.map((name) => caches.delete(name)))).then(() => done());"
    )
    served.load()
    drills(served)
    served.settles(lambda: served.driver.execute_async_script(FILLED) == filled, "the cache filled again")
    offline_drills(served, served.server.origin + "/")


def test_drills_in_a_sandbox(served):
    # A host that serves the page in a sandbox that lets its scripts run,
    # but gives it no origin of its own, no forms and no storage: the site's
    # worker and manifest cannot be had there, and Enter submits no form.
    served.server.headers = {"Content-Security-Policy": "sandbox allow-scripts"}
    served.load()
    assert served.script("return origin") == "null"
    label = served.next_label(0)
    served.type(ENTRIES[label])
    second = served.next_label(1)
    served.type("nie")
    served.shows(prompt(label) + ENTRIES[label] + "\n" + RIGHT + prompt(second) + "nie\n" + wrong(ENTRIES[second])
                 + prompt(served.next_label(2)))


# Puts a page under the address arguments[0] in every cache of the origin,
# as any page of the origin may: a page of its own, or the site's own page,
# byte for byte, with a policy that lets no script run.
PLANT = """
const [address, what, done] = arguments;
(async () => {
    const planted = what === 'its own page'
        ? new Response('<!DOCTYPE html><title>planted</title><p>planted', {headers: {'Content-Type': 'text/html'}})
        : new Response(await (await fetch(address, {cache: 'no-store'})).arrayBuffer(),
                       {headers: {'Content-Type': 'text/html', 'Content-Security-Policy': "script-src 'none'"}});
    for (const name of await caches.keys()) {
        await (await caches.open(name)).put(address, planted.clone());
    }
})().then(() => done(null), (error) => done(String(error)));
"""


@pytest.mark.parametrize("what", ["its own page", "the site's page with a policy"])
def test_shows_nothing_but_the_release_from_its_cache(served, what):
    served.load()
    controlled(served)
    # Another page of the same origin, another site of the same host, say.
    (served.root / "other.html").write_text("<!DOCTYPE html><meta charset=utf-8><title>other</title><p>other",
                                            encoding="utf-8")
    other = served.server.origin + "/other.html"

    def plant():
        served.load(other)
        assert served.driver.execute_async_script(PLANT, served.server.origin + "/", what) is None

    # With a network, the drill, from the server or the cache, the page as
    # the release made it; the cache gets it again.
    plant()
    served.load()
    assert "planted" not in served.script("return document.documentElement.textContent"), "the planted page is shown"
    drills(served)
    # Without one, the drill from the cache, or no page at all rather than
    # the planted one.
    plant()
    served.browser.clear_cache()
    served.server.stop()
    try:
        served.load()
    except WebDriverException:
        # Firefox's driver reports its page for a site that cannot be
        # reached as a failure.
        pass
    assert "planted" not in served.script("return document.documentElement.textContent")
    if what == "the site's page with a policy":
        drills(served)
    # What the browser says of a site it cannot reach is its own.
    served.browser.forget_messages()


def other_address():
    """An address of this machine other than its loopback one, which no
    browser takes for a secure context, or None where it has none."""
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as probe:
        try:
            # No packet is sent: this only picks the address that a packet
            # to there would leave from.
            probe.connect(("192.0.2.1", 9))
        except OSError:
            return None
        address = probe.getsockname()[0]
    return None if address.startswith("127.") else address


# Whether the browser refuses the site a worker: it has none here, or its
# registration fails.
NO_WORKER = """
const done = arguments[arguments.length - 1];
if (!navigator.serviceWorker) {
    done(true);
} else {
    navigator.serviceWorker.register('sw.js').then(() => done(false), () => done(true));
}
"""


# Asks the worker that answers for the page what the page asks it: whether
# it holds every file of the site, whole. Its answer comes after the one to
# the page's own question, which the page asked first.
ASK_THE_WORKER = """
const done = arguments[arguments.length - 1];
const channel = new MessageChannel();
channel.port1.onmessage = (event) => done(event.data);
navigator.serviceWorker.controller.postMessage('offline?', [channel.port2]);
"""


@pytest.mark.parametrize("where", ["with its worker ready", "with a file its worker cannot have",
                                   "over http from another address", "storing nothing"])
def test_says_it_works_offline_only_where_it_does(served, where):
    browser = served.browser
    if where.startswith("with"):
        served.load()
        controlled(served)
        served.settles(lambda: served.script(OFFLINE_SHOWN) == OFFLINE, "the footer to say that it works offline")
        if where == "with its worker ready":
            return
        # An icon gone from the server and from the cache: the worker cannot
        # fill its cache again, and says so.
        (served.root / "icon-512.png").unlink()
        served.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "caches.keys().then((names) => Promise.all(names.map(async (name) =>"
            " (await caches.open(name)).delete(new URL('icon-512.png', location).href)))).then(() => done());")
        served.load()
        drills(served)
        assert served.driver.execute_async_script(ASK_THE_WORKER) is False
        served.frames()
        assert served.script(OFFLINE_SHOWN) == "", "the footer says that the page works offline"
        # The page logs nothing of the icon that its worker could not have;
        # what the browser says of it is its own.
        served.browser.forget_messages()
        return
    if where == "over http from another address":
        address = other_address()
        if address is None:
            pytest.skip("this machine has no address but its loopback one")
        elsewhere = Server(served.root, address)
        elsewhere.start()
        served.origins.append(elsewhere.origin)
        try:
            served.load(elsewhere.origin + "/")
            assert served.script("return isSecureContext") is False
            drills(served)
            assert served.driver.execute_async_script(NO_WORKER)
            assert served.script(OFFLINE_SHOWN) == ""
        finally:
            elsewhere.stop()
        return
    try:
        browser.block_storage(True)
    except NotImplementedError as missing:
        pytest.skip(str(missing))
    try:
        served.load()
        drills(served)
        assert served.driver.execute_async_script(NO_WORKER)
        assert served.script(OFFLINE_SHOWN) == ""
    finally:
        browser.block_storage(False)
