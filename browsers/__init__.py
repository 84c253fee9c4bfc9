"""The three browser engines that learners meet the page in, each started
and driven through Selenium, with what differs between them in one small
adapter each: Chromium (Chrome, Edge and most of Android), WebKit (Safari,
and every browser on an iPhone or iPad) and Gecko (Firefox).

- Chromium: Debian's chromium and chromium-driver, headless.
- WebKit: Debian's WebKitWebDriver driving webkit_host.py, a web view in a
  window of its own on an Xvfb display that the adapter starts.
- Firefox: Debian's firefox-esr, headless, driven through marionette.py,
  since Debian packages no geckodriver.

Chromium and Firefox also start in a window on a desktop of orca.py's,
where Orca, the screen reader, reads them.

SPELLDRILL_CHROMIUM, SPELLDRILL_CHROMEDRIVER, SPELLDRILL_WEBKITWEBDRIVER
and SPELLDRILL_FIREFOX may name the programs; otherwise they are looked
for on PATH and in /usr/bin. Each browser keeps its profile and temporary
files in a folder of its own, which goes when the browser does.
"""

import importlib

from .browser import page_url

# The engines, by the names of their modules here. Each module's `start` is
# a context manager that gives the engine's Browser, started, and quits it;
# a module is imported only when its engine is asked for, so that each
# engine needs only its own Python modules.
ENGINES = ("chromium", "webkit", "firefox")
__all__ = ["ENGINES", "page_url", "start"]


def start(engine, patience, **options):
    """Starts the engine named, as its module's `start` does."""
    return importlib.import_module(f".{engine}", __name__).start(patience, **options)
