"""The benchmarks' plain C version of the drill against the program: for
the same answers and the same questions, the same bytes, as the benchmark
claims. Both seed the C library's generator with the time in seconds, so
two runs started within one second ask the same questions; a pair that
straddles the turn of a second is run again.

SPELLDRILL_BASELINE names the C version."""

import subprocess

import pytest
from program import command
from settings import PATIENCE, setting
from texts import LABEL, alphabet

ENTRIES = alphabet()


# Enough wrong answers that every one of the 52 entries is asked, and its
# word shown, in every run: one stays unasked with a chance of about 1e-15.
EVERY_ENTRY = b"nie\n" * 2000 + b"end\n"


@pytest.mark.parametrize(
    "answers",
    [b"kilo\nKAROL\nnie\nx-ray\n  svatopluk adam\n\nzulu End end\n", b"adam bravo\nnie", EVERY_ENTRY],
    ids=["to the stop word", "to the end of the input", "every entry"],
)
def test_writes_the_programs_bytes(answers):
    programs = [command(), [setting("SPELLDRILL_BASELINE", "C version of the drill")]]
    for _ in range(5):
        runs = [subprocess.run(program, input=answers, capture_output=True, timeout=PATIENCE) for program in programs]
        if runs[0].stdout == runs[1].stdout:
            break
    assert runs[1].stdout == runs[0].stdout
    assert [run.returncode for run in runs] == [0, 0]
    assert [run.stderr for run in runs] == [b"", b""]
    if answers is EVERY_ENTRY:
        # Each entry's question and its word, from both: a word of the C
        # version's own table that is not the program's shows.
        asked = set(LABEL.findall(runs[0].stdout.decode()))
        assert asked == set(ENTRIES), f"not asked: {set(ENTRIES) - asked}"
