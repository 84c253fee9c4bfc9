"""The suites' readings of the drill's text, for every entry of the two
alphabets: a reading that works for 51 questions and not the 52nd (a label
with a blank, a word with a hyphen) fails here rather than in one run of a
suite in 52."""

import re

import pytest
from program import on_terminal, prompt_pattern, shown
from texts import EXPECTED, LABEL, RIGHT, alphabet, prompt, question_pattern, tally, wrong

ENTRIES = alphabet()


@pytest.mark.parametrize("label, word", ENTRIES.items(), ids=list(ENTRIES))
def test_reads_every_entry_back(label, word):
    # The entry asked twice, answered right and then wrong, and the tally:
    # as the program writes it, and as the page shows it with the learner's
    # lines echoed (the answer word among them).
    written = prompt(label) + RIGHT + prompt(label) + wrong(word) + tally(1, 1)
    echoed = prompt(label) + word + "\n" + RIGHT + prompt(label) + "nie\n" + wrong(word) + "end\n" + tally(1, 1)
    for text in (written, echoed):
        assert LABEL.findall(text) == [label, label]
        assert EXPECTED.findall(text) == [word]
    # On a terminal, or from the program built for Windows, each line ends
    # in CR LF.
    assert re.findall(question_pattern("\r\n"), on_terminal(written)) == [label, label]
    assert re.findall(prompt_pattern(), shown(written).encode()) == [label.encode()] * 2
