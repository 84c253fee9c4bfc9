"""The texts the drill writes, and the answer word for each question, as
the end-to-end tests, the page's tests and the page's benchmark know them."""

import re
from pathlib import Path

QUESTION = "Napiste slovo hlasky pre pismeno:\n"
RIGHT = "Spravne !\n\n\n"


def prompt(label):
    return f"{QUESTION}{label}\n"


def wrong(expected):
    return f"ZLE !, zodpovedajuca znacka je: {expected}\n\n\n"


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
