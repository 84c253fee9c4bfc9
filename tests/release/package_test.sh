#!/usr/bin/env bash
# Lints the Debian package given. When it is built for this machine's
# architecture, also installs it, drives the installed drill through the
# end-to-end tests' scripted session, finds its manual pages, and removes
# the package again. Installing needs root.
#
#     package_test.sh spelldrill_VERSION-REVISION_ARCH.deb
set -euo pipefail
deb=$(realpath "$1")
# shellcheck source=smoke.sh
source "$(dirname "$(realpath "$0")")/smoke.sh"

echo "== $deb"
dpkg-deb -c "$deb"

echo "== lintian"
lintian --fail-on error,warning,info,pedantic --info --pedantic "$deb"

architecture=$(dpkg-deb -f "$deb" Architecture)
if [[ $architecture != "$(dpkg --print-architecture)" ]]; then
    echo "not installed: the package is for $architecture"
    exit 0
fi

if dpkg-query -W -f='${Status}' spelldrill 2>/dev/null | grep -q '^install ok installed$'; then
    echo "spelldrill is already installed here; remove it before this test" >&2
    exit 1
fi
trap 'dpkg -r spelldrill > /dev/null' EXIT
dpkg -i "$deb"
smoke console/test_pipes.py SPELLDRILL_PROGRAM="$(command -v spelldrill)"

# man finds the English page, and the Slovak one for a Slovak reader, and
# shows it with its diacritics.
for language in en sk; do
    expected=/usr/share/man/man1/spelldrill.1.gz
    [[ $language == en ]] || expected=/usr/share/man/$language/man1/spelldrill.1.gz
    page=$(man -L "$language" -w spelldrill)
    if [[ $page != "$expected" ]]; then
        echo "man -L $language -w spelldrill found '$page'" >&2
        exit 1
    fi
done
shown=$(LANG=C.UTF-8 man -L sk spelldrill 2> /dev/null)
for heading in MENO POPIS ABECEDY "NÁVRATOVÁ HODNOTA" PRÍKLADY; do
    grep -q "^$heading\$" <<< "$shown" || { echo "man -L sk spelldrill shows no $heading" >&2; exit 1; }
done
# man-db's whatis and apropos read the Slovak page's name line in Slovak,
# as the tests know it (tests/texts.py).
whatis_line=$(LC_ALL=C.UTF-8 lexgrog /usr/share/man/sk/man1/spelldrill.1.gz)
expected=$(PYTHONPATH=$tests "${SPELLDRILL_PYTHON:-/usr/bin/python3}" -c 'import texts; print(texts.WHATIS["spelldrill.sk.1"])')
if [[ $whatis_line != *"\"$expected\"" ]]; then
    echo "lexgrog reads the Slovak page as: $whatis_line" >&2
    exit 1
fi
echo "installed, drove $(command -v spelldrill), and found the manual at /usr/share/man/man1 and in Slovak"
