#!/usr/bin/env bash
# Makes the release of the source folder's commit twice, in two fresh
# clones in different folders and at different times, and checks that the
# two dist/ folders are byte for byte the same. Then checks the artifacts
# as their users meet them: the sums; both Debian packages linted, the
# amd64 one installed, run and removed, the arm64 one unpacked and its
# program driven under qemu; the Windows exe from the zip driven under wine;
# the web page, at most 128 KiB, driven in each browser engine; the site zip's files, served
# and used offline in Chromium; and the source tarball built and started
# with the README's run command.
#
# Installing the package and the run command's packages needs root: without
# it the test is skipped (exit status 77).
#
#     release_test.sh SOURCE
set -euo pipefail
source=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
tests=$(dirname "$here")
top=$(dirname "$tests")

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
first=$work/first/spelldrill
second=$work/elsewhere/deeper/spelldrill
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

# Runs the smoke cases of a suite (the one that drives a whole session),
# with the settings given as NAME=VALUE.
smoke() {
    env "${@:2}" PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -m pytest "$tests/$1" -m smoke
}
# Drives a program through the scripted session of the end-to-end tests;
# the settings given say how to run it.
scripted_session() {
    smoke console/test_pipes.py SPELLDRILL_PROGRAM="$1" "${@:2}"
}

echo "== the Debian packages"
tarballs=("$dist"/spelldrill-*.tar.gz)
version=$(basename "${tarballs[0]}" .tar.gz)
version=${version#spelldrill-}
# The revision says that the packages are this project's own, which a
# distribution's first package of the version (-1) replaces.
amd64=("$dist/spelldrill_$version-0upstream1_amd64.deb")
arm64=("$dist/spelldrill_$version-0upstream1_arm64.deb")
description=$(dpkg-deb -f "${amd64[0]}" Description)
for deb in "${amd64[0]}" "${arm64[0]}"; do
    if [[ $(dpkg-deb -f "$deb" Version) != "$version-0upstream1" ]]; then
        echo "$deb is version $(dpkg-deb -f "$deb" Version)" >&2
        exit 1
    fi
    if [[ $(dpkg-deb -f "$deb" Description) != "$description" ||
          $(head -n 1 <<< "$description") != *", with texts in Slovak" || $description != *"talks in"$'\n'" Slovak"* ]]; then
        printf '%s says of itself:\n%s\n' "$deb" "$(dpkg-deb -f "$deb" Description)" >&2
        exit 1
    fi
done
"$here/package_test.sh" "${amd64[0]}"
"$here/package_test.sh" "${arm64[0]}"
dpkg-deb -x "${arm64[0]}" "$work/arm64"
scripted_session "$work/arm64/usr/bin/spelldrill" SPELLDRILL_WRAPPER="/usr/bin/qemu-aarch64 -L /usr/aarch64-linux-gnu"

# The arm64 package's dependencies are stated, not found by dpkg-shlibdeps:
# they must be the amd64 package's, and the arm64 program must need no
# newer version of any library than the amd64 program does.
depends=$(dpkg-deb -f "${amd64[0]}" Depends)
if [[ $(dpkg-deb -f "${arm64[0]}" Depends) != "$depends" ]]; then
    echo "the arm64 package depends on '$(dpkg-deb -f "${arm64[0]}" Depends)', the amd64 one on '$depends'" >&2
    exit 1
fi
newest_versions() {
    readelf -V --wide "$1" | grep -oE '\b(GLIBC|GLIBCXX|CXXABI|GCC)_[0-9.]+' | sort -u | sort -t_ -k1,1 -k2,2V |
        awk -F_ '{ newest[$1] = $2 } END { for (library in newest) print library, newest[library] }'
}
dpkg-deb -x "${amd64[0]}" "$work/amd64"
# Neither program carries the compiler's version in a .comment section.
for program in "$work/amd64/usr/bin/spelldrill" "$work/arm64/usr/bin/spelldrill"; do
    if readelf -S --wide "$program" | grep -q '\.comment'; then
        echo "$program has a .comment section" >&2
        exit 1
    fi
done
amd64_newest=$(newest_versions "$work/amd64/usr/bin/spelldrill")
while read -r library version; do
    amd64_version=$(awk -v library="$library" '$1 == library { print $2 }' <<< "$amd64_newest")
    if [[ -z $amd64_version || $(printf '%s\n' "$version" "$amd64_version" | sort -V | tail -n 1) != "$amd64_version" ]]; then
        echo "the arm64 program needs ${library}_$version, the amd64 one ${library}_${amd64_version:-nothing}" >&2
        exit 1
    fi
done < <(newest_versions "$work/arm64/usr/bin/spelldrill")
echo "both packages depend on: $depends"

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
scripted_session "$work/windows/spelldrill.exe" SPELLDRILL_WRAPPER="${wine[*]}" SPELLDRILL_TARGET=windows

echo "== the web page"
pages=("$dist"/spelldrill-*.html)
# A page that a teacher mails and a phone keeps: at most 128 KiB.
size=$(stat -c %s "${pages[0]}")
if ((size > 131072)); then
    echo "the page is $size bytes, more than 131,072" >&2
    exit 1
fi
smoke web/test_page.py SPELLDRILL_PAGE="${pages[0]}" SPELLDRILL_SCREENSHOTS="$work/screenshots"

echo "== the site"
sites=("$dist"/spelldrill-*-site.zip)
unzip -q "${sites[0]}" -d "$work/site"
listed=$(unzip -Z1 "${sites[0]}" | tr '\n' ' ')
if [[ $listed != "index.html manifest.webmanifest sw.js icon.svg icon-192.png icon-512.png icon-maskable-512.png " ]]; then
    echo "the site zip holds: $listed" >&2
    exit 1
fi
# Its page is the released page, byte for byte.
cmp "$work/site/index.html" "${pages[0]}"
smoke web/test_site.py SPELLDRILL_PAGE="${pages[0]}" SPELLDRILL_SITE="$work/site" SPELLDRILL_ENGINES=chromium

echo "== the source tarball"
tar -xzf "${tarballs[0]}" -C "$work"
unpacked=$(basename "${tarballs[0]}" .tar.gz)
command=$("$top/.ci/readme-command" run "$work/$unpacked/README.md")
echo "+ $command"
output=$(cd "$work/$unpacked" && printf 'end\n' | timeout 900 bash -euo pipefail -c "$command" 2>&1)
pattern=$'\nNapiste slovo hlasky pre pismeno:\n[a-z] (SK|slovensky|anglicky)\nVysledy:\nOK  0\nZLE 0$'
if [[ ! $output =~ $pattern ]]; then
    printf 'the run command wrote:\n%s\n' "$output" >&2
    exit 1
fi
echo "built and ran $unpacked with the README's run command"
