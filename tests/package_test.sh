#!/usr/bin/env bash
# Builds the Debian package in the build folder given, lints it, installs it
# on this machine, runs the installed drill once, finds its manual page, and
# removes the package again. Installing needs root: without it the test is
# skipped (exit status 77).
set -euo pipefail
build=$1

if [[ $(id -u) -ne 0 ]]; then
    echo "skipped: installing the package needs root"
    exit 77
fi
if dpkg-query -W -f='${Status}' spelldrill 2>/dev/null | grep -q '^install ok installed$'; then
    echo "spelldrill is already installed here; remove it before this test" >&2
    exit 1
fi

cd "$build"
rm -f spelldrill_*.deb
cpack -G DEB
debs=(spelldrill_*_*.deb)
deb=${debs[0]}
echo "== $deb"
dpkg-deb -c "$deb"

echo "== lintian"
lintian --fail-on error --info "$deb"

trap 'dpkg -r spelldrill > /dev/null' EXIT
dpkg -i "$deb"

output=$(printf 'end\n' | timeout 10 spelldrill)
pattern=$'^Napiste slovo hlasky pre pismeno:\n[a-z] (SK|slovensky|anglicky)\nVysledy:\nOK  0\nZLE 0$'
if [[ ! $output =~ $pattern ]]; then
    printf 'the installed spelldrill wrote:\n%s\n' "$output" >&2
    exit 1
fi

page=$(man -w spelldrill)
if [[ $page != /usr/share/man/man1/spelldrill.1.gz ]]; then
    echo "man -w spelldrill found '$page'" >&2
    exit 1
fi
echo "installed, ran and found the manual at $page"
