"""The three browser engines that learners meet the page in, each started
and driven through Selenium, with what differs between them in one small
adapter each: Chromium (Chrome, Edge and most of Android), WebKit (Safari,
and every browser on an iPhone or iPad) and Gecko (Firefox).

- Chromium: Debian's chromium and chromium-driver, headless.
- WebKit: Debian's WebKitWebDriver driving webkit_host.py, a web view in a
  window of its own on an Xvfb display that the adapter starts.
- Firefox: Debian's firefox-esr, headless, driven through marionette.py,
  since Debian packages no geckodriver.

SPELLDRILL_CHROMIUM, SPELLDRILL_CHROMEDRIVER, SPELLDRILL_WEBKITWEBDRIVER
and SPELLDRILL_FIREFOX may name the programs; otherwise they are looked
for on PATH and in /usr/bin. Each browser keeps its profile and temporary
files in a folder of its own, which goes when the browser does.
"""

import contextlib
import json
import os
import select
import shutil
import subprocess
import tempfile
from pathlib import Path

from selenium import webdriver
from selenium.webdriver.chrome.service import Service as ChromeService
from selenium.webdriver.support.ui import WebDriverWait
from selenium.webdriver.webkitgtk.service import Service as WebKitService

import marionette

HERE = Path(__file__).resolve().parent
CAPTURE = (HERE / "capture.js").read_text(encoding="utf-8")

def page_url(page):
    return Path(page).resolve().as_uri()


def program(setting, name):
    found = os.environ.get(setting) or shutil.which(name) or shutil.which(f"/usr/bin/{name}")
    if not found:
        raise FileNotFoundError(f"no {name} on PATH, and {setting} names none")
    return found


class Browser:
    """A browser with one tab, driven by `driver`. Each adapter says how to
    size the page's viewport, run a script before a page's own, and read
    what a page logged and asked for."""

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


class Chromium(Browser):
    name = "chromium"

    def viewport(self, width, height):
        # Below 600 pixels, a phone's screen: its scrollbars float over the
        # page, as a phone's do.
        phone = width < 600
        self.driver.execute_cdp_cmd(
            "Emulation.setDeviceMetricsOverride",
            {"width": width, "height": height, "deviceScaleFactor": 2 if phone else 1, "mobile": phone},
        )

    def preload(self, source):
        return self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": source})["identifier"]

    def unpreload(self, handle):
        self.driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": handle})

    def color_scheme(self, dark):
        self.driver.execute_cdp_cmd(
            "Emulation.setEmulatedMedia",
            {"features": [{"name": "prefers-color-scheme", "value": "dark" if dark else "light"}]},
        )

    def clear_cache(self):
        self.driver.execute_cdp_cmd("Network.clearBrowserCache", {})

    def offline(self, offline):
        """Cuts the tab off from the network, or gives it back."""
        self.driver.execute_cdp_cmd("Network.enable", {})
        self.driver.execute_cdp_cmd(
            "Network.emulateNetworkConditions",
            {"offline": offline, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1},
        )

    def leave(self):
        for entry in self.driver.get_log("browser"):
            if entry["level"] in ("SEVERE", "WARNING"):
                self.logged.append(entry["message"])
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            # What the browser's own pages ask for, such as its new tab
            # page at the start, is not the page's.
            if message["method"] == "Network.requestWillBeSent" and not message["params"].get(
                "documentURL", ""
            ).startswith("chrome:"):
                self.requested.add(message["params"]["request"]["url"])


@contextlib.contextmanager
def chromium(patience, logs=True):
    """Headless Chromium; with `logs`, it keeps the console's and the
    network's log."""
    with tempfile.TemporaryDirectory(prefix="spelldrill-chromium-", ignore_cleanup_errors=True) as folder:
        options = webdriver.ChromeOptions()
        options.binary_location = program("SPELLDRILL_CHROMIUM", "chromium")
        # No background connections (this machine's network is closed to
        # them), and no sandbox for root, which Chromium refuses to run in
        # otherwise.
        for argument in [
            "--headless=new",
            "--disable-gpu",
            "--no-first-run",
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
            "--window-size=1024,900",
            f"--user-data-dir={folder}/profile",
        ]:
            options.add_argument(argument)
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        if logs:
            options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
        service = ChromeService(
            program("SPELLDRILL_CHROMEDRIVER", "chromedriver"), env=dict(os.environ, TMPDIR=folder)
        )
        driver = webdriver.Chrome(service=service, options=options)
        try:
            yield Chromium(driver, patience)
        finally:
            driver.quit()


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
        self.driver.set_window_rect(width=width, height=height)
        inner = self.driver.execute_script("return [innerWidth, innerHeight]")
        if inner != [width, height]:
            self.driver.set_window_rect(width=2 * width - inner[0], height=2 * height - inner[1])


class WebKit(Captured):
    name = "webkit"
    allowed = {
        # The key that tells Chrome on Android to shrink the page for the
        # on-screen keyboard; Safari shrinks it anyway, and WebKit says
        # that it does not know the key.
        'Viewport argument key "interactive-widget" not recognized and ignored.': "Chrome's key for the keyboard",
    }

    def __init__(self, driver, patience, console):
        super().__init__(driver, patience)
        self.console = console
        self.console_read = 0

    def leave(self):
        super().leave()
        # What WebKit itself wrote to the console, such as a warning about
        # the page's markup, which no script in the page sees.
        with open(self.console, "rb") as console:
            console.seek(self.console_read)
            text = console.read()
        complete = text[: text.rfind(b"\n") + 1]
        self.console_read += len(complete)
        self.logged += [line for line in complete.decode(errors="replace").splitlines() if " CONSOLE " in line]

    def ask(self, request):
        """Asks webkit_host.py for what WebDriver has no command for, and
        waits until it is done."""
        self.driver.execute_script("window.__host = null; webkit.messageHandlers.host.postMessage(arguments[0])",
                                   request)
        WebDriverWait(self.driver, self.patience, poll_frequency=0.05).until(
            lambda driver: driver.execute_script("return window.__host")
        )

    def preload(self, source):
        self.ask({"preload": source})
        return source

    def unpreload(self, handle):
        self.ask({"preload": None})

    def color_scheme(self, dark):
        self.ask({"dark": dark})

    def clear_cache(self):
        self.ask({"clear": "cache"})


@contextlib.contextmanager
def xvfb(patience, folder):
    """An X display of its own, for WebKit's windows; gives its name."""
    read, write = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
        pass_fds=[write],
        stdout=subprocess.DEVNULL,
        stderr=open(Path(folder) / "xvfb.log", "wb"),
    )
    os.close(write)
    try:
        if not select.select([read], [], [], patience)[0]:
            raise TimeoutError(f"waited {patience} s for Xvfb to start")
        yield ":" + os.read(read, 64).decode().strip()
    finally:
        os.close(read)
        server.terminate()
        server.wait(patience)


@contextlib.contextmanager
def webkit(patience):
    with tempfile.TemporaryDirectory(prefix="spelldrill-webkit-", ignore_cleanup_errors=True) as folder:
        with xvfb(patience, folder) as display:
            # WebKitWebDriver's log, where the browser writes what its
            # pages log to the console.
            console = Path(folder) / "driver.log"
            options = webdriver.WebKitGTKOptions()
            options.binary_location = str(HERE / "webkit_host.py")
            options.add_argument(f"--capture={HERE / 'capture.js'}")
            options.set_capability("browserName", "spelldrill-webview")
            # Selenium's defaults for WebKitGTK still carry capabilities of
            # the protocol before WebDriver's, which it warns about.
            for old in ("platform", "version"):
                options.capabilities.pop(old, None)
            # Nothing of the browser's lands in the home folder.
            environment = dict(os.environ, DISPLAY=display, TMPDIR=folder, HOME=folder,
                               XDG_CACHE_HOME=f"{folder}/cache", XDG_DATA_HOME=f"{folder}/data",
                               XDG_CONFIG_HOME=f"{folder}/config")
            service = WebKitService(program("SPELLDRILL_WEBKITWEBDRIVER", "WebKitWebDriver"),
                                    log_path=str(console), env=environment)
            service.start()
            try:
                driver = webdriver.Remote(command_executor=service.service_url, options=options)
                try:
                    yield WebKit(driver, patience, console)
                finally:
                    driver.quit()
            finally:
                service.stop()


class Firefox(Captured):
    name = "firefox"

    def __init__(self, driver, patience, connection):
        super().__init__(driver, patience)
        self.connection = connection

    def preload(self, source):
        return self.connection.preload(source)

    def unpreload(self, handle):
        self.connection.unpreload(handle)

    def color_scheme(self, dark):
        self.connection.chrome(
            "Services.prefs.setIntPref('layout.css.prefers-color-scheme.content-override', arguments[0])",
            [0 if dark else 1],
        )

    def clear_cache(self):
        self.connection.chrome("Services.cache2.clear()", [])


# The preferences of a browser under test: no first-run pages, no checks
# for updates, and Marionette on a port of Firefox's own choosing.
FIREFOX_PREFERENCES = {
    "marionette.port": 0,
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "datareporting.policy.dataSubmissionEnabled": False,
    "toolkit.telemetry.reportingpolicy.firstRun": False,
    "app.update.disabledForTesting": True,
    "toolkit.legacyUserProfileCustomizations.stylesheets": True,
}
# The window is the page alone, with no toolbars, and may be as small as a
# phone's screen; Firefox's own window is at least 500 pixels wide.
FIREFOX_CHROME = """
#navigator-toolbox { display: none !important; }
:root, #browser, #tabbrowser-tabbox, #tabbrowser-tabpanels, .browserStack { min-width: 0 !important; min-height: 0 !important; }
"""


@contextlib.contextmanager
def firefox(patience):
    with tempfile.TemporaryDirectory(prefix="spelldrill-firefox-", ignore_cleanup_errors=True) as folder:
        profile = Path(folder) / "profile"
        (profile / "chrome").mkdir(parents=True)
        (profile / "user.js").write_text(
            "".join(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n" for name, value in FIREFOX_PREFERENCES.items())
        )
        (profile / "chrome" / "userChrome.css").write_text(FIREFOX_CHROME)
        with open(Path(folder) / "firefox.log", "wb") as log:
            process = subprocess.Popen(
                [program("SPELLDRILL_FIREFOX", "firefox-esr"), "--headless", "--marionette",
                 "--remote-debugging-port=0", "-remote-allow-system-access", "--no-remote", "--profile", str(profile), "about:blank"],
                stdout=log, stderr=log, env=dict(os.environ, TMPDIR=folder),
            )
        try:
            connection = marionette.Connection(profile, patience)
            driver = webdriver.Remote(command_executor=connection, options=webdriver.FirefoxOptions())
            try:
                browser = Firefox(driver, patience, connection)
                browser.preload(CAPTURE)
                yield browser
            finally:
                driver.quit()
        finally:
            try:
                process.wait(patience)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()


ENGINES = {"chromium": chromium, "webkit": webkit, "firefox": firefox}
