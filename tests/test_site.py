"""The page as a site, served from 127.0.0.1 by a server of the test's own
that sends what the README tells a host to send: installable in Chromium,
kept by its service worker so that it drills with no network, and updated
by the next release within two loads. SPELLDRILL_SITE names the folder of
the built site, and SPELLDRILL_PAGE the page it was made from."""

import json
import os
import shutil
import socket
import struct
import subprocess
import sys
import threading
from functools import partial
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

import pytest

from pages import Tab, browser, check_quiet, page_file  # noqa: F401 - the fixtures
from texts import RIGHT, alphabet, prompt, wrong

WEB = Path(__file__).resolve().parent.parent / "web"
ENTRIES = alphabet()
# When unzip leaves the files: long before any browser here saw them.
UNZIPPED = 1_600_000_000


class Handler(SimpleHTTPRequestHandler):
    """Serves a folder, with the headers that the README asks a host for."""

    extensions_map = dict(SimpleHTTPRequestHandler.extensions_map, **{".webmanifest": "application/manifest+json"})

    def end_headers(self):
        name = self.path.split("?")[0].rsplit("/", 1)[-1]
        if name in ("", "index.html"):
            self.send_header("Cache-Control", "no-cache")
        if name == "sw.js":
            # Not kept at all, so that the browser's check for a new worker
            # never asks whether it changed since a date: a server that
            # compares dates answers no for an older release's worker.
            self.send_header("Cache-Control", "no-store")
        if name == "sw.js":
            self.send_header("Content-Security-Policy", "default-src 'none'; connect-src 'self'")
        super().end_headers()

    def log_message(self, *_):
        pass


class Server:
    """A web server on 127.0.0.1 for `folder`, which can be stopped and
    started again on the same port."""

    def __init__(self, folder):
        self.folder = folder
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            self.port = probe.getsockname()[1]
        self.origin = f"http://127.0.0.1:{self.port}"
        self.server = None

    def start(self):
        server = ThreadingHTTPServer(("127.0.0.1", self.port), partial(Handler, directory=str(self.folder)))
        server.daemon_threads = True
        server.accepted = []
        accept = server.get_request

        def get_request():
            connection, address = accept()
            server.accepted.append(connection)
            return connection, address

        server.get_request = get_request
        threading.Thread(target=server.serve_forever, daemon=True).start()
        self.server = server

    def stop(self):
        """Stops serving, and closes the connections that it took too, which
        a browser may keep open for later."""
        self.server.shutdown()
        for connection in self.server.accepted:
            try:
                connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            connection.close()
        self.server.server_close()
        self.server = None


def unzip(site, folder, dated=UNZIPPED):
    """The site's files in `folder`, dated as unzip leaves them."""
    folder.mkdir(parents=True, exist_ok=True)
    for file in site.iterdir():
        shutil.copyfile(file, folder / file.name)
        os.utime(folder / file.name, (dated, dated))


def release(folder, tmp_path, change):
    """Makes the site again, from the page with `change` made to its footer,
    into `folder`: a release after the one served."""
    page = page_file().read_text(encoding="utf-8")
    assert "funguje aj bez" in page
    changed = tmp_path / "changed.html"
    changed.write_text(page.replace("funguje aj bez", f"{change} · funguje aj bez"), encoding="utf-8")
    made = tmp_path / "made"
    subprocess.run([sys.executable, str(WEB / "make_site.py"), str(changed), str(WEB / "sw.js"),
                    str(WEB / "manifest.webmanifest"), str(WEB / "icon.svg"), "1.0.0", str(made)], check=True)
    # Older by their dates than the release before, as after a rollback.
    unzip(made, folder, dated=UNZIPPED - 1000)


def site_folder():
    site = os.environ.get("SPELLDRILL_SITE")
    if not site:
        pytest.fail("SPELLDRILL_SITE names no site to serve")
    return Path(site)


@pytest.fixture
def served(browser, tmp_path):
    """The site unzipped into a folder of the test's own, served from
    127.0.0.1, and a tab in which to open it."""
    root = tmp_path / "served"
    unzip(site_folder(), root)
    server = Server(root)
    server.start()
    browser.messages()
    browser.requests()
    tab = Tab(browser, server.origin + "/")
    tab.server = server
    tab.root = root
    yield tab
    check_quiet(tab, lambda url: not url.startswith(server.origin) and not url.startswith("data:"))
    if server.server is not None:
        server.stop()


# Waits until the page's worker is active, and gives whether it controls
# the page.
READY = """
const done = arguments[arguments.length - 1];
navigator.serviceWorker.ready.then(() => done(navigator.serviceWorker.controller !== null));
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
    """Once the worker is ready, it answers for the page when it loads again
    (as a new load: Firefox's driver reloads past the worker)."""
    assert tab.driver.execute_async_script(READY) in (True, False)
    tab.load(tab.driver.current_url)
    assert tab.driver.execute_async_script(READY), "the worker does not answer for the page"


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
        served.wait(lambda: "nové vydanie" in served.script("return document.querySelector('footer').textContent"),
                    "the next release")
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
