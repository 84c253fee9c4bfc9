"""WebKit (Safari, and every browser on an iPhone or iPad): Debian's
WebKitWebDriver driving webkit_host.py, a web view in a window of its own
on an Xvfb display of the adapter's own. What WebDriver has no command for
goes to webkit_host.py through a message handler."""

import contextlib
import os
import tempfile
from pathlib import Path

from selenium import webdriver
from selenium.webdriver.support.ui import WebDriverWait
from selenium.webdriver.webkitgtk.service import Service as WebKitService

from .browser import CAPTURE, HERE, Captured, program
from .xvfb import xvfb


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

    def scripts(self, enabled):
        self.ask({"scripts": enabled})


@contextlib.contextmanager
def start(patience):
    with tempfile.TemporaryDirectory(prefix="spelldrill-webkit-", ignore_cleanup_errors=True) as folder:
        with xvfb(patience, folder) as display:
            # WebKitWebDriver's log, where the browser writes what its
            # pages log to the console.
            console = Path(folder) / "driver.log"
            options = webdriver.WebKitGTKOptions()
            options.binary_location = str(HERE / "webkit_host.py")
            options.add_argument(f"--capture={CAPTURE}")
            options.set_capability("browserName", "spelldrill-webview")
            # Selenium's defaults for WebKitGTK still carry capabilities of
            # the protocol before WebDriver's, which it warns about.
            for old in ("platform", "version"):
                options.capabilities.pop(old, None)
            # Nothing of the browser's lands in the home folder. Skia paints on
            # the CPU: Xvfb has no GPU, and its painting threads crash now and
            # then in Mesa's software rasteriser, which stands in for one.
            environment = dict(os.environ, DISPLAY=display, TMPDIR=folder, HOME=folder,
                               XDG_CACHE_HOME=f"{folder}/cache", XDG_DATA_HOME=f"{folder}/data",
                               XDG_CONFIG_HOME=f"{folder}/config", WEBKIT_SKIA_ENABLE_CPU_RENDERING="1")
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
