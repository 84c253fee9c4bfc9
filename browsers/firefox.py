"""Gecko (Firefox): Debian's firefox-esr, headless, driven through
marionette.py, since Debian packages no geckodriver."""

import contextlib
import json
import os
import subprocess
import tempfile
from pathlib import Path

from selenium import webdriver

from . import marionette
from .browser import CAPTURE, Captured, program


class Firefox(Captured):
    name = "firefox"

    def __init__(self, driver, patience, connection):
        super().__init__(driver, patience)
        self.connection = connection

    def preload(self, source):
        return self.connection.preload(source)

    def unpreload(self, handle):
        self.connection.unpreload(handle)

    def preference(self, name, value):
        """Sets one of Firefox's preferences, or with None gives it its
        default again."""
        if value is None:
            self.connection.chrome("Services.prefs.clearUserPref(arguments[0])", [name])
        else:
            kind = {bool: "Bool", int: "Int"}[type(value)]
            self.connection.chrome(f"Services.prefs.set{kind}Pref(arguments[0], arguments[1])", [name, value])

    def color_scheme(self, dark):
        self.preference("layout.css.prefers-color-scheme.content-override", 0 if dark else 1)

    def forced_colors(self, forced):
        # The pages' own colours never, the system's always.
        self.preference("browser.display.document_color_use", 2 if forced else None)

    def scripts(self, enabled):
        self.preference("javascript.enabled", None if enabled else False)

    def block_storage(self, blocked):
        # No cookies, nor any other data, for any site.
        self.preference("network.cookie.cookieBehavior", 2 if blocked else None)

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
def start(patience, desktop=None):
    """Headless Firefox; on a `desktop` (browsers.orca's), in a window
    there, with its pages open to the screen reader."""
    with tempfile.TemporaryDirectory(prefix="spelldrill-firefox-", ignore_cleanup_errors=True) as folder:
        profile = Path(folder) / "profile"
        (profile / "chrome").mkdir(parents=True)
        (profile / "user.js").write_text(
            "".join(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n" for name, value in FIREFOX_PREFERENCES.items())
        )
        (profile / "chrome" / "userChrome.css").write_text(FIREFOX_CHROME)
        with open(Path(folder) / "firefox.log", "wb") as log:
            process = subprocess.Popen(
                [program("SPELLDRILL_FIREFOX", "firefox-esr"), *([] if desktop else ["--headless"]), "--marionette",
                 "--remote-debugging-port=0", "-remote-allow-system-access", "--no-remote", "--profile", str(profile), "about:blank"],
                stdout=log, stderr=log, env=dict(desktop.environment if desktop else os.environ, TMPDIR=folder),
            )
        try:
            connection = marionette.Connection(profile, patience)
            try:
                driver = webdriver.Remote(command_executor=connection, options=webdriver.FirefoxOptions())
                try:
                    browser = Firefox(driver, patience, connection)
                    browser.preload(CAPTURE.read_text(encoding="utf-8"))
                    yield browser
                finally:
                    driver.quit()
            finally:
                connection.close()
        finally:
            try:
                process.wait(patience)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
