"""Headless Chromium, driven through Debian's Selenium and chromium-driver,
as the page's tests and its benchmark start it. SPELLDRILL_CHROMIUM and
SPELLDRILL_CHROMEDRIVER may name the two programs; otherwise they are
looked for on PATH and in /usr/bin."""

import contextlib
import os
import shutil
import tempfile
from pathlib import Path

from selenium import webdriver
from selenium.webdriver.chrome.service import Service


def page_url(page):
    return Path(page).resolve().as_uri()


def program(setting, name):
    found = os.environ.get(setting) or shutil.which(name) or shutil.which(f"/usr/bin/{name}")
    if not found:
        raise FileNotFoundError(f"no {name} on PATH, and {setting} names none")
    return found


@contextlib.contextmanager
def started(patience, logs=False):
    """A browser whose page loads and scripts give up after `patience`
    seconds; with `logs`, it keeps the console's and the network's log. Its
    profile and its temporary files are in a folder of its own, which goes
    when the browser does."""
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
        service = Service(program("SPELLDRILL_CHROMEDRIVER", "chromedriver"), env=dict(os.environ, TMPDIR=folder))
        browser = webdriver.Chrome(service=service, options=options)
        try:
            browser.set_page_load_timeout(patience)
            browser.set_script_timeout(patience)
            yield browser
        finally:
            browser.quit()
