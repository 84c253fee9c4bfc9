"""The manual pages as man shows them and man-db indexes them: at every
width from 50 to 100 columns, groff warns of nothing and breaks no word at
a hyphen of its own making (its hyphenation patterns are English ones);
and lexgrog, which man-db's whatis and apropos read the pages with, finds
each page's name line. SPELLDRILL_MANUALS names the folder of the built
pages."""

import os
import shutil
import subprocess
from pathlib import Path

import pytest
from settings import setting
from texts import WHATIS

WIDTHS = range(50, 101)
PAGES = WHATIS


def built(name):
    return Path(setting("SPELLDRILL_MANUALS", "folder of manual pages")) / name


def rendered(page, width):
    """The page as man shows it `width` columns wide, as plain text."""
    shown = subprocess.run(
        ["groff", "-k", "-man", "-t", "-Tutf8", "-ww", "-P-cbou", f"-rLL={width}n", str(page)],
        capture_output=True, check=True, env=dict(os.environ, LC_ALL="C.UTF-8"),
    )
    assert shown.stderr == b"", f"groff warns at {width} columns: {shown.stderr.decode(errors='replace')}"
    return shown.stdout.decode()


def needs(tool, package):
    return pytest.mark.skipif(shutil.which(tool) is None, reason=f"{tool} is not installed ({package} has it)")


@needs("groff", "groff-base")
@pytest.mark.parametrize("name", PAGES)
def test_breaks_no_word_at_a_hyphen_of_its_own(name):
    page = built(name)
    source = page.read_text(encoding="utf-8")
    for width in WIDTHS:
        lines = rendered(page, width).splitlines()
        for line, following in zip(lines, lines[1:]):
            if line.endswith("\u2010") and following.split():
                # A break at a hyphen that the text has is no hyphenation.
                word = line.rstrip("\u2010").split()[-1]
                rest = following.split()[0]
                assert f"{word}-{rest}" in source or f"{word}\\-{rest}" in source, \
                    f"at {width} columns, groff breaks {word}\u2010{rest}"


@needs("lexgrog", "man-db")
@pytest.mark.parametrize("name, line", PAGES.items())
def test_has_the_name_line_that_whatis_shows(name, line):
    found = subprocess.run(["lexgrog", str(built(name))], capture_output=True, text=True,
                           env=dict(os.environ, LC_ALL="C.UTF-8"))
    assert found.stdout == f'{built(name)}: "{line}"\n', found.stdout + found.stderr
