"""Checks what the released page says of itself to search engines and what
its table of the two alphabets holds: the README's table, which a unit test
holds to the program's.

    check_page.py PAGE
"""

import sys
from html.parser import HTMLParser
from pathlib import Path

import texts


class Page(HTMLParser):
    """The page's description, and the rows of the alphabets' table."""

    def __init__(self):
        super().__init__()
        self.description = None
        self.rows = []
        self.in_table = False
        self.cell = None

    def handle_starttag(self, tag, attributes):
        attributes = dict(attributes)
        if tag == "meta" and attributes.get("name") == "description":
            self.description = attributes.get("content")
        elif tag == "table":
            self.in_table = attributes.get("id") == "alphabets"
        elif self.in_table and tag == "tr":
            self.rows.append([])
        elif self.in_table and tag == "td":
            self.cell = ""

    def handle_endtag(self, tag):
        if tag == "table":
            self.in_table = False
        elif tag == "td" and self.cell is not None:
            self.rows[-1].append(self.cell)
            self.cell = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data


def main():
    page = Page()
    page.feed(Path(sys.argv[1]).read_text(encoding="utf-8"))
    if not page.description or "abeced" not in page.description:
        sys.exit(f"check_page.py: the page's description is {page.description!r}")
    rows = [tuple(row) for row in page.rows if row]
    if rows != [tuple(row) for row in texts.rows()]:
        sys.exit(f"check_page.py: the page's table of the alphabets holds {rows}")
    print(f"the page says of itself: {page.description!r}; its table holds the {len(rows)} letters")


main()
