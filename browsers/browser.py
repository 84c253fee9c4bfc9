"""What every engine's adapter has: a browser with one tab, driven through
Selenium, whose adapter says how to size its viewport, run a script before
a page's own, and read what a page logged and asked for."""

import os
import shutil
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
# Notes what a page logs, in the engines whose drivers keep no log.
CAPTURE = HERE / "capture.js"


def wait_for(condition, patience, what):
    """Waits until `condition` gives something, at most `patience` seconds,
    and gives it."""
    deadline = time.monotonic() + patience
    while not (found := condition()):
        if time.monotonic() > deadline:
            raise TimeoutError(f"waited {patience} s for {what}")
        time.sleep(0.05)
    return found


def page_url(page):
    return Path(page).resolve().as_uri()


def program(setting, name):
    found = os.environ.get(setting) or shutil.which(name) or shutil.which(f"/usr/bin/{name}")
    if not found:
        raise FileNotFoundError(f"no {name} on PATH, and {setting} names none")
    return found


class Browser:
    """A browser with one tab, driven by `driver`."""

    name = ""
    # What this engine logs for the page whatever the page does, each
    # allowed by a part of its text, with the reason.
    allowed = {}

    def __init__(self, driver, patience):
        # Page loads and scripts give up after `patience` seconds.
        driver.set_page_load_timeout(patience)
        driver.set_script_timeout(patience)
        self.driver = driver
        self.patience = patience
        self.logged = []
        self.requested = set()

    def viewport(self, width, height):
        """Makes the page's viewport `width` by `height` CSS pixels."""
        raise NotImplementedError

    def preload(self, source):
        """Runs `source` in each document loaded from now on, before its own
        scripts, until `unpreload` is given the handle that this returns."""
        raise NotImplementedError

    def unpreload(self, handle):
        raise NotImplementedError

    def color_scheme(self, dark):
        """Makes the page see a preference for a dark colour scheme, or for a
        light one."""
        raise NotImplementedError

    def forced_colors(self, forced):
        """Paints pages in the system's colours alone, as a high-contrast
        setting does, or in their own. Raises NotImplementedError in an
        engine that has no forced colours."""
        raise NotImplementedError(f"{self.name} has no forced colours")

    def scripts(self, enabled):
        """Runs the scripts of the pages loaded from now on, or none."""
        raise NotImplementedError

    def throttle(self, rate):
        """Makes the processor `rate` times slower for the page, as a slow
        phone's is (1: as fast as it is). Raises NotImplementedError in an
        engine whose driver cannot."""
        raise NotImplementedError(f"{self.name}'s driver cannot slow the processor")

    def block_storage(self, blocked):
        """Keeps sites from storing anything, workers and caches among it,
        as a browser set to keep no site data does, or lets them again.
        Raises NotImplementedError in an engine whose driver cannot."""
        raise NotImplementedError(f"{self.name}'s driver cannot block what sites store")

    def clear_cache(self):
        """Empties the HTTP cache."""
        raise NotImplementedError

    def load(self, url):
        self.leave()
        self.driver.get(url)

    def leave(self):
        """Notes what the document in the tab logged and asked for, before
        it goes."""

    def messages(self):
        """What the page logged since the last call, less what is allowed."""
        self.leave()
        logged, self.logged = self.logged, []
        return [message for message in logged if not any(part in message for part in self.allowed)]

    def forget_messages(self):
        """Drops what the page logged so far, which a case does not look at:
        what came before it, or what the browser itself says of a case's
        failure."""
        self.messages()

    def forget(self):
        """Leaves the page in the tab for a blank one, and drops what it
        logged and asked for, even late: what a case before this one did."""
        self.load("about:blank")
        self.forget_messages()
        self.requests()

    def requests(self):
        """The addresses that the pages asked for since the last call."""
        self.leave()
        requested, self.requested = self.requested, set()
        return requested

    def screenshot(self, path):
        # A frame or two can pass before a change is on the screen.
        self.driver.execute_async_script(
            "requestAnimationFrame(() => requestAnimationFrame(() => arguments[0]()))"
        )
        self.driver.save_screenshot(str(path))


class Captured(Browser):
    """An engine whose driver keeps no log: capture.js notes what the page
    logs, and Resource Timing tells what it asked for."""

    def leave(self):
        # Resource Timing lists what the document asked for since it loaded.
        # Each is taken once: what was taken goes from the document.
        captured, requested = self.driver.execute_script(
            "const requested = performance.getEntriesByType('resource').map((entry) => entry.name);"
            "performance.clearResourceTimings();"
            "return [window.__captured ? window.__captured.splice(0) : [], requested];"
        )
        self.logged += captured
        self.requested.update(requested)

    def viewport(self, width, height):
        # The window has no frame of its own around the page, but ask the
        # page what it got and make up any difference.
        inner = self.resize_window(width, height)
        if inner != [width, height]:
            self.resize_window(2 * width - inner[0], 2 * height - inner[1])

    def resize_window(self, width, height):
        """Makes the window `width` by `height`, and gives the size of the
        page in it once the page has it: the page takes its new size some
        time after the window does, later still on a busy machine."""
        inner = "return [innerWidth, innerHeight]"
        before = self.driver.execute_script(inner)
        rect = self.driver.get_window_rect()
        if [rect["width"], rect["height"]] == [width, height]:
            return before
        self.driver.set_window_rect(width=width, height=height)
        wait_for(lambda: self.driver.execute_script(inner) != before, self.patience,
                 "the page to take the window's new size")
        # Once it has changed, a frame later it is the size it stays at.
        self.driver.execute_async_script("requestAnimationFrame(() => requestAnimationFrame(arguments[0]))")
        return self.driver.execute_script(inner)
