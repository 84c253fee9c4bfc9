# shellcheck shell=bash
# What the release's tests share: the smoke case of a Python suite (the case
# that drives a whole session), run against an artifact, and the words of a
# wrapper to run it under, quoted.
#
#     smoke SUITE NAME=VALUE...
#
# runs the smoke case of the suite under tests/ named, with the settings
# given, under the suites' Python and their settings (SPELLDRILL_PYTHON and
# the rest, from CTest), or /usr/bin/python3 where none is given.
tests=$(dirname "$(dirname "$(realpath "${BASH_SOURCE[0]}")")")
smoke() {
    env "${@:2}" "${SPELLDRILL_PYTHON:-/usr/bin/python3}" -m pytest "$tests/$1" -m smoke
}

# The words given, each in single quotes, as a shell and the tests read a
# wrapper's words back: a path with blanks or quotes in it stays one word.
shell_words() {
    local word quoted=()
    for word in "$@"; do
        quoted+=("'${word//\'/\'\\\'\'}'")
    done
    printf '%s\n' "${quoted[*]}"
}
