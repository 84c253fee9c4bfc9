"""The built program on a pseudo-terminal, as a learner sees it: the
terminal echoes what is typed and shows each end of line as CR LF."""

import pexpect

from program import on_terminal, posix_only
from texts import RIGHT, alphabet, question_pattern, tally, wrong

ENTRIES = alphabet()

pytestmark = posix_only("a pseudo-terminal")


def screen_shows(child, text):
    """The screen shows exactly `text` next, and nothing before it."""
    child.expect_exact(text)
    assert child.before == ""


def next_word(child):
    """The prompt comes next on the screen; gives the word it asks for."""
    child.expect(question_pattern("\r\n"))
    assert child.before == ""
    label = child.match.group(1)
    assert label in ENTRIES
    return ENTRIES[label]


def ends_with_status(child, status):
    child.expect(pexpect.EOF)
    assert child.before == ""
    child.close()
    assert child.exitstatus == status


def test_drills_until_control_d(terminal):
    child = terminal()
    # Nothing has been typed yet: the prompt must already be on the screen.
    first = next_word(child)

    # An empty line only moves the cursor: the drill writes nothing for it,
    # so the typed answer's echo and verdict follow at once.
    child.send("\r")
    child.send(f" {first.capitalize()}\r")
    screen_shows(child, f"\r\n {first.capitalize()}\r\n" + on_terminal(RIGHT))

    second = next_word(child)
    child.send("nie\r")
    screen_shows(child, "nie\r\n" + on_terminal(wrong(second)))

    next_word(child)
    child.sendeof()
    screen_shows(child, on_terminal(tally(1, 1)))
    ends_with_status(child, 0)


def test_stop_word_ends_the_drill(terminal):
    child = terminal()
    next_word(child)
    child.send("end\r")
    screen_shows(child, "end\r\n" + on_terminal(tally(0, 0)))
    ends_with_status(child, 0)
