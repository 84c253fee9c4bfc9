"""What the page says of its own start, in each engine: nothing of a start
still to come on a slow phone; why, when the drill cannot start (the
browser, a host's policy, or the page's own file, not whole), with the
table of the alphabets to study all the same and no promise of working
offline; and what a copy of the page saved by a browser does, with its
scripts and without them."""

import re

import pytest
from selenium.webdriver.common.by import By

import browsers
from pages import ALPHABETS, OFFLINE_SHOWN, Session, page_file
from server import Server
from settings import setting
from texts import QUESTION, rows

# Notes, at every change of the document and in every frame until the first
# question, a line on the screen that says that the drill has not started or
# cannot start. A change is looked at before the next script runs, when the
# screen would show it if a frame came then.
FALSE_ALARMS = """
window.__alarms = [];
window.__asked = false;
const look = (when) => {
    for (const line of document.querySelectorAll('#not-started, #transcript .fault')) {
        if (line.getClientRects().length > 0 && getComputedStyle(line).visibility !== 'hidden') {
            window.__alarms.push(`${when}: ${line.textContent.slice(0, 40)}`);
        }
    }
    window.__asked ||= (document.getElementById('transcript')?.textContent ?? '').includes('Napiste');
};
new MutationObserver((records, observer) => {
    look('a change');
    if (window.__asked) observer.disconnect();
}).observe(document, {childList: true, subtree: true, attributes: true});
const frame = () => {
    look('a frame');
    if (!window.__asked) requestAnimationFrame(frame);
};
requestAnimationFrame(frame);
"""


def test_says_nothing_of_a_start_still_to_come(page):
    # On a slow phone the browser paints the page's markup before its
    # scripts have run: nothing may say by then that they did not.
    # (Chromium's driver alone slows the processor, six times here.)
    browser = page.browser
    handle = browser.preload(FALSE_ALARMS)
    try:
        browser.throttle(6)
    except NotImplementedError:
        pass
    try:
        page.load()
        page.wait(lambda: page.script("return window.__asked"), "the first question")
        assert page.script("return window.__alarms") == []
    finally:
        try:
            browser.throttle(1)
        except NotImplementedError:
            pass
        browser.unpreload(handle)


# The page's own line for scripts that never ran, once the style shows it.
NOT_STARTED_SHOWN = """
const line = document.getElementById('not-started');
return line !== null && line.getClientRects().length > 0 && getComputedStyle(line).visibility === 'visible';
"""
# Each line that says so: the markup's, for scripts that never ran; the
# page's script's, for a browser or a policy that refuses the drill, and
# for the page's own file not whole. What each must say, and what the page
# reports of it on the console.
NOT_STARTED = ("#not-started", ["Cvičenie sa nespustilo: skripty stránky", "prehliadač", "pravidlá servera",
                                "poškodený", "stiahnite znova", "SHA256SUMS"])
REFUSED = ("#transcript .fault", ["Cvičenie sa nedá spustiť: tento prehliadač nemá všetko", "pravidlá servera",
                                  "iný prehliadač"])
DAMAGED = ("#transcript .fault", ["Cvičenie sa nedá spustiť: stránka je neúplná alebo poškodená. Stiahnite ju znova",
                                  "SHA256SUMS"])


def module_middle(text):
    """Where the middle of the drill's WebAssembly is, in its base64."""
    start = text.index('const drillModule = "') + len('const drillModule = "')
    return start + (text.index('"', start) - start) // 2


def changed_at(text, at):
    return text[:at] + ("B" if text[at] != "B" else "C") + text[at + 1:]


def first_script_middle(text):
    start = text.index("<script>") + len("<script>")
    return start + (text.index("</script>", start) - start) // 2


def table_middle(text):
    start = text.index('<table id="alphabets">')
    return start + (text.index("</table>", start) - start) // 2


# How a page comes to a learner who cannot drill, each as the page's text
# changed (a download cut short or damaged), or as the browser or a host
# loads it; which line says so; and whether its table of the alphabets is
# whole.
CASES = {
    "a browser without WebAssembly": (("lacks", "WebAssembly"), REFUSED, "this browser has no WebAssembly", True),
    "a browser without DecompressionStream": (("lacks", "DecompressionStream"), REFUSED,
                                              "this browser has no DecompressionStream", True),
    "scripts off": (("scripts", None), NOT_STARTED, None, True),
    "a host's policy against its scripts": (("policy", "default-src 'self'"), NOT_STARTED, None, True),
    "a host's policy against WebAssembly": (("policy", "default-src 'self' 'unsafe-inline'"), REFUSED,
                                            "a policy here refuses", True),
    # The drill's module is in the page's one script: a byte changed there
    # is refused by the page's own policy, a script cut short never runs.
    "a byte changed in its module": (("text", lambda t: changed_at(t, module_middle(t))), NOT_STARTED, None, True),
    "cut short in its module": (("text", lambda t: t[:module_middle(t)]), NOT_STARTED, None, False),
    "cut short in its table": (("text", lambda t: t[:table_middle(t)]), DAMAGED, "the page is not whole", False),
    "cut short before its footer": (("text", lambda t: t[:t.index("<footer")]), DAMAGED, "the page is not whole",
                                    True),
    "cut short after its first line": (("text", lambda t: t[:t.index("</p>") + len("</p>")]), NOT_STARTED, None,
                                       False),
    "a byte changed in its first script": (("text", lambda t: changed_at(t, first_script_middle(t))), NOT_STARTED,
                                           None, True),
    "a byte changed in its policy": (("text", lambda t: changed_at(t, t.index("'sha256-") + 12)), NOT_STARTED, None,
                                     True),
    # Saved in another encoding, with its declaration of UTF-8 kept: only
    # the line's letters of ASCII read as they were written.
    "re-encoded": (("bytes", lambda t: t.encode("cp1250")),
                   ("#not-started", ["Cvi", "sa nespustilo", "SHA256SUMS"]), None, True),
}


def load(page, tmp_path, how):
    kind, what = how
    if kind == "lacks":
        handle = page.browser.preload(f"delete window.{what};")
        try:
            page.load()
        finally:
            page.browser.unpreload(handle)
    elif kind == "scripts":
        page.browser.scripts(False)
        try:
            page.load()
        finally:
            page.browser.scripts(True)
    elif kind == "policy":
        server = Server(setting("SPELLDRILL_SITE", "site to serve"))
        server.headers = {"Content-Security-Policy": what}
        server.start()
        page.allowed.append(server.origin)
        page.load(server.origin + "/")
        return server
    else:
        text = page_file().read_text(encoding="utf-8")
        copy = tmp_path / "spelldrill.html"
        if kind == "text":
            copy.write_text(what(text), encoding="utf-8")
        else:
            copy.write_bytes(what(text))
        page.load(browsers.page_url(copy))
    return None


@pytest.mark.parametrize("case", CASES, ids=list(CASES))
def test_says_why_it_cannot_start(page, tmp_path, case):
    how, (shown, says), reported, table_whole = CASES[case]
    server = load(page, tmp_path, how)
    try:
        if shown == "#not-started":
            page.wait(lambda: page.script(NOT_STARTED_SHOWN), "the markup's line that the drill has not started")
        else:
            page.wait(lambda: page.script(f"return document.querySelector('{shown}') !== null"),
                      "the page to say that the drill cannot start")
        text = page.driver.find_element(By.CSS_SELECTOR, shown).text
        missing = [words for words in says if words not in text]
        assert missing == [], f"{text!r} lacks {missing}"
        # The field, where the page has it, takes nothing.
        assert not page.script("return document.getElementById('answer')?.disabled === false")
        # Nothing beside it says that the page works offline.
        assert page.script(OFFLINE_SHOWN) == ""
        # A learner who cannot drill can still study the two alphabets.
        if table_whole:
            assert page.script(ALPHABETS) == [list(row) for row in rows()]
        screenshot = re.sub(r"\W+", "-", case)
        if case in ("a host's policy against its scripts", "a host's policy against WebAssembly",
                    "a byte changed in its module"):
            page.screenshot(f"cannot-start-{screenshot}")
        # The page's own report of why, where its scripts run, beside what the
        # browser says of what its policy refused.
        logged = page.browser.messages()
        if reported:
            assert any(reported in message for message in logged), logged
    finally:
        if server is not None:
            server.stop()


# The page as a browser saves it, with what it shows at the time.
SAVED = "return '<!DOCTYPE html>\\n' + document.documentElement.outerHTML"


@pytest.mark.parametrize("state", ["mid-drill", "after the tally", "after a start that failed"])
def test_drills_from_a_saved_copy(page, tmp_path, state):
    if state == "after a start that failed":
        load(page, tmp_path, ("lacks", "WebAssembly"))
        page.wait(lambda: page.script("return document.querySelector('#transcript .fault') !== null"),
                  "the page to say that the drill cannot start")
        page.browser.forget_messages()
        kept = ""
    else:
        session = Session(page)
        session.send("nie", False)
        if state == "after the tally":
            session.stop()
        kept = page.transcript()
    copy = tmp_path / "saved.html"
    copy.write_text(page.script(SAVED), encoding="utf-8")

    # Opened again, it starts a drill as the page does, below what the copy
    # shows of the drill before, and lists the alphabets once.
    page.load(browsers.page_url(copy))
    session = Session(page, kept)
    session.send("nie", False)
    session.stop()
    assert page.script(ALPHABETS) == [list(row) for row in rows()]
    if kept:
        assert page.script("return document.querySelector('#transcript .new-drill').textContent") == QUESTION


@pytest.mark.parametrize("form", ["its document mid-drill", "its document after the tally", "MHTML"])
def test_a_copy_saved_without_its_scripts_says_so(page, tmp_path, form):
    # A browser's "save page" keeps the document as the scripts left it; an
    # MHTML archive (Chromium's) keeps no script at all. Opened where its
    # scripts do not run, the copy says so, as the page does, and promises
    # nothing.
    session = Session(page)
    session.send("nie", False)
    if form == "its document after the tally":
        session.stop()
    if form == "MHTML":
        if page.browser.name != "chromium":
            pytest.skip(f"{page.browser.name}'s driver cannot save a page as MHTML")
        copy = tmp_path / "saved.mhtml"
        # The archive's parts, its style among them, are its own.
        page.allowed.append("cid:")
        copy.write_text(page.driver.execute_cdp_cmd("Page.captureSnapshot", {"format": "mhtml"})["data"],
                        encoding="utf-8", newline="")
        page.load(browsers.page_url(copy))
    else:
        copy = tmp_path / "saved.html"
        copy.write_text(page.script(SAVED), encoding="utf-8")
        page.browser.scripts(False)
        try:
            page.load(browsers.page_url(copy))
        finally:
            page.browser.scripts(True)
    page.wait(lambda: page.script(NOT_STARTED_SHOWN), "the saved copy's line that the drill has not started")
    assert page.script(OFFLINE_SHOWN) == ""
    page.browser.forget_messages()
