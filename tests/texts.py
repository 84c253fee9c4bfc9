"""The texts the drill writes, and the answer word for each question, as
the end-to-end tests, the page's tests and the page's benchmark know them."""

import re
from pathlib import Path

QUESTION = "Napiste slovo hlasky pre pismeno:\n"
RIGHT = "Spravne !\n\n\n"
WRONG = "ZLE !, zodpovedajuca znacka je: "


def prompt(label):
    return f"{QUESTION}{label}\n"


def wrong(expected):
    return f"{WRONG}{expected}\n\n\n"


# A label or a word runs to the end of its line, whatever it holds: a label
# holds a blank ("k slovensky", "a SK") and a word may hold a hyphen
# ("x-ray"), so none is read as word characters.
def question_pattern(line_end="\n"):
    """A regular expression for one question, with lines that end in
    `line_end`; its group is the label."""
    end = re.escape(line_end)
    return re.escape(QUESTION.replace("\n", line_end)) + f"([^{end}]*){end}"


LABEL = re.compile(question_pattern())
# The expected word in a verdict on a wrong answer.
EXPECTED = re.compile(re.escape(WRONG) + r"([^\n]*)\n")


def tally(right, wrong_count):
    return f"Vysledy:\nOK  {right}\nZLE {wrong_count}\n"


def alphabet():
    """The answer word for each prompt label, from the README's table of the
    two alphabets (a unit test holds that table to the program's)."""
    readme = Path(__file__).resolve().parent.parent / "README.md"
    words = {}
    for row in re.finditer(r"^\| ([a-z]) \| ([a-z-]+) \| ([a-z-]+) \|$", readme.read_text(), re.M):
        letter, slovak, english = row.groups()
        words["a SK" if letter == "a" else f"{letter} slovensky"] = slovak
        words[f"{letter} anglicky"] = english
    assert len(words) == 52, "the README's alphabet table is not whole"
    return words
