"""The web page in headless Chromium, as a learner meets it: opened from
file://, typed into, and read back. SPELLDRILL_PAGE names the page, and
SPELLDRILL_SCREENSHOTS a folder for the screenshots a person looks at.
Every wait is bounded by PATIENCE. After each test the browser's log must
hold no error or warning, and the page must have asked for nothing beyond
itself."""

import json
import os
import re
import time
from pathlib import Path

import pytest
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

import chromium
from conftest import PATIENCE
from texts import QUESTION, RIGHT, alphabet, prompt, tally, wrong

ENTRIES = alphabet()
LABEL = re.compile(re.escape(QUESTION) + r"([^\n]*)\n")


def page_url():
    page = os.environ.get("SPELLDRILL_PAGE")
    if not page:
        pytest.fail("SPELLDRILL_PAGE names no page to test")
    return chromium.page_url(page)


class Page:
    """The page in a browser tab: what it shows and how a learner types."""

    def __init__(self, driver):
        self.driver = driver

    def load(self):
        self.driver.get(page_url())

    def wait(self, condition, what):
        try:
            return WebDriverWait(self.driver, PATIENCE, poll_frequency=0.05).until(lambda _: condition())
        except WebDriverException:
            pytest.fail(f"waited {PATIENCE} s for {what}; the transcript: {self.transcript()!r}")

    @property
    def field(self):
        return self.driver.find_element(By.ID, "answer")

    @property
    def new_drill(self):
        return self.driver.find_element(By.ID, "new-drill")

    def transcript(self):
        return self.driver.execute_script("return document.getElementById('transcript').textContent")

    def type(self, line):
        """Types a line into the field and presses Enter."""
        self.field.send_keys(line + Keys.ENTER)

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


@pytest.fixture(scope="module")
def driver():
    try:
        with chromium.started(PATIENCE, logs=True) as browser:
            yield browser
    except FileNotFoundError as missing:
        pytest.fail(str(missing))


@pytest.fixture
def page(driver):
    driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
    driver.get_log("browser")
    driver.get_log("performance")
    tab = Page(driver)
    tab.load()
    yield tab

    logged = [entry for entry in driver.get_log("browser") if entry["level"] in ("SEVERE", "WARNING")]
    assert logged == [], "the page logged errors"
    requested = set()
    for entry in driver.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        if message["method"] == "Network.requestWillBeSent":
            requested.add(message["params"]["request"]["url"])
    beyond = {url for url in requested if url != page_url() and not url.startswith("data:")}
    assert beyond == set(), "the page asked for more than itself"


def test_asks_before_anything_is_typed(page):
    label = page.next_label(0)
    assert label in ENTRIES
    page.shows(prompt(label))
    assert page.focused(page.field)

    inputs = page.driver.find_elements(By.CSS_SELECTOR, "input")
    assert inputs == [page.field]
    for attribute, value in [
        ("type", "text"),
        ("autocomplete", "off"),
        ("autocapitalize", "none"),
        ("autocorrect", "off"),
        ("spellcheck", "false"),
    ]:
        assert page.field.get_dom_attribute(attribute) == value, attribute
    assert page.driver.find_element(By.CSS_SELECTOR, "label[for=answer]").text
    logs = page.driver.find_elements(By.CSS_SELECTOR, "[role=log]")
    assert [log.get_attribute("id") for log in logs] == ["transcript"]


class Session:
    """What the transcript must show, built up as the test types."""

    def __init__(self, page):
        self.page = page
        self.expected = prompt(page.next_label(0))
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


def test_shows_the_session_as_a_terminal_does(page):
    session = Session(page)
    session.send(session.word(), True)
    session.send(session.word().upper(), True)
    session.send("nie", False)
    # Longer than what the page hands the drill at one read, so the drill
    # waits for the page in the middle of a word.
    session.send("x" * 300, False)
    session.send(session.word()[:-1], False)
    session.send(f"{session.word()} nie", True, False)
    session.send("")
    session.send("End", False)
    session.stop()
    page.driver.save_screenshot(str(screenshots() / "desktop.png"))


def judged_output(transcript, typed):
    """The transcript without the echoed lines: what the drill wrote. The
    drill's every flush ends a line, so an echo stands on lines of its own."""
    lines = transcript.split("\n")
    for line in typed:
        lines.remove(line)
    return "\n".join(lines)


def test_judges_lines_typed_ahead_in_order(page):
    # Typed at once after the page is loaded, before the drill has asked
    # (it may not even have started): each line is read in its turn.
    typed = ["nie", "NIE", "end"]
    for line in typed:
        page.type(line)
    page.wait(lambda: page.transcript().endswith(tally(0, 2)), "the tally")
    labels = page.labels()
    assert len(labels) == 3
    expected = prompt(labels[0]) + wrong(ENTRIES[labels[0]]) + prompt(labels[1]) + wrong(ENTRIES[labels[1]])
    assert judged_output(page.transcript(), typed) == expected + prompt(labels[2]) + tally(0, 2)


def test_starts_a_new_drill_after_the_tally(page):
    page.next_label(0)
    page.type("end")
    page.wait(lambda: page.transcript().endswith(tally(0, 0)), "the tally")
    page.wait(lambda: not page.field.is_enabled(), "the field to be disabled")
    ended = page.transcript()
    with pytest.raises(WebDriverException):
        page.type("kilo")
    assert page.transcript() == ended
    assert page.new_drill.is_displayed()
    assert page.focused(page.new_drill)

    page.new_drill.click()
    label = page.next_label(0)
    page.shows(prompt(label))
    assert page.field.is_enabled()
    assert page.focused(page.field)
    assert not page.new_drill.is_displayed()
    Session(page).stop()


def test_shows_markup_as_text(page):
    page.next_label(0)
    session = Session(page)
    session.send("<b>x</b>", False)
    # The transcript's only elements are its blocks of lines and the lines,
    # which hold text alone.
    assert page.driver.execute_script("return document.querySelectorAll('b, #transcript > * > * *').length") == 0


def test_keeps_the_newest_lines(page):
    # 1,700 wrong answers and the stop word, typed ahead: the page echoes
    # the 1,701 lines at once, as a terminal does, and the drill then writes
    # each answer's verdict (3 lines) and next question (2), and the tally
    # (3); with the first question that makes 10,206 lines. As a terminal
    # does, the page keeps the newest 10,000.
    page.next_label(0)
    answers = 1700
    page.driver.execute_script(
        "const field = document.getElementById('answer');"
        "for (const line of arguments[0]) { field.value = line; field.form.requestSubmit(); }",
        ["x"] * answers + ["end"],
    )
    page.wait(lambda: page.transcript().endswith(tally(0, answers)), "the tally")
    kept = page.transcript()
    labels = LABEL.findall(kept)
    assert len(labels) == answers
    first = re.search(r"je: (\w+)\n", kept).group(1)
    assert first in ENTRIES.values()
    turns = "".join(prompt(label) + wrong(ENTRIES[label]) for label in labels[:-1])
    assert kept == "x\n" * 1496 + "end\n" + wrong(first) + turns + prompt(labels[-1]) + tally(0, answers)
    assert kept.count("\n") == 10_000


def test_allows_nothing_beyond_the_page(page):
    policy = page.driver.find_element(By.CSS_SELECTOR, 'meta[http-equiv="Content-Security-Policy"]')
    directives = dict(
        (words[0], words[1:])
        for words in (directive.split() for directive in policy.get_attribute("content").split(";"))
    )
    assert directives["default-src"] == ["'none'"]
    scripts = directives["script-src"]
    assert "'wasm-unsafe-eval'" in scripts
    assert all(source.startswith("'sha256-") for source in scripts if source != "'wasm-unsafe-eval'")
    assert len(scripts) == 1 + len(page.driver.find_elements(By.TAG_NAME, "script"))
    assert directives.get("connect-src", ["data:"]) == ["data:"]
    # The drill runs, so the policy allows the page's scripts by their hashes.
    page.next_label(0)


def test_lists_the_alphabets(page):
    page.next_label(0)
    rows = page.driver.execute_script(
        "return [...document.querySelectorAll('#alphabets tbody tr')]"
        ".map((row) => [...row.cells].map((cell) => cell.textContent))"
    )
    letters = [chr(c) for c in range(ord("a"), ord("z") + 1)]
    expected = [
        [letter, ENTRIES["a SK" if letter == "a" else f"{letter} slovensky"], ENTRIES[f"{letter} anglicky"]]
        for letter in letters
    ]
    assert rows == expected


def screenshots():
    """The folder for the screenshots that a person looks at."""
    shots = Path(os.environ.get("SPELLDRILL_SCREENSHOTS", "screenshots"))
    shots.mkdir(parents=True, exist_ok=True)
    return shots


def test_fits_a_phone(page):
    script = page.driver.execute_script
    shots = screenshots()

    def phone(height):
        page.driver.execute_cdp_cmd(
            "Emulation.setDeviceMetricsOverride",
            {"width": 360, "height": height, "deviceScaleFactor": 2, "mobile": True},
        )

    def nothing_scrolls_sideways():
        assert script("return document.documentElement.scrollWidth") <= script("return window.innerWidth")

    def newest_line_in_view():
        page.wait(
            lambda: script("const t = document.getElementById('transcript');"
                           "return t.scrollTop + t.clientHeight >= t.scrollHeight - 1"),
            "the newest line to be in view",
        )

    phone(740)
    page.load()
    session = Session(page)
    session.send("a" * 80, False)
    session.send(session.word(), True)
    nothing_scrolls_sideways()
    for element in ("transcript", "answer"):
        size = script(f"return parseFloat(getComputedStyle(document.getElementById('{element}')).fontSize)")
        assert size >= 16, element
    newest_line_in_view()

    # With an on-screen keyboard taking half of the screen, the field and
    # the newest line are still in view.
    phone(360)
    page.wait(
        lambda: script("return document.getElementById('answer').getBoundingClientRect().bottom") <= 360,
        "the field to be in view above the keyboard",
    )
    newest_line_in_view()
    phone(740)
    page.driver.save_screenshot(str(shots / "phone.png"))

    # The tally, and the control below the field that starts a new drill.
    session.stop()
    page.wait(lambda: page.new_drill.is_displayed(), "the control for a new drill")
    newest_line_in_view()
    nothing_scrolls_sideways()
    page.driver.save_screenshot(str(shots / "phone-tally.png"))

    script("document.querySelectorAll('details').forEach((d) => { d.open = true; });")
    script("document.querySelector('details').scrollIntoView()")
    nothing_scrolls_sideways()
    page.driver.save_screenshot(str(shots / "phone-sections.png"))


def questions_asked(page, answers):
    page.load()
    page.next_label(0)
    for _ in range(answers):
        page.type("x")
    page.type("end")
    page.wait(lambda: tally(0, answers) in page.transcript(), "the tally")
    return page.labels()


def test_questions_vary(page):
    # As in the console test: 9 or fewer different questions in 30 come with
    # a chance below 1e-13, and the same 30 after a reload a second later
    # with a chance of about 52**-30.
    first = questions_asked(page, 30)
    assert len(first) == 31
    assert len(set(first)) >= 10, first
    time.sleep(1.1)
    assert questions_asked(page, 30) != first
