# shellcheck shell=bash
# What the release's tests share: the smoke case of a Python suite (the case
# that drives a whole session), run against an artifact.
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
