"""The page in a browser, as a learner meets it, for the page's tests and
the site's: a tab that loads the page, types into it and reads it back,
and the check that a page logged and asked for nothing it should not.
Every wait is bounded by PATIENCE.

SPELLDRILL_PAGE names the page, and SPELLDRILL_SCREENSHOTS a folder for the
screenshots a person looks at.
"""

import os
from pathlib import Path

import pytest
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait
from settings import PATIENCE, setting
from texts import LABEL, RIGHT, alphabet, prompt, tally, wrong

DESKTOP = (1024, 768)
ENTRIES = alphabet()
# The page's footer, and what it says there once it knows that the page
# works offline, if it shows it.
FOOTER = "return document.querySelector('footer').textContent"
OFFLINE = " · funguje aj bez pripojenia na internet"
OFFLINE_SHOWN = """
const note = document.getElementById('offline');
return note !== null && note.getClientRects().length > 0 ? note.textContent : '';
"""
# The rows of the table of the two alphabets, as the page shows them.
ALPHABETS = """
return [...document.querySelectorAll('#alphabets tbody tr')].map((row) => [...row.cells].map((cell) => cell.textContent));
"""


def page_file():
    return Path(setting("SPELLDRILL_PAGE", "page to test"))


def screenshots():
    """The folder for the screenshots that a person looks at."""
    shots = Path(os.environ.get("SPELLDRILL_SCREENSHOTS", "screenshots"))
    shots.mkdir(parents=True, exist_ok=True)
    return shots


class Tab:
    """The page in a browser's tab: what it shows and how a learner types."""

    def __init__(self, browser, url):
        self.browser = browser
        self.driver = browser.driver
        self.url = url
        # The pages that the test loaded, the tab's own and any others, and
        # the origins of the servers that it started, whose files the page
        # may ask for.
        self.loaded = {url}
        self.allowed = []

    def load(self, url=None):
        self.loaded.add(url or self.url)
        self.browser.load(url or self.url)

    def script(self, source, *args):
        return self.driver.execute_script(source, *args)

    def wait(self, condition, what):
        try:
            return WebDriverWait(self.driver, PATIENCE, poll_frequency=0.05).until(lambda _: condition())
        except WebDriverException as failure:
            pytest.fail(f"waited {PATIENCE} s for {what} ({failure.msg}); the transcript: {self.transcript()!r}")

    def frames(self, count=5):
        """Waits for the next `count` frames, by which the page has answered
        what came before them: a change of the screen, a click, a scroll."""
        self.driver.execute_async_script(
            "const [count, done] = arguments;"
            "let left = count;"
            "const frame = () => (--left > 0 ? requestAnimationFrame(frame) : done());"
            "requestAnimationFrame(frame);",
            count,
        )

    def settles(self, condition, what):
        """Waits until `condition` holds, however long a slow machine takes
        to get there, and then checks that it still holds some frames later:
        that it is where the page stays, not a moment on the way."""
        found = self.wait(condition, what)
        self.frames()
        assert condition(), f"{what} held for a moment only"
        return found

    @property
    def field(self):
        return self.driver.find_element(By.ID, "answer")

    @property
    def new_drill(self):
        return self.driver.find_element(By.ID, "new-drill")

    def transcript(self):
        return self.script("return document.getElementById('transcript').textContent")

    def type(self, line):
        """Types a line into the field and presses Enter."""
        self.field.send_keys(line + Keys.ENTER)

    def type_ahead(self, lines):
        """Sends the lines as Enter in the field sends them, all of them
        before the drill can read the first: within one turn of the page's
        promise jobs, which some drivers run after each submit otherwise.
        Gives the lines as the field held them (WebKit's holds at most
        524,288 characters)."""
        return self.script(
            "const field = document.getElementById('answer');"
            "const held = arguments[0].map((line) => { field.value = line; return field.value; });"
            "queueMicrotask(() => { for (const line of held) {"
            " field.value = line; field.form.requestSubmit(); } });"
            "return held;",
            lines,
        )

    def labels(self):
        return LABEL.findall(self.transcript())

    def next_label(self, asked):
        """Waits for the question after the `asked` ones, and gives its label."""
        labels = self.wait(lambda: len(self.labels()) > asked and self.labels(), f"question {asked + 1}")
        return labels[asked]

    def shows(self, text):
        self.wait(lambda: self.transcript() == text, repr(text))

    def focused(self, element):
        return self.driver.switch_to.active_element == element

    def screenshot(self, name):
        self.browser.screenshot(screenshots() / f"{self.browser.name}-{name}.png")


class Session:
    """What the transcript must show, built up as the test types; `before`
    is what the drills before this one left in it."""

    def __init__(self, page, before=""):
        self.page = page
        self.expected = before
        self.expected += prompt(page.next_label(self.questions()))
        self.right = 0
        self.wrong = 0

    def questions(self):
        return len(LABEL.findall(self.expected))

    def word(self):
        """The answer word of the question asked last."""
        return ENTRIES[LABEL.findall(self.expected)[-1]]

    def send(self, line, *verdicts):
        """Types a line, each of whose words the drill judges right (True)
        or wrong (False) as given, each verdict bringing the next question;
        the page must then show exactly what a terminal would."""
        self.page.type(line)
        self.expected += line + "\n"
        for right in verdicts:
            if right:
                self.expected += RIGHT
                self.right += 1
            else:
                self.expected += wrong(self.word())
                self.wrong += 1
            self.expected += prompt(self.page.next_label(self.questions()))
        self.page.shows(self.expected)
        assert self.page.focused(self.page.field)

    def stop(self):
        self.page.type("end")
        self.page.shows(self.expected + "end\n" + tally(self.right, self.wrong))
        # The focus moves to the control for a new drill once the tally is
        # shown.
        self.page.wait(lambda: self.page.focused(self.page.new_drill), "the control for a new drill")


def check_quiet(tab, beyond):
    """The page logged nothing, and asked for nothing but what `beyond`
    allows."""
    logged = tab.browser.messages()
    assert logged == [], f"the page logged in {tab.browser.name}: {logged}"
    requested = {url for url in tab.browser.requests() if beyond(url)}
    assert requested == set(), f"the page asked in {tab.browser.name} for more than itself: {requested}"
