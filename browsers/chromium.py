"""Chromium (Chrome, Edge and most of Android): Debian's chromium and
chromium-driver, headless, with the console's and the network's log read
from the driver and the rest through the DevTools protocol."""

import contextlib
import json
import os
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service as ChromeService

from .browser import Browser, program


class Chromium(Browser):
    name = "chromium"
    allowed = {
        # Leaving a drill under way asks first, but a page that no hand has
        # touched may not ask, and Chromium says that it did not; the tests
        # leave drills under way and type only through the driver.
        "Blocked attempt to show a 'beforeunload' confirmation panel": "the question before leaving, unasked",
    }

    def __init__(self, driver, patience):
        super().__init__(driver, patience)
        # The media features emulated, which the protocol takes all at once.
        self.media = {}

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

    def emulate(self, feature, value):
        self.media[feature] = value
        self.driver.execute_cdp_cmd(
            "Emulation.setEmulatedMedia",
            {"features": [{"name": name, "value": value} for name, value in self.media.items()]},
        )

    def color_scheme(self, dark):
        self.emulate("prefers-color-scheme", "dark" if dark else "light")

    def forced_colors(self, forced):
        self.emulate("forced-colors", "active" if forced else "none")

    def scripts(self, enabled):
        self.driver.execute_cdp_cmd("Emulation.setScriptExecutionDisabled", {"value": not enabled})

    def throttle(self, rate):
        self.driver.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": rate})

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
def start(patience, logs=True, desktop=None):
    """Headless Chromium; with `logs`, it keeps the console's and the
    network's log; on a `desktop` (browsers.orca's), in a window there,
    with its pages open to the screen reader."""
    with tempfile.TemporaryDirectory(prefix="spelldrill-chromium-", ignore_cleanup_errors=True) as folder:
        options = webdriver.ChromeOptions()
        options.binary_location = program("SPELLDRILL_CHROMIUM", "chromium")
        # No background connections (this machine's network is closed to
        # them), and no sandbox for root, which Chromium refuses to run in
        # otherwise.
        for argument in [
            "--force-renderer-accessibility" if desktop else "--headless=new",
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
            program("SPELLDRILL_CHROMEDRIVER", "chromedriver"),
            env=dict(desktop.environment if desktop else os.environ, TMPDIR=folder),
        )
        driver = webdriver.Chrome(service=service, options=options)
        try:
            yield Chromium(driver, patience)
        finally:
            driver.quit()
