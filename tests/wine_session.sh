#!/usr/bin/env bash
# Drives a Windows build of the program under wine through the scripted
# session of the end-to-end tests, in a wine prefix of its own that is
# removed afterwards.
#
#     wine_session.sh PROGRAM.exe
set -euo pipefail
program=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
wine=/usr/lib/wine/wine64

prefix=$(mktemp -d)
export WINEPREFIX=$prefix WINEDEBUG=-all
# wineserver lingers for a few seconds after the last program; it is ended
# with the prefix.
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true; rm -rf "$prefix"' EXIT
# Making a prefix takes wine a while, so it is made before the session,
# whose every wait is short.
timeout 240 "$wine" wineboot --init

SPELLDRILL_PROGRAM=$program SPELLDRILL_WRAPPER=$wine SPELLDRILL_EOL=crlf PYTHONDONTWRITEBYTECODE=1 \
    /usr/bin/python3 -m pytest -q -p no:cacheprovider "$here" -k test_answers_each_prompt_as_it_is_asked
