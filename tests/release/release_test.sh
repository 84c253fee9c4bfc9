#!/usr/bin/env bash
# Makes the release of the source folder's commit twice, in two fresh
# clones in different folders and at different times, the second under a
# path with blanks, characters that a shell reads as its own and a letter
# outside ASCII, and checks
# that the two dist/ folders are byte for byte the same. Then checks the
# artifacts as their users meet them: the sums; the Debian packages linted,
# the amd64 one installed, run and removed, the arm64 and armhf ones
# unpacked and their programs driven under qemu; the Windows exe from the
# zip driven under wine; the web page (which its build holds to its size)
# driven in each browser engine; the site zip's files, served and used offline in Chromium;
# and the source tarball, unpacked under a path like the second clone's,
# built and started with the README's run command and then tested there with
# its quick test command.
#
# Installing the package and the README's packages needs root: without it
# the test is skipped (exit status 77).
#
#     release_test.sh SOURCE
set -euo pipefail
source=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
top=$(dirname "$(dirname "$here")")
# shellcheck source=smoke.sh
source "$here/smoke.sh"

if [[ $(id -u) -ne 0 ]]; then
    echo "skipped: installing the package needs root"
    exit 77
fi
if ! git -C "$source" rev-parse --git-dir > /dev/null 2>&1; then
    echo "skipped: $source is not a git checkout, so it has no commit to release"
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A folder of the kind that a learner's or a packager's home may hold: with
# blanks, quotes, parentheses and an ampersand, which a shell reads as its
# own, and a letter outside ASCII.
odd="$work/Moje súbory/a 'b' (c) & d"
first=$work/first/spelldrill
second=$odd/elsewhere/spelldrill
for clone in "$first" "$second"; do
    git clone -q "$source" "$clone"
    "$clone/release.sh"
    # A second later, so that nothing of the build's own time can hide.
    sleep 1
done

echo "== the two releases"
diff -r "$first/dist" "$second/dist"
dist=$first/dist
(cd "$dist" && sha256sum -c SHA256SUMS && cat SHA256SUMS && ls -l)

# Drives a program through the scripted session of the end-to-end tests;
# the settings given say how to run it.
scripted_session() {
    smoke console/test_pipes.py SPELLDRILL_PROGRAM="$1" "${@:2}"
}

echo "== the Debian packages"
tarballs=("$dist"/spelldrill-*.tar.gz)
version=$(basename "${tarballs[0]}" .tar.gz)
version=${version#spelldrill-}
# The revision, the build's (SPELLDRILL_REVISION), says that the packages
# are this project's own, which a distribution's first package of the
# version (-1) replaces.
revision=${SPELLDRILL_REVISION:?the build names no revision of the packages}
deb() {
    printf '%s\n' "$dist/spelldrill_$version-${revision}_$1.deb"
}
description=$(dpkg-deb -f "$(deb amd64)" Description)
for architecture in amd64 arm64 armhf; do
    package=$(deb "$architecture")
    if [[ $(dpkg-deb -f "$package" Version) != "$version-$revision" ||
          $(dpkg-deb -f "$package" Architecture) != "$architecture" ]]; then
        echo "$package is $(dpkg-deb -f "$package" Version Architecture | tr '\n' ' ')" >&2
        exit 1
    fi
    if [[ $(dpkg-deb -f "$package" Description) != "$description" ||
          $(head -n 1 <<< "$description") != *", with texts in Slovak" ||
          $(tr -s ' \n' ' ' <<< "$description") != *"The drill talks in Slovak"* ]]; then
        printf '%s says of itself:\n%s\n' "$package" "$(dpkg-deb -f "$package" Description)" >&2
        exit 1
    fi
    "$here/package_test.sh" "$package"
    dpkg-deb -x "$package" "$work/$architecture"
    # No program carries the compiler's version in a .comment section.
    if readelf -S --wide "$work/$architecture/usr/bin/spelldrill" | grep -q '\.comment'; then
        echo "the $architecture program has a .comment section" >&2
        exit 1
    fi
done
# Under the emulators of the toolchain files, the armhf one on the processor
# of a Raspberry Pi 2, the oldest that runs armhf.
scripted_session "$work/arm64/usr/bin/spelldrill" SPELLDRILL_WRAPPER="${SPELLDRILL_ARM64_EMULATOR:?}"
scripted_session "$work/armhf/usr/bin/spelldrill" SPELLDRILL_WRAPPER="${SPELLDRILL_ARMHF_EMULATOR:?}"

# The ARM packages' dependencies are stated, not found by dpkg-shlibdeps:
# they must name the amd64 package's packages, and each program must need
# no newer version of the C library and of libgcc than its package states,
# nor of the C++ library than the amd64 program needs.
depends=$(dpkg-deb -f "$(deb amd64)" Depends)
newest_versions() {
    readelf -V --wide "$1" | grep -oE '\b(GLIBC|GLIBCXX|CXXABI|GCC)_[0-9.]+' | sort -u | sort -t_ -k1,1 -k2,2V |
        awk -F_ '{ newest[$1] = $2 } END { for (library in newest) print library, newest[library] }'
}
package_names() {
    tr ',' '\n' <<< "$1" | awk '{ print $1 }'
}
stated_version() {
    sed -nE "s/.*\\b$2 \\(>= ([0-9.]+)\\).*/\\1/p" <<< "$1"
}
amd64_newest=$(newest_versions "$work/amd64/usr/bin/spelldrill")
for architecture in arm64 armhf; do
    stated=$(dpkg-deb -f "$(deb "$architecture")" Depends)
    if [[ $(package_names "$stated") != $(package_names "$depends") ]]; then
        echo "the $architecture package depends on '$stated', the amd64 one on '$depends'" >&2
        exit 1
    fi
    while read -r library needed; do
        case $library in
            GLIBC) most=$(stated_version "$stated" libc6) ;;
            GCC) most=$(stated_version "$stated" libgcc-s1) ;;
            *) most=$(awk -v library="$library" '$1 == library { print $2 }' <<< "$amd64_newest") ;;
        esac
        if [[ -z $most || $(printf '%s\n' "$needed" "$most" | sort -V | tail -n 1) != "$most" ]]; then
            echo "the $architecture program needs ${library}_$needed, and at most ${library}_${most:-nothing} is stated or needed on amd64" >&2
            exit 1
        fi
    done < <(newest_versions "$work/$architecture/usr/bin/spelldrill")
    echo "the $architecture package depends on: $stated"
done

echo "== the Windows zip"
zips=("$dist"/spelldrill-*-win64.zip)
unzip -q "${zips[0]}" -d "$work/windows"
ls -l "$work/windows"
if x86_64-w64-mingw32-objdump -h "$work/windows/spelldrill.exe" | grep -q '\.comment'; then
    echo "spelldrill.exe has a .comment section" >&2
    exit 1
fi
# The version resource's texts are UTF-16, as Windows keeps them.
resource=$(strings -e l "$work/windows/spelldrill.exe")
for text in spelldrill "$version" "MIT License"; do
    grep -qF -- "$text" <<< "$resource" || { echo "the version resource lacks '$text'" >&2; exit 1; }
done
# wine runs in a prefix of the test's own, which it makes on the first run,
# before the session, whose every wait is short; wineserver, which lingers
# a few seconds after the last program, is ended with the test.
wine=("$top/cmake/wine-run.sh" "$work/wine")
trap 'WINEPREFIX=$work/wine /usr/lib/wine/wineserver -k 2> /dev/null || true; rm -rf "$work"' EXIT
printf 'end\n' | "${wine[@]}" "$work/windows/spelldrill.exe" > /dev/null
scripted_session "$work/windows/spelldrill.exe" SPELLDRILL_WRAPPER="$(shell_words "${wine[@]}")" SPELLDRILL_TARGET=windows

echo "== the web page"
pages=("$dist"/spelldrill-*.html)
# Its description for search engines, and its table of the two alphabets,
# which is the README's (a unit test holds the README's to the program's).
PYTHONPATH=$tests "${SPELLDRILL_PYTHON:-/usr/bin/python3}" "$here/check_page.py" "${pages[0]}"
smoke web/test_page.py SPELLDRILL_PAGE="${pages[0]}" SPELLDRILL_SCREENSHOTS="$work/screenshots"

echo "== the site"
sites=("$dist"/spelldrill-*-site.zip)
unzip -q "${sites[0]}" -d "$work/site"
# Its files in the order in which they go onto a server, the worker last.
listed=$(unzip -Z1 "${sites[0]}")
if [[ $listed != "$("${SPELLDRILL_PYTHON:-/usr/bin/python3}" "$top/web/make_site.py" --files)" || $listed != *$'\n'sw.js ]]; then
    echo "the site zip holds, in this order: $listed" >&2
    exit 1
fi
# Its page is the released page, byte for byte.
cmp "$work/site/index.html" "${pages[0]}"
smoke web/test_site.py SPELLDRILL_PAGE="${pages[0]}" SPELLDRILL_SITE="$work/site" SPELLDRILL_ENGINES=chromium

echo "== the source tarball"
# Files 0644, and folders and scripts 0755, as a packager expects.
modes=$(tar -tvzf "${tarballs[0]}" | awk '$1 !~ /^(-rw-r--r--|-rwxr-xr-x|drwxr-xr-x)$/')
if [[ -n $modes ]]; then
    printf 'the tarball holds, with other modes:\n%s\n' "$modes" >&2
    exit 1
fi
# Unpacked under the odd path, the README's run command builds the drill
# and starts it; its quick test command then tests it there, in the same
# tree.
tar -xzf "${tarballs[0]}" -C "$odd"
unpacked=$odd/$(basename "${tarballs[0]}" .tar.gz)
readme_command() {
    "$top/.ci/readme-command" "$1" "$unpacked/README.md"
}
command=$(readme_command run)
echo "+ $command"
output=$(cd "$unpacked" && printf 'end\n' | timeout 900 bash -euo pipefail -c "$command" 2>&1)
if ! PYTHONPATH=$tests "${SPELLDRILL_PYTHON:-/usr/bin/python3}" -c \
    'import sys, texts; output = sys.stdin.read(); sys.exit(not any(output.endswith("\n" + s) for s in texts.stopped_at_once()))' \
    <<< "$output"; then
    printf 'the run command wrote:\n%s\n' "$output" >&2
    exit 1
fi
echo "built and ran $(basename "$unpacked") with the README's run command"
command=$(readme_command quick-test)
echo "+ $command"
(cd "$unpacked" && timeout 900 bash -euo pipefail -c "$command" < /dev/null)
echo "tested it there with the README's quick test command"
