"""Puts the page together as one file: the template with its style and its
one script inline, the page's script and then the drill's, which carries
its WebAssembly compressed (as zlib data, in base64) and starts the drill
as it ends; the tables of the two alphabets and of the drill's messages;
and a Content-Security-Policy that allows the inline style and script by
their SHA-256 hashes and nothing else. The two scripts are one, so that a
browser does not stop between them to lay out and paint a page that asks
nothing yet.

    assemble.py TEMPLATE STYLE PAGE_SCRIPT DRILL_SCRIPT DRILL_MODULE ALPHABETS TEXTS VERSION MOST OUTPUT

The page must come to at most MOST bytes, or nothing is written: a page
that a phone loads whole, before the drill can ask anything.

DRILL_MODULE is the WebAssembly as a zlib stream, which the page inflates
with the browser's DecompressionStream("deflate"). ALPHABETS and TEXTS are
the drill's own table and texts, as tables.cpp writes them: a letter to a
line, the letter, its Slovak word and its English word, apart by tabs; and
each text that the page's table of the drill's messages shows, by its
name, which the template writes as @TEXT_name@.
"""

import base64
import hashlib
import html
import re
import sys
from pathlib import Path


def digest(text):
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode()).digest()).decode() + "'"


def inline(text, name):
    # Inside a <script> or <style> element, these would end it early or
    # change how the rest of it is read.
    for unsafe in ("</script", "</style", "<!--"):
        if unsafe in text.lower():
            sys.exit(f"assemble.py: {name} holds {unsafe!r} and cannot go inline")
    return text


def table_rows(rows):
    """The table's rows as markup, the English words marked as English."""
    cells = [line.split("\t") for line in Path(rows).read_text(encoding="utf-8").splitlines()]
    if len(cells) != 26 or any(len(row) != 3 for row in cells):
        sys.exit(f"assemble.py: {rows} is not the 26 rows of the two alphabets")
    return "\n".join(
        f'<tr><td>{html.escape(letter)}</td><td>{html.escape(slovak)}</td><td lang="en">{html.escape(english)}</td></tr>'
        for letter, slovak, english in cells
    )


def texts(named):
    """The drill's texts, each by its name, for the markup."""
    found = dict(line.split("\t", 1) for line in Path(named).read_text(encoding="utf-8").splitlines())
    return {f"TEXT_{name}": html.escape(text) for name, text in found.items()}


def main():
    template, style, page_script, drill_script, drill_module, rows, named, version, most, output = sys.argv[1:]
    module = base64.b64encode(Path(drill_module).read_bytes()).decode()
    parts = {
        "STYLE": inline(Path(style).read_text(encoding="utf-8"), style),
        "SCRIPT": inline(Path(page_script).read_text(encoding="utf-8"), page_script)
        + f'\nconst drillModule = "{module}";\n'
        + inline(Path(drill_script).read_text(encoding="utf-8"), drill_script)
        + "\nstartDrill();",
        "ROWS": table_rows(rows),
        "VERSION": version,
        **texts(named),
    }
    # The page fetches nothing: the drill's WebAssembly is in its script.
    # Served as a site, it links the manifest and icons beside it and
    # registers the worker that keeps it offline.
    parts["POLICY"] = "; ".join(
        [
            "default-src 'none'",
            f"script-src {digest(parts['SCRIPT'])} 'wasm-unsafe-eval'",
            f"style-src {digest(parts['STYLE'])}",
            "manifest-src 'self'",
            "worker-src 'self'",
            "img-src 'self'",
            "base-uri 'none'",
            "form-action 'none'",
        ]
    )
    page = re.sub(r"@([A-Za-z_]+)@", lambda m: parts[m.group(1)], Path(template).read_text(encoding="utf-8"))
    size = len(page.encode())
    if size > int(most):
        sys.exit(f"assemble.py: the page would be {size:,} bytes, more than {int(most):,}")
    Path(output).write_text(page, encoding="utf-8", newline="\n")


main()
