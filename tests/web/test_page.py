"""The web page in each browser engine, as a learner meets it: opened from
file://, typed into, looked at and read back. Each case runs in every
engine; the engine is part of its name."""

import base64
import hashlib
import re
import time
from pathlib import Path

import pytest
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from pages import ALPHABETS, DESKTOP, ENTRIES, FOOTER, OFFLINE, OFFLINE_SHOWN, Session
from settings import setting
from texts import EXPECTED, LABEL, QUESTION, RIGHT, WRONG, prompt, rows, tally, wrong


def test_asks_before_anything_is_typed(page):
    # The drill's first question, whole, with the field open and no word
    # of a fault.
    label = page.next_label(0)
    assert label in ENTRIES
    page.shows(prompt(label))
    page.wait(lambda: page.focused(page.field), "the field to take the focus")
    assert page.field.is_enabled()
    assert page.script("return document.querySelector('#transcript .fault')") is None


def test_has_one_field_for_the_answers(page):
    # One field, labelled, that a phone's keyboard does not correct or
    # capitalise, and one log, the transcript.
    page.next_label(0)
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


def test_is_no_site_as_a_file(page):
    # Opened as a file, it is no site: it links no manifest or icon, and
    # registers no worker; the file is on the device, so it says that it
    # works offline.
    page.next_label(0)
    page.wait(lambda: page.script(OFFLINE_SHOWN) == OFFLINE, "the footer to say that the page works offline")
    assert page.script("return document.querySelectorAll('link').length") == 0
    assert page.script(FOOTER) == f"spelldrill {setting('SPELLDRILL_VERSION', 'version being built')}" + OFFLINE
    assert page.script("return navigator.serviceWorker ? navigator.serviceWorker.controller : null") is None


# Each line of the transcript as it is laid out: its text, its height, how
# many line boxes its text takes and how wide the widest is.
LAID_OUT = """
const lines = [...document.querySelectorAll('#transcript > * > *')];
return lines.map((line) => {
    const range = document.createRange();
    range.selectNodeContents(line);
    const boxes = [...range.getClientRects()].filter((box) => box.width > 0);
    return [line.textContent, line.getBoundingClientRect().height, boxes.length,
            Math.max(0, ...boxes.map((box) => box.width))];
});
"""


# The lines wider than the transcript, which would run off its side (or be
# cut off there, since a block of lines out of sight does not paint beyond
# itself).
WIDER_THAN_THE_TRANSCRIPT = """
const transcript = document.getElementById('transcript');
return [...transcript.querySelectorAll(':scope > * > *')]
    .filter((line) => line.scrollWidth > line.clientWidth || transcript.scrollWidth > transcript.clientWidth)
    .map((line) => line.textContent.slice(0, 20));
"""


@pytest.mark.smoke
def test_shows_the_session_as_a_terminal_does(page):
    session = Session(page)
    session.send(session.word(), True)
    session.send(session.word().upper(), True)
    session.send("nie", False)
    # Longer than what the page hands the drill at one read, so the drill
    # waits for the page in the middle of a word; and longer than a line of
    # the transcript, within which it must wrap.
    session.send("x" * 300, False)
    session.send(session.word()[:-1], False)
    session.send(f"{session.word()} nie", True, False)
    session.send("")
    session.send("   nie     nie   ", False, False)
    session.send("End", False)
    session.stop()
    page.screenshot("desktop")

    # As a terminal shows it: the empty lines a line high, the runs of
    # blanks as wide as their letters, and nothing wider than the
    # transcript.
    laid_out = page.script(LAID_OUT)
    question = next(width for text, _, _, width in laid_out if text == QUESTION)
    letter = question / len(QUESTION.strip())
    line_height = next(height for text, height, _, _ in laid_out if text == QUESTION)
    empty = [height for text, height, _, _ in laid_out if text == "\n"]
    assert len(empty) == 2 * (session.right + session.wrong) + 1
    assert all(abs(height - line_height) < 1 for height in empty), empty
    spaced = next(width for text, _, _, width in laid_out if text == "   nie     nie   \n")
    assert spaced > (len("   nie     nie") - 0.5) * letter
    assert page.script(WIDER_THAN_THE_TRANSCRIPT) == []


def judged_output(transcript, typed):
    """The transcript without the echoed lines: what the drill wrote. The
    drill's every flush ends a line, so an echo stands on lines of its own."""
    lines = transcript.split("\n")
    for line in typed:
        lines.remove(line)
    return "\n".join(lines)


def test_judges_lines_typed_ahead_in_order(page):
    # Sent before the drill reads the first of them, after its first
    # question: all are echoed at once, as a terminal echoes what is typed
    # ahead, and each is then read in its turn.
    first = page.next_label(0)
    typed = ["nie", "NIE", "end"]
    page.type_ahead(typed)
    page.wait(lambda: page.transcript().endswith(tally(0, 2)), "the tally")
    labels = page.labels()
    assert labels[0] == first and len(labels) == 3
    page.shows(prompt(labels[0]) + "nie\nNIE\nend\n" + wrong(ENTRIES[labels[0]]) + prompt(labels[1])
               + wrong(ENTRIES[labels[1]]) + prompt(labels[2]) + tally(0, 2))

    # Sent while the page loads, before the drill has asked (it may not
    # even have started): each line is still read in its turn.
    page.load()
    page.type_ahead(typed)
    page.wait(lambda: page.transcript().endswith(tally(0, 2)), "the tally")
    labels = page.labels()
    assert len(labels) == 3
    expected = prompt(labels[0]) + wrong(ENTRIES[labels[0]]) + prompt(labels[1]) + wrong(ENTRIES[labels[1]])
    assert judged_output(page.transcript(), typed) == expected + prompt(labels[2]) + tally(0, 2)


@pytest.mark.parametrize(
    "typed",
    [["end"], ["end", "kilo", "nie"], ["end kilo nie"]],
    ids=["end", "lines after end", "words after end"],
)
def test_starts_a_new_drill_after_the_tally(page, typed):
    label = page.next_label(0)
    page.type_ahead(typed)
    page.wait(lambda: page.transcript().endswith(tally(0, 0)), "the tally")
    page.wait(lambda: not page.field.is_enabled(), "the field to be disabled")
    ended = page.transcript()
    assert ended == prompt(label) + "".join(line + "\n" for line in typed) + tally(0, 0)
    assert page.new_drill.is_displayed()
    assert page.focused(page.new_drill)
    # A screen reader says the tally as the focus moves there, then the
    # control's own name.
    said = page.new_drill.get_dom_attribute("aria-label")
    assert said.index("Vysledy:") < said.index("OK  0") < said.index("ZLE 0") < said.index("Nové cvičenie"), said
    assert said.endswith(page.new_drill.text), said
    with pytest.raises(WebDriverException):
        page.type("kilo")
    assert page.transcript() == ended

    # Two clicks in one go start one drill, below the finished one, as the
    # program run again in a terminal starts below its tally; nothing typed
    # after "end" answers its first question.
    page.script("arguments[0].click(); arguments[0].click();", page.new_drill)
    label = page.next_label(1)
    page.shows(ended + prompt(label))
    assert page.field.is_enabled()
    assert page.focused(page.field)
    # The control goes once the focus has moved on.
    page.wait(lambda: not page.new_drill.is_displayed(), "the control for a new drill to go")
    # Its first line is set apart from the tally above it by style alone.
    assert page.script("return [...document.querySelectorAll('#transcript .new-drill')].map((l) => l.textContent)") \
        == [QUESTION]
    # What a screen reader says is the new drill's: its first question.
    said = page.wait(lambda: page.script(SAID), "the new drill's first question to be said")
    assert len(said) == 1 and said[0].startswith(QUESTION.strip()) and spoken_label(label).search(said[0]), said
    assert page.new_drill.get_dom_attribute("aria-label") is None
    Session(page, ended).stop()


@pytest.mark.parametrize(
    "keys, delay",
    [([Keys.ENTER], 0), ([Keys.SPACE], 0), ([Keys.ENTER, Keys.ENTER], 0), ([Keys.ENTER], 0.3)],
    ids=["Enter", "Space", "Enter twice", "Enter 300 ms later"],
)
def test_keeps_the_tally_after_a_stray_key(page, keys, delay):
    # The learner's Enter after "end" pressed twice, held down, or a Space:
    # the key goes to the control that the focus moved to, and starts a new
    # drill, below the tally, which stays in the transcript.
    label = page.next_label(0)
    page.type("end")
    ended = prompt(label) + "end\n" + tally(0, 0)
    page.shows(ended)
    page.wait(lambda: page.focused(page.new_drill), "the focus on the control for a new drill")
    time.sleep(delay)
    ActionChains(page.driver).send_keys(*keys).perform()
    page.wait(lambda: len(page.labels()) == 2, "the new drill's question")
    new = prompt(page.labels()[1])
    # A second Enter lands in the new drill's field, and is echoed there as
    # an empty line, which the drill skips.
    page.wait(lambda: page.transcript() in ([ended + new] if len(keys) == 1 else [ended + "\n" + new, ended + new + "\n"]),
              "the finished drill and then the new one")
    before = page.transcript()
    if keys == [Keys.ENTER] and delay == 0:
        page.screenshot("new-drill")
    page.type("end")
    page.shows(before + "end\n" + tally(0, 0))


# What the page's live region says now, each announcement's text.
SAID = "return [...document.querySelectorAll('#said > *')].map((said) => said.textContent)"


def test_says_each_turn_at_once(page):
    # What a screen reader is to say: the first question with the drill's
    # line before it; then at each turn, once the drill waits, the verdict
    # and then the next letter, as one announcement; of two words at once,
    # both verdicts, in order.
    session = Session(page)
    first = page.labels()[-1]
    said = page.wait(lambda: page.script(SAID), "the first question to be said")
    assert len(said) == 1 and said[0].startswith(QUESTION.strip()) and spoken_label(first).search(said[0]), said
    for answers, verdicts in [(["right"], [True]), (["nie"], [False]), (["nie", "nie"], [False, False])]:
        line = " ".join(session.word() if answer == "right" else answer for answer in answers)
        labels = page.labels()
        session.send(line, *verdicts)
        asked = page.labels()[len(labels) - 1:]
        expected = [RIGHT.strip() if right else wrong(ENTRIES[label]).strip() for right, label in zip(verdicts, asked)]
        said = page.wait(lambda: (now := page.script(SAID)) and expected[0] in now[0] and now, "the turn to be said")
        assert len(said) == 1, said
        assert QUESTION.strip() not in said[0], said
        at = 0
        for verdict, label in zip(expected, asked[1:]):
            verdict_at = said[0].index(verdict, at)
            at = spoken_label(label).search(said[0], verdict_at).end()
        # The learner's own line is not said.
        assert not re.search(r"\bnie\b", said[0]), said


def spoken_label(label):
    """Where a question's letter line is said, its letter set apart so
    that it is read as a letter ("k, anglicky")."""
    letter, rest = label.split(" ", 1)
    return re.compile(rf"(?<!\w){re.escape(letter)},? {re.escape(rest)}(?!\w)")


# An input method's composing, as the page sees it where the driver has no
# input method of its own: the composition begins, the learner presses the
# Enter that ends it (a key that composes, and the submission that the
# browser makes of it), and the composition ends.
COMPOSED = """
const field = document.getElementById('answer');
field.value = arguments[0];
field.dispatchEvent(new CompositionEvent('compositionstart', {data: ''}));
field.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter', keyCode: 229, isComposing: true, bubbles: true}));
field.form.requestSubmit();
field.dispatchEvent(new CompositionEvent('compositionend', {data: arguments[0]}));
"""


def test_sends_nothing_with_the_enter_that_ends_composing(page):
    # A learner composing with an input method presses Enter to end the
    # composing: that Enter is the input method's, and sends no line; the
    # next one does.
    label = page.next_label(0)
    if page.browser.name == "chromium":
        page.field.click()
        page.driver.execute_cdp_cmd("Input.imeSetComposition", {"text": "ka", "selectionStart": 2, "selectionEnd": 2})
        for kind in ("keyDown", "keyUp"):
            page.driver.execute_cdp_cmd("Input.dispatchKeyEvent", {
                "type": kind, "key": "Enter", "code": "Enter", "windowsVirtualKeyCode": 13,
                **({"text": "\r"} if kind == "keyDown" else {})})
        # The input method ends the composing with its text.
        page.driver.execute_cdp_cmd("Input.insertText", {"text": "ka"})
    else:
        page.script(COMPOSED, "ka")
    page.frames()
    page.wait(lambda: page.field.get_property("value") == "ka", "the composed text in the field")
    assert page.transcript() == prompt(label)
    page.type("")
    page.shows(prompt(label) + "ka\n" + wrong(ENTRIES[label]) + prompt(page.next_label(1)))


def test_shows_markup_as_text(page):
    session = Session(page)
    session.send("<b>x</b>", False)
    # The learner's line holds its text alone.
    assert page.script("return document.querySelectorAll('b, #transcript .typed *').length") == 0


# Hands the page's show path to the test: the page gives it to the drill's
# factory when the drill starts.
TAKE_THE_SHOW_PATH = """
let factory;
Object.defineProperty(window, 'spelldrill', {
    configurable: true,
    get() { return (module) => { window.__show = (bytes) => module.terminal.show(new Uint8Array(bytes)); return factory(module); }; },
    set(made) { factory = made; },
});
"""


def test_shows_text_that_comes_in_pieces(page):
    handle = page.browser.preload(TAKE_THE_SHOW_PATH)
    try:
        page.load()
        first = prompt(page.next_label(0))
    finally:
        page.browser.unpreload(handle)
    # A line that comes in two flushes, and a letter whose two bytes come
    # in two: each is shown whole, on one line of its own.
    for piece in [b"Napi", b"ste\n", "\u017e".encode()[:1], "\u017e".encode()[1:] + b"\n"]:
        page.script("window.__show(arguments[0])", list(piece))
    page.shows(first + "Napiste\n\u017e\n")
    assert [text for text, *_ in page.script(LAID_OUT)][-2:] == ["Napiste\n", "\u017e\n"]


def test_keeps_the_newest_lines(page):
    # 1,700 wrong answers and the stop word, typed ahead: the page echoes
    # the 1,701 lines at once, as a terminal does, and the drill then writes
    # each answer's verdict (3 lines) and next question (2), and the tally
    # (3); with the first question that makes 10,206 lines. As a terminal
    # does, the page keeps the newest 10,000.
    page.next_label(0)
    answers = 1700
    page.type_ahead(["x"] * answers + ["end"])
    page.wait(lambda: page.transcript().endswith(tally(0, answers)), "the tally")
    kept = page.transcript()
    labels = LABEL.findall(kept)
    assert len(labels) == answers
    first = EXPECTED.search(kept).group(1)
    assert first in ENTRIES.values()
    turns = "".join(prompt(label) + wrong(ENTRIES[label]) for label in labels[:-1])
    assert kept == "x\n" * 1496 + "end\n" + wrong(first) + turns + prompt(labels[-1]) + tally(0, answers)
    assert kept.count("\n") == 10_000
    page.settles(lambda: page.script(NEWEST_IN_VIEW), "the newest line in view")

    # A new drill after a full scrollback asks its first question below the
    # tally, and the transcript keeps the newest 10,000 lines of the two.
    page.new_drill.click()
    label = page.next_label(answers)
    page.shows("".join(kept.splitlines(keepends=True)[2:]) + prompt(label))


def test_keeps_the_end_of_long_lines(page):
    # Lines of 700,000 and of 2**20 + 1 characters (or as many as the
    # field holds): the transcript shows the newest 2**20 characters of what
    # a terminal would show.
    first = page.next_label(0)
    most = 2**20
    typed = page.type_ahead(["a" * 700_000, "b" * (most + 1), "end"])
    done = "return document.getElementById('transcript').textContent.endsWith(arguments[0])"
    page.wait(lambda: page.script(done, tally(0, 2)), "the tally")
    kept = page.transcript()
    second, third = page.labels()
    whole = (prompt(first) + "".join(line + "\n" for line in typed) + wrong(ENTRIES[first]) + prompt(second)
             + wrong(ENTRIES[second]) + prompt(third) + tally(0, 2))
    assert len(kept) == most
    assert whole.endswith(kept)


def policy_directives(page):
    policy = page.driver.find_element(By.CSS_SELECTOR, 'meta[http-equiv="Content-Security-Policy"]')
    return {
        words[0]: words[1:]
        for words in (directive.split() for directive in policy.get_attribute("content").split(";"))
    }


def digests(page, tag):
    """The CSP sources that allow the page's inline elements of a kind."""
    texts = page.script(f"return [...document.querySelectorAll('{tag}')].map((e) => e.textContent)")
    return ["'sha256-" + base64.b64encode(hashlib.sha256(text.encode()).digest()).decode() + "'" for text in texts]


def test_allows_nothing_beyond_the_page(page):
    # The drill runs, so the policy allows the page's scripts by their hashes.
    page.next_label(0)
    directives = policy_directives(page)
    expected = {
        "default-src": ["'none'"],
        "script-src": digests(page, "script") + ["'wasm-unsafe-eval'"],
        "style-src": digests(page, "style"),
        "manifest-src": ["'self'"],
        "worker-src": ["'self'"],
        "img-src": ["'self'"],
        "base-uri": ["'none'"],
        "form-action": ["'none'"],
    }
    for directive, sources in expected.items():
        assert directives.get(directive) == sources, directive
    assert directives.keys() == expected.keys()


def test_lists_the_alphabets(page):
    page.next_label(0)
    assert page.script(ALPHABETS) == [list(row) for row in rows()]


# The drill's texts that the table of its messages in English shows, row by
# row, and what the row says of them in English.
MESSAGES = """
return [...document.querySelector('details tbody').rows].map((row) =>
    [[...row.cells[0].querySelectorAll('code')].map((code) => code.textContent), row.cells[1].textContent]);
"""


def test_lists_the_drills_messages_in_english(page):
    page.next_label(0)
    assert page.script(MESSAGES) == [
        [[QUESTION.strip()], "Type the spelling word for the letter:"],
        [["k slovensky", "k anglicky", "a SK"], "k in the Slovak alphabet, k in the English one, a in the Slovak (SK) one"],
        [[RIGHT.strip()], "Right!"],
        [[wrong(ENTRIES["k slovensky"]).strip()], f"Wrong! The matching word is: {ENTRIES['k slovensky']}"],
        [[line.split()[0] for line in tally(0, 0).splitlines()], "Results:, right, wrong"],
    ]


# Where a screen reader takes each part of the page to be in: the language
# of the nearest element that says.
LANGUAGES = """
return [...document.querySelectorAll(arguments[0])].map((e) => e.closest('[lang]').lang);
"""


@pytest.mark.parametrize(
    "parts, language",
    [
        ("h1, .hint, #transcript, label, summary, #alphabets thead th", "sk"),
        ("details:first-of-type summary span, details:first-of-type thead th, "
         "details:first-of-type tbody td:nth-child(2), details:first-of-type p", "en"),
        ("details:first-of-type tbody td:first-child", "sk"),
        ("#alphabets tbody td:nth-child(2)", "sk"),
        ("#alphabets tbody td:nth-child(3)", "en"),
    ],
    ids=["Slovak", "the messages in English", "the messages", "Slovak words", "English words"],
)
def test_marks_each_language(page, parts, language):
    page.next_label(0)
    found = page.script(LANGUAGES, parts)
    assert found and set(found) == {language}


# The text of each wrong answer's verdict, and the language that its
# expected word is marked in.
EXPECTED_WORDS = """
return [...document.querySelectorAll('#transcript .wrong')].map((line) => {
    const word = [...line.childNodes].find((node) => node.textContent.trim() !== '' &&
                                             !node.textContent.startsWith(arguments[0]));
    return [line.textContent, (word?.nodeType === Node.ELEMENT_NODE ? word : line).closest('[lang]').lang];
});
"""


def test_marks_the_english_words_as_english(page):
    # Wrong answers to questions of both alphabets: the expected word of an
    # English question is marked English; the line is the drill's.
    page.next_label(0)
    page.type_ahead(["x"] * 30 + ["end"])
    page.wait(lambda: page.transcript().endswith(tally(0, 30)), "the tally")
    english = {word for _, _, word in rows()}
    marked = page.script(EXPECTED_WORDS, WRONG)
    assert len(marked) == 30
    for text, language in marked:
        word = EXPECTED.match(text).group(1)
        assert language == ("en" if word in english else "sk"), (text, language)
    assert {language for _, language in marked} == {"en", "sk"}


# Whether the newest line of the transcript is in view, in the transcript
# and on the screen.
NEWEST_IN_VIEW = """
const transcript = document.getElementById('transcript');
const lines = transcript.querySelectorAll(':scope > * > *');
const newest = lines[lines.length - 1].getBoundingClientRect();
const shown = transcript.getBoundingClientRect();
return newest.bottom <= Math.min(shown.bottom, innerHeight) + 1 && newest.top >= Math.max(shown.top, 0) - 1;
"""

# The parts of the page that overlap another, as pairs of their names.
OVERLAPS = """
const parts = [...document.querySelectorAll('h1, .hint, #transcript, form, details, footer')];
const overlaps = [];
for (const [i, a] of parts.entries()) {
    for (const b of parts.slice(i + 1)) {
        const r = a.getBoundingClientRect(), s = b.getBoundingClientRect();
        if (r.left < s.right - 0.5 && s.left < r.right - 0.5 && r.top < s.bottom - 0.5 && s.top < r.bottom - 0.5) {
            overlaps.push([a.id || a.className || a.tagName, b.id || b.className || b.tagName]);
        }
    }
}
return overlaps;
"""

# What is in view at once: the field, and the verdict's line (the fifth
# line from the end: then two empty ones, the question and its label).
IN_VIEW = """
const inView = (rect) => rect.top >= -1 && rect.bottom <= innerHeight + 1;
const transcript = document.getElementById('transcript');
const shown = transcript.getBoundingClientRect();
const lines = transcript.querySelectorAll(':scope > * > *');
const verdict = lines[lines.length - 5].getBoundingClientRect();
return {
    field: inView(document.getElementById('answer').getBoundingClientRect()),
    verdict: inView(verdict) && verdict.top >= shown.top - 1 && verdict.bottom <= shown.bottom + 1,
    sideways: document.documentElement.scrollWidth > innerWidth || transcript.scrollWidth > transcript.clientWidth
        || [...lines].some((line) => line.scrollWidth > line.clientWidth),
};
"""


@pytest.mark.parametrize(
    "width, height",
    [(320, 256), (740, 170), (320, 260), (360, 740), (1024, 768)],
    ids=["zoomed to 400 percent", "a phone on its side, its keyboard open", "a small phone, its keyboard open",
         "a phone", "a desktop"],
)
def test_fits_the_screen(page, width, height):
    browser = page.browser
    browser.viewport(width, height)
    page.load()
    session = Session(page)
    name = f"{width}x{height}"

    def check():
        assert page.script(OVERLAPS) == []
        assert page.script(NEWEST_IN_VIEW), "the newest line is out of view"
        seen = page.script(IN_VIEW)
        assert seen["field"], "the field is out of view"
        assert not seen["sideways"], "the page scrolls sideways"
        if height >= 256:
            assert seen["verdict"], "the verdict is out of view"

    # Enough answers that the transcript is full, and a long word.
    for answer in ["a" * 80, "nie", session.word(), "nie", "nie", "nie", "nie"]:
        session.send(answer, answer == session.word())
        page.wait(lambda: page.script(NEWEST_IN_VIEW), "the newest line to be in view")
        check()
    assert page.script("const t = document.getElementById('transcript'); return t.scrollHeight > t.clientHeight")

    # The question fits on one line, in letters of 16 pixels or more.
    laid_out = page.script(LAID_OUT)
    assert {boxes for text, _, boxes, _ in laid_out if text == QUESTION} == {1}
    for element in ("transcript", "answer"):
        size = page.script(f"return parseFloat(getComputedStyle(document.getElementById('{element}')).fontSize)")
        assert size >= 16, element
    if (width, height) in [(320, 256), (740, 170), (360, 740)]:
        page.screenshot(name)

    if (width, height) == (360, 740):
        # An on-screen keyboard that takes half of the screen.
        browser.viewport(360, 370)
        page.settles(lambda: page.script(NEWEST_IN_VIEW) and page.script(IN_VIEW)["field"],
                     "the newest line and the field in view above the keyboard")
        browser.viewport(360, 740)
        session.stop()
        page.wait(lambda: page.new_drill.is_displayed(), "the control for a new drill")
        page.wait(lambda: page.script(NEWEST_IN_VIEW), "the newest line to be in view")
        check()
        page.screenshot(f"{name}-tally")
        page.script("document.querySelectorAll('details').forEach((d) => { d.open = true; });"
                    "document.querySelector('details').scrollIntoView()")
        assert not page.script(IN_VIEW)["sideways"]
        page.screenshot(f"{name}-sections")


# Turns the page's rules for print on for the screen, or back to print
# alone: each engine lays the page out for paper by those rules.
PRINT_RULES = """
for (const sheet of document.styleSheets) {
    for (const rule of sheet.cssRules) {
        if (rule instanceof CSSMediaRule && rule.media.mediaText === (arguments[0] ? 'print' : 'all')) {
            rule.media.mediaText = arguments[0] ? 'all' : 'print';
        }
    }
}
"""

# What printing would cut off or leave out: a transcript that scrolls in a
# box of its own, lines not laid out, the field and its button; and the
# sections and footer, which are printed.
ON_PAPER = """
const transcript = document.getElementById('transcript');
const laidOut = (line) => {
    const range = document.createRange();
    range.selectNodeContents(line);
    return [...range.getClientRects()].some((box) => box.width > 0) || line.getBoundingClientRect().height > 0;
};
return {
    scrolls: transcript.scrollHeight > transcript.clientHeight + 1 || getComputedStyle(transcript).overflowY !== 'visible',
    text: [...transcript.querySelectorAll(':scope > * > *')].filter(laidOut).map((line) => line.textContent).join(''),
    form: document.getElementById('answer-form').getClientRects().length,
    sections: [...document.querySelectorAll('details, footer')].every((part) => part.getClientRects().length > 0),
};
"""


def test_prints_the_whole_transcript(page):
    page.next_label(0)
    page.type_ahead(["x"] * 60 + ["end"])
    page.wait(lambda: page.transcript().endswith(tally(0, 60)), "the tally")
    assert page.script("const t = document.getElementById('transcript'); return t.scrollHeight > t.clientHeight")
    page.script(PRINT_RULES, True)
    try:
        printed = page.script(ON_PAPER)
    finally:
        page.script(PRINT_RULES, False)
    assert not printed["scrolls"], "the transcript scrolls in a box of its own"
    assert printed["text"] == page.transcript(), "lines of the transcript are not laid out"
    assert printed["form"] == 0, "the field is printed"
    assert printed["sections"], "the sections are not printed"


@pytest.mark.parametrize(
    "before, after, text",
    [((740, 360), (740, 170), 100), ((360, 740), (360, 370), 200)],
    ids=["a phone on its side opening its keyboard", "a phone at 200 percent text opening its keyboard"],
)
def test_keeps_the_field_in_view_when_the_screen_shrinks(page, before, after, text):
    page.browser.viewport(*before)
    page.load()
    page.script("document.documentElement.style.fontSize = arguments[0] + '%'", text)
    session = Session(page)
    for _ in range(6):
        session.send("nie", False)
    page.wait(lambda: page.script(NEWEST_IN_VIEW), "the newest line to be in view")
    # No answer is typed while the screen gets shorter.
    page.browser.viewport(*after)
    page.settles(lambda: page.script(IN_VIEW)["field"] and page.script(NEWEST_IN_VIEW),
                 "the field and the newest line in view")
    page.browser.viewport(*DESKTOP)


def questions_asked(page, answers):
    page.load()
    page.next_label(0)
    page.type_ahead(["x"] * answers + ["end"])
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


# Where each letter of the learner's line that holds `arguments[0]` is on
# the screen, from the left, in the order typed.
LETTERS_AT = """
const line = [...document.querySelectorAll('#transcript .typed')].find((l) => l.textContent.includes(arguments[0]));
const text = [...line.childNodes].find((node) => node.nodeType === Node.TEXT_NODE && node.data.includes(arguments[0]));
const start = text.data.indexOf(arguments[0]);
return [...arguments[0]].map((_, i) => {
    const range = document.createRange();
    range.setStart(text, start + i);
    range.setEnd(text, start + i + 1);
    return range.getBoundingClientRect().left;
});
"""


def test_echoes_the_letters_in_the_order_typed(page):
    # A control of the text's direction typed before a word would show its
    # letters reversed, "rakato" as "otakar", the very word that the
    # verdict after it says was expected.
    label = page.next_label(0)
    typed = "\u202erakato"
    page.type_ahead([typed])
    page.wait(lambda: len(page.labels()) == 2, "the next question")
    assert page.transcript().startswith(prompt(label) + typed + "\n")
    assert page.transcript().count(wrong(ENTRIES[label])) == 1
    left = page.script(LETTERS_AT, "rakato")
    assert left == sorted(left) and len(set(left)) == len(left), left
    assert page.script("return document.querySelector('#transcript .typed .control').dataset.code") == "U+202E"


# Each mark in the learner's lines: the code it shows, and how wide it is.
MARKS = """
return [...document.querySelectorAll('#transcript .typed .control')].map(
    (mark) => [mark.dataset.code, mark.getBoundingClientRect().width]);
"""


@pytest.mark.parametrize(
    "character",
    ["\u00a0", "\u3000", "\u200b", "\u2060", "\ufeff", "\u00ad", "\u200f", "\u061c", "\u202e", "\u0001",
     "\U000e0001"],
    ids=["no-break space", "ideographic space", "zero-width space", "word joiner", "byte order mark", "soft hyphen",
         "right-to-left mark", "Arabic letter mark", "right-to-left override", "a control", "a tag"],
)
def test_shows_each_character_typed_that_would_not_show(page, character):
    # "otakar" with a character after it that shows as nothing, or as a
    # blank, is judged wrong, and its echo shows why: the character in a
    # box of its own, by its code; the text is what was typed.
    label = page.next_label(0)
    typed = "otakar" + character
    page.type_ahead([typed])
    page.wait(lambda: len(page.labels()) == 2, "the next question")
    assert page.transcript().startswith(prompt(label) + typed + "\n" + wrong(ENTRIES[label]))
    [(code, width)] = page.script(MARKS)
    assert code == f"U+{ord(character):04X}"
    assert width > 0


# The computed style of each line of the transcript that holds what is
# given, as [colour, weight, background].
STYLE_OF = """
const line = [...document.querySelectorAll('#transcript > * > *')].find((l) => l.textContent.startsWith(arguments[0]));
const style = getComputedStyle(line);
return [style.color, style.fontWeight, style.backgroundColor];
"""


def axe_violations(page):
    return page.driver.execute_async_script(
        axe_source() + "; const done = arguments[arguments.length - 1];"
        "axe.run(document, {resultTypes: ['violations']}).then("
        "(results) => done(results.violations.map((v) => v.id + ': ' + v.nodes.map((n) => n.target).join(', '))),"
        "(error) => done(['axe failed: ' + error]));"
    )


@pytest.mark.parametrize("mode", ["light", "dark", "forced colours"])
def test_sets_wrong_answers_apart(page, mode):
    browser = page.browser
    if mode == "forced colours":
        try:
            browser.forced_colors(True)
        except NotImplementedError as missing:
            pytest.skip(str(missing))
    browser.color_scheme(mode == "dark")
    try:
        page.load()
        session = Session(page)
        session.send("nie", False)
        session.send(session.word(), True)
        # The text is what a terminal shows; only the style tells the lines
        # apart.
        verdicts = [page.script(STYLE_OF, text) for text in ("ZLE !", "Spravne !", "Napiste")]
        assert verdicts[0] != verdicts[1] and verdicts[0] != verdicts[2], verdicts
        assert axe_violations(page) == []
        page.screenshot("verdicts-" + mode.replace(" ", "-"))
    finally:
        browser.color_scheme(False)
        if mode == "forced colours":
            browser.forced_colors(False)


# Whether leaving the page now would ask first, as the browser's question
# before a reload or a close asks.
ASKS_BEFORE_LEAVING = """
const event = document.createEvent('BeforeUnloadEvent');
event.initEvent('beforeunload', false, true);
dispatchEvent(event);
return event.defaultPrevented;
"""


def test_asks_before_a_drill_under_way_is_left(page):
    session = Session(page)
    assert not page.script(ASKS_BEFORE_LEAVING), "asks before the first answer"
    session.send("nie", False)
    assert page.script(ASKS_BEFORE_LEAVING), "does not ask during a drill"
    session.stop()
    assert not page.script(ASKS_BEFORE_LEAVING), "asks after the tally"
    page.new_drill.click()
    page.next_label(session.questions())
    assert not page.script(ASKS_BEFORE_LEAVING), "asks before the new drill's first answer"


# Where the table of the two alphabets is on the screen.
TABLE_AT = "const r = document.getElementById('alphabets').getBoundingClientRect(); return [r.top, r.bottom, innerHeight];"


def test_leaves_a_learner_reading_the_tables_there(page):
    # A phone's address bar that hides makes the screen taller while the
    # learner reads the table of the two alphabets.
    browser = page.browser
    browser.viewport(360, 740)
    page.load()
    session = Session(page)
    session.send("nie", False)
    # The page done with the answer's frame, which brings the field into
    # view, before the learner clicks where the section's summary is.
    page.frames()
    summary = page.driver.find_elements(By.CSS_SELECTOR, "summary")[1]
    summary.click()
    # The section opened and laid out, and the page done with what that
    # changed (a scrollbar that came, say), before the learner scrolls.
    page.wait(lambda: page.script("return document.querySelectorAll('details')[1].open"), "the section to open")
    page.frames()
    page.script("document.getElementById('alphabets').scrollIntoView()")
    before = page.settles(lambda: (at := page.script(TABLE_AT)) and -1 <= at[0] < at[2] / 2 and at,
                          "the table where it was scrolled to")
    browser.viewport(360, 796)
    try:
        page.wait(lambda: page.script("return innerHeight") == 796, "the taller screen")
        page.frames()
        # The table is where it was, or, in an engine that does not anchor
        # the scroll to what is on the screen (WebKit), about as far lower
        # as the drill above it grew with the screen; bringing the field
        # back would have put it below the screen.
        top, bottom, height = page.script(TABLE_AT)
        assert -1 <= top <= before[0] + 2 * (796 - 740), (before, top)
    finally:
        browser.viewport(*DESKTOP)

# A heartbeat in the page: the longest gap, in milliseconds, between ticks
# that were due every 10, and how long it has beaten, since it started.
HEARTBEAT = """
window.__gap = 0;
const start = performance.now();
let last = start;
window.__beat = setInterval(() => {
    const now = performance.now();
    window.__gap = Math.max(window.__gap, now - last);
    window.__beaten = now - start;
    last = now;
}, 10);
"""


def test_stays_responsive_during_a_long_paste(page):
    page.next_label(0)
    words = 50_000
    # Pasted, and then sent.
    page.script("document.getElementById('answer').value = arguments[0]", " ".join(["x"] * words + ["end"]))
    page.script(HEARTBEAT + "document.getElementById('answer').form.requestSubmit();")
    page.wait(lambda: page.script("return document.getElementById('transcript').textContent.endsWith(arguments[0])",
                                  tally(0, words)), "the tally")
    gap, beaten = page.script("clearInterval(window.__beat); return [window.__gap, window.__beaten]")
    # A page that takes its turns goes a turn's length and a frame without
    # a beat, however long the paste takes; a page that takes none misses
    # every beat until the tally, and its gap is the paste's whole time. A
    # quarter of that time lies far from both, on a machine of any speed,
    # and only a page whose turns are seconds apart crosses it.
    assert gap < beaten / 4, f"the page froze for {gap:.0f} ms of the paste's {beaten:.0f} ms"


def axe_source():
    return Path(setting("SPELLDRILL_AXE", "axe-core to check the page with")).read_text(encoding="utf-8")


def test_is_accessible(page):
    # axe-core, run in the page in each state that a learner meets, in light
    # and dark, at a desktop's size and a phone's.
    browser = page.browser

    def violations(state):
        found = axe_violations(page)
        assert found == [], f"{state}: {found}"

    for dark in (False, True):
        browser.color_scheme(dark)
        for size in [(1024, 768), (360, 740)]:
            browser.viewport(*size)
            page.load()
            session = Session(page)
            state = f"{'dark' if dark else 'light'}, {size[0]}x{size[1]}"
            violations(f"{state}, first question")
            session.send("nie", False)
            violations(f"{state}, wrong answer")
            session.stop()
            violations(f"{state}, tally")
            page.script("document.querySelectorAll('details').forEach((d) => { d.open = true; })")
            violations(f"{state}, sections open")
    browser.color_scheme(False)
