"""The page as a blind learner hears it: Orca, Debian's screen reader, with
its default settings, over the page in Firefox and in Chromium, each in a
window on a desktop of its own (browsers/orca.py), the learner typing at a
person's pace. What Orca sent to speech, and how far each utterance got
before the next cut it off, is read back from speech-dispatcher; what was
said is left beside the screenshots, for a person to read.

SPELLDRILL_ENGINES names the engines (those of "chromium firefox" that it
names)."""

import os
import re
from datetime import datetime

import browsers
import pytest
from browsers import orca
from pages import Tab, page_file, screenshots
from settings import PATIENCE
from texts import RIGHT, WRONG, alphabet, tally

ENTRIES = alphabet()
ENGINES = [engine for engine in os.environ.get("SPELLDRILL_ENGINES", "chromium firefox").split()
           if engine in ("chromium", "firefox")]
# The class of each engine's window.
WINDOWS = {"chromium": "chromium", "firefox": "firefox"}


# A live region of the test's own beside the page's, whose text Orca says
# after all that the page made it say before: what the test waits for to
# know that Orca has said all of that, with no pause of any length. It is
# made empty with the page, as a live region must be to be heard.
MARKER_REGION = """
const marker = document.body.appendChild(document.createElement('div'));
marker.id = 'heard-marker';
marker.setAttribute('aria-live', 'polite');
"""
MARKER = """
document.getElementById('heard-marker').replaceChildren(
    Object.assign(document.createElement('p'), {textContent: arguments[0]}));
"""


class Listener:
    """A learner at the page with Orca: types on the keyboard, and hears."""

    def __init__(self, desktop, browser):
        self.desktop = desktop
        self.tab = Tab(browser, browsers.page_url(page_file()))
        self.window = WINDOWS[browser.name]
        self.since = 0
        self.markers = 0
        # From Enter to the verdict begun and to the next letter begun, in
        # seconds, for each turn typed when Orca was quiet.
        self.delays = []

    def open(self):
        """Opens the page, gives it the keyboard, and gives what Orca said of
        a page that opens: among it, the first question, once."""
        self.since = len(self.desktop.utterances())
        self.tab.load()
        self.tab.script(MARKER_REGION)
        label = self.tab.next_label(0)
        self.desktop.activate(self.window)
        self.tab.frames()
        heard = self.heard(letter_line(label))
        the_one(heard, letter_line(label), "the first question")
        assert find(heard, "Napiste slovo hlasky pre pismeno:"), "the first question's own line was not said"
        return heard

    def enter(self, text=""):
        """Types text and Enter, and gives when Enter was pressed."""
        if text:
            self.desktop.type(text)
        pressed = now()
        self.desktop.key("Return")
        return pressed

    def heard(self, awaited):
        """What Orca said since the last call, once it has said `awaited`
        (a text or a pattern) and all that the page made it say until then,
        each utterance to its end or cut off; Orca's echo of each key typed
        is left out."""
        self.tab.wait(lambda: find(self.said_since(self.since), awaited), f"Orca to say {awaited!r}")
        self.markers += 1
        marker = f"marker {self.markers}"
        self.tab.script(MARKER, marker)
        said = self.tab.wait(lambda: (now := self.desktop.utterances()) and any(
            u.text == marker and (u.ended or u.cancelled) for u in now[self.since:]) and now, f"Orca to say {marker}")
        end = next(i for i in range(self.since, len(said)) if said[i].text == marker)
        new, self.since = said[self.since:end], end + 1
        return [utterance for utterance in new if not is_key_echo(utterance)]

    def said_since(self, count):
        """What Orca has sent to speech after its first `count` utterances,
        whether or not it is done."""
        return [utterance for utterance in self.desktop.utterances()[count:] if not is_key_echo(utterance)]


def is_key_echo(utterance):
    # Orca says each key as it is typed: a character, or a key's name.
    return re.fullmatch(r"\S+ ", utterance.text) is not None


def now():
    """The time of day in seconds, as speech-dispatcher's log gives it."""
    moment = datetime.now()
    return moment.hour * 3600 + moment.minute * 60 + moment.second + moment.microsecond / 1e6


@pytest.fixture(scope="module", params=ENGINES)
def listener(request, tmp_path_factory):
    reason = orca.missing()
    if reason:
        pytest.skip(reason)
    folder = tmp_path_factory.mktemp(f"orca-{request.param}")
    with orca.desktop(PATIENCE, folder) as desktop:
        with browsers.start(request.param, PATIENCE, desktop=desktop) as browser:
            browser.driver.set_window_rect(x=0, y=0, width=1024, height=768)
            listening = Listener(desktop, browser)
            yield listening
            # What was said, for a person to read.
            with open(screenshots() / f"heard-{browser.name}.txt", "w", encoding="utf-8") as record:
                for utterance in desktop.utterances():
                    fate = "whole" if utterance.ended else "cut off" if utterance.cancelled else "not spoken"
                    record.write(f"{utterance.queued[1]:.2f} {fate:10} {utterance.text!r}\n")
                for verdict_after, letter_after in listening.delays:
                    record.write(f"Enter to the verdict {verdict_after:.2f} s, to the next letter {letter_after:.2f} s\n")


def letter_line(label):
    """Where the question's letter line is said: its letter set apart, so
    that it is read as a letter ("k, anglicky")."""
    letter, rest = label.split(" ", 1)
    return re.compile(rf"(?<!\w){re.escape(letter)},? {re.escape(rest)}(?!\w)")


def verdict(label, right):
    return (RIGHT if right else WRONG + ENTRIES[label]).strip()


def find(utterances, text):
    """Each utterance that holds `text` (a string or a pattern), with where
    in it."""
    found = []
    for utterance in utterances:
        match = text.search(utterance.text) if isinstance(text, re.Pattern) else None
        at = match.start() if match else utterance.text.find(text) if isinstance(text, str) else -1
        if at >= 0:
            found.append((utterance, at, at + (len(match.group()) if match else len(text))))
    return found


def the_one(utterances, text, what):
    found = find(utterances, text)
    assert len(found) == 1, f"{what} said {len(found)} times: {[u.text for u in utterances]}"
    return found[0]


def test_says_each_verdict_whole_before_the_next_letter(listener):
    listener.open()
    label = listener.tab.labels()[-1]
    # Right and wrong answers, and a long wrong one, each typed once Orca
    # has said the question; then answers typed as soon as the next letter
    # is heard.
    for turn, answer in enumerate([True, False, "x" * 40, True, False, False]):
        right = answer is True
        typed = ENTRIES[label] if right else "nie" if answer is False else answer
        asked = len(listener.tab.labels())
        pressed = listener.enter(typed)
        label_next = listener.tab.next_label(asked)
        heard = listener.heard(letter_line(label_next))
        said, start, end = the_one(heard, verdict(label, right), f"turn {turn + 1}'s verdict")
        assert said.heard_to(end) is not None, f"the verdict was cut off: {said.text!r}"
        line, line_start, _ = the_one(heard, letter_line(label_next), f"turn {turn + 1}'s next letter")
        assert said.reached_at(start) <= line.reached_at(line_start), "the next letter came before the verdict"
        listener.delays.append((said.begun[1] - pressed, line.reached_at(line_start)[1] - pressed))
        # The learner's own line is not read back.
        assert not find(heard, re.compile(rf"(?<!\w){re.escape(typed)}(?!\w)")), f"{typed!r} read back"
        label = label_next

    for turn in range(3):
        right = turn != 1
        typed = ENTRIES[label] if right else "nie"
        count = len(listener.desktop.utterances())
        asked = len(listener.tab.labels())
        listener.enter(typed)
        label_next = listener.tab.next_label(asked)
        pattern = letter_line(label_next)
        # The learner types the next answer as soon as the word of the next
        # letter is begun.
        line, line_start, _ = listener.tab.wait(
            lambda: next(((u, s, e) for u, s, e in find(listener.said_since(count), pattern) if u.reached_at(s)), None),
            "the next letter to be said")
        heard_at = line.reached_at(line_start)
        said, _, end = the_one(listener.said_since(count), verdict(label, right), f"eager turn {turn + 1}'s verdict")
        spoken = said.heard_to(end)
        assert spoken is not None and spoken <= heard_at, "a learner who typed at the letter missed the verdict"
        label = label_next
    listener.heard(letter_line(label))


TALLY = re.compile(r"Vysledy:?\.? OK +0\.? ZLE +1\.? Nové cvičenie")


def test_says_the_tally_once_then_the_control(listener):
    listener.open()
    asked = len(listener.tab.labels())
    listener.enter("nie")
    listener.heard(letter_line(listener.tab.next_label(asked)))
    listener.enter("end")
    heard = listener.heard(TALLY)
    said, _, end = the_one(heard, TALLY, "the tally")
    assert said.heard_to(end) is not None, f"the tally was cut off: {said.text!r}"
    after = heard[heard.index(said) + 1:]
    assert not [u.text for u in after if re.search(r"Slovo|Napiste|slovensky|anglicky|SK\b", u.text)], \
        "after the tally, the field was announced again"
    assert "Vysledy" not in " ".join(u.text for u in heard if u is not said), "the tally said twice"
    assert not listener.tab.field.is_enabled()
    assert listener.tab.transcript().endswith(tally(0, 1))


def test_takes_typing_after_a_new_drill(listener):
    listener.open()
    listener.enter("end")
    listener.heard(re.compile("Nové cvičenie"))
    before = listener.tab.transcript()
    # Enter on the control for a new drill, which has the focus.
    listener.enter()
    label = listener.tab.next_label(1)
    heard = listener.heard(letter_line(label))
    assert find(heard, "Slovo"), f"the field was not announced: {[u.text for u in heard]}"
    assert find(heard, "Focus mode"), "Orca did not turn to typing"
    the_one(heard, letter_line(label), "the new drill's first letter")
    listener.enter("nie")
    listener.tab.wait(lambda: (WRONG + ENTRIES[label]) in listener.tab.transcript()[len(before):], "the word judged")
    assert listener.tab.transcript()[len(before):].startswith(f"Napiste slovo hlasky pre pismeno:\n{label}\nnie\n")
    listener.heard(letter_line(listener.tab.labels()[-1]))


def test_says_both_verdicts_of_two_words_in_order(listener):
    listener.open()
    first = listener.tab.labels()[-1]
    listener.enter("nie " + ENTRIES[first])
    listener.tab.next_label(2)
    labels = listener.tab.labels()
    heard = listener.heard(letter_line(labels[-1]))
    second = labels[-2]
    said_wrong, wrong_start, wrong_end = the_one(heard, verdict(first, False), "the first word's verdict")
    said_right, right_start, right_end = the_one(heard, verdict(second, ENTRIES[second] == ENTRIES[first]),
                                                 "the second word's verdict")
    for said, end in [(said_wrong, wrong_end), (said_right, right_end)]:
        assert said.heard_to(end) is not None, f"a verdict was cut off: {said.text!r}"
    assert said_wrong.reached_at(wrong_start) <= said_right.reached_at(right_start), "the verdicts came out of order"
    the_one(heard, letter_line(labels[-1]), "the last letter")
