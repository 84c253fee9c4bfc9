"""Writes the C++ library's locale.cpp, as the toolchain has it, with a
classic locale that holds only the facets named: the drill's streams use
those alone, and the rest (money, time, messages, collation, conversions,
the reading of numbers, and all of them again for wchar_t) are most of
what the page would otherwise carry. Everything else in the file is left
as it is. A facet that the drill comes to use and that is left out here is
not in the page's classic locale: the drill's first use of it stops the
drill, which the page reports, and its tests fail.

    classic_locale.py SOURCE OUTPUT FACET...

It stops with a message, and writes nothing, when the file's classic
locale is not the one it knows: no constructor that installs the facets,
or not each facet named installed there once.
"""

import re
import sys
from pathlib import Path

# The constructor of the classic locale's implementation, and each facet
# that it installs, one to a line.
CONSTRUCTOR = re.compile(r"^locale::__imp::__imp\(size_t refs\)\n(.*?)^}\n", re.M | re.S)
INSTALL = re.compile(r"^\s*install\(&make<(?:_VSTD::)?(.+?) ?>\(.*\)\);\n", re.M)
# A locale asked for a facet that it lacks throws bad_cast, which a stream
# catches and takes for a failed read or write: here it stops the drill as
# soon as the facet is asked for, which the page reports on the console
# (a message of its own would bring the C library's streams into the
# page).
MISSING = """locale::__imp::use_facet(long id) const
{
    if (!has_facet(id))
        __throw_bad_cast();"""
STOP = """locale::__imp::use_facet(long id) const
{
    if (!has_facet(id)) {
        // A facet that the page's build left out: see classic_locale.py.
        abort();
    }"""


def main():
    source, output, *facets = sys.argv[1:]
    text = Path(source).read_text(encoding="utf-8")
    constructor = CONSTRUCTOR.search(text)
    if constructor is None:
        sys.exit(f"classic_locale.py: {source} has no constructor of the classic locale that it knows")
    body = constructor.group(1)
    installed = [re.sub(r"\s+", "", match.group(1)) for match in INSTALL.finditer(body)]
    missing = [facet for facet in facets if installed.count(facet) != 1]
    if missing:
        sys.exit(f"classic_locale.py: {source}'s classic locale does not install {', '.join(missing)} once "
                 f"(it installs {', '.join(installed)})")
    kept = INSTALL.sub(lambda match: match.group(0) if re.sub(r"\s+", "", match.group(1)) in facets else "", body)
    left = [re.sub(r"\s+", "", match.group(1)) for match in INSTALL.finditer(kept)]
    if sorted(left) != sorted(facets):
        sys.exit(f"classic_locale.py: the classic locale would hold {', '.join(left)}, not {', '.join(facets)}")
    made = text[:constructor.start(1)] + kept + text[constructor.end(1):]
    if made.count(MISSING) != 1:
        sys.exit(f"classic_locale.py: {source} asks for a missing facet otherwise than it knows")
    header = (f"// Made from {Path(source).name} by classic_locale.py when the page is built: the classic\n"
              f"// locale holds {', '.join(facets)} alone, and a facet asked for that it lacks stops the drill.\n")
    Path(output).write_text(header + made.replace(MISSING, STOP), encoding="utf-8", newline="\n")


main()
