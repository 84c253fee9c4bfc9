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


# The name line of each manual page, in its language, as whatis shows it.
WHATIS = {
    "spelldrill.1": "spelldrill - drill the Slovak and English spelling alphabets, with texts in Slovak",
    "spelldrill.sk.1": "spelldrill - cvičenie slovenskej a anglickej hláskovacej abecedy s textami v slovenčine",
}


def tally(right, wrong_count):
    return f"Vysledy:\nOK  {right}\nZLE {wrong_count}\n"


def stopped_at_once():
    """What the drill writes when its first answer is the stop word, or
    when there is none: one question, of any entry, and the tally of no
    answers."""
    return [prompt(label) + tally(0, 0) for label in alphabet()]


def label(letter, slovak):
    """The label that the drill asks a letter by, in the Slovak alphabet or
    in the English one: "a SK", "k slovensky" or "k anglicky"."""
    if not slovak:
        return f"{letter} anglicky"
    return "a SK" if letter == "a" else f"{letter} slovensky"


def rows():
    """The table of the two alphabets in the README, as (letter, Slovak
    word, English word) for a to z (a unit test holds that table to the
    program's)."""
    readme = Path(__file__).resolve().parent.parent / "README.md"
    found = re.findall(r"^\| ([a-z]) \| ([a-z-]+) \| ([a-z-]+) \|$", readme.read_text(encoding="utf-8"), re.M)
    assert [letter for letter, _, _ in found] == [chr(c) for c in range(ord("a"), ord("z") + 1)], \
        "the README's alphabet table is not whole"
    return found


def alphabet():
    """The answer word for each prompt label."""
    words = {}
    for letter, slovak, english in rows():
        words[label(letter, True)] = slovak
        words[label(letter, False)] = english
    return words
