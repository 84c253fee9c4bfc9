"""The fixtures of the page's tests and the site's: each engine started once
per test module, and the page opened in it. After each test the page must
have logged nothing that its engine does not log for every page, and asked
for nothing beyond itself.

SPELLDRILL_ENGINES names the engines to run in (all three unless it says
otherwise, as "chromium webkit").
"""

import os

import browsers
import pytest
from pages import DESKTOP, Tab, check_quiet, page_file
from settings import PATIENCE

ENGINES = os.environ.get("SPELLDRILL_ENGINES", " ".join(browsers.ENGINES)).split()


@pytest.fixture(scope="module", params=ENGINES)
def browser(request):
    try:
        with browsers.start(request.param, PATIENCE) as started:
            yield started
    except FileNotFoundError as missing:
        pytest.skip(str(missing))


@pytest.fixture
def page(browser):
    """The page, opened from file:// at a desktop's size."""
    browser.viewport(*DESKTOP)
    browser.forget()
    tab = Tab(browser, browsers.page_url(page_file()))
    tab.load()
    yield tab
    check_quiet(tab, lambda url: url not in tab.loaded and not url.startswith(("data:", *tab.allowed)))
