#!/usr/bin/env bash
# Makes the release of the source folder's commit twice, in two fresh
# clones in different folders and at different times, and checks that the
# two dist/ folders are byte for byte the same. Then checks the artifacts
# as their users meet them: the sums, the Debian package installed, run and
# removed, the Windows exe from the zip driven under wine, and the source
# tarball built and started with the README's run command.
#
# Installing the package and the run command's packages needs root: without
# it the test is skipped (exit status 77).
#
#     release_test.sh SOURCE
set -euo pipefail
source=$(realpath "$1")
here=$(dirname "$(realpath "$0")")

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

echo "== the Debian package"
debs=("$dist"/spelldrill_*_amd64.deb)
"$here/package_test.sh" "${debs[0]}"

echo "== the Windows zip"
zips=("$dist"/spelldrill-*-win64.zip)
unzip -q "${zips[0]}" -d "$work/windows"
ls -l "$work/windows"
# The version resource's texts are UTF-16, as Windows keeps them.
version=$(dpkg-deb -f "${debs[0]}" Version)
version=${version%-*}
resource=$(strings -e l "$work/windows/spelldrill.exe")
for text in spelldrill "$version" "MIT License"; do
    grep -qF -- "$text" <<< "$resource" || { echo "the version resource lacks '$text'" >&2; exit 1; }
done
"$here/wine_session.sh" "$work/windows/spelldrill.exe"

echo "== the source tarball"
tarballs=("$dist"/spelldrill-*.tar.gz)
tar -xzf "${tarballs[0]}" -C "$work"
unpacked=$(basename "${tarballs[0]}" .tar.gz)
command=$("$here/../.ci/readme-command" run "$work/$unpacked/README.md")
echo "+ $command"
output=$(cd "$work/$unpacked" && printf 'end\n' | timeout 900 bash -euo pipefail -c "$command" 2>&1)
pattern=$'\nNapiste slovo hlasky pre pismeno:\n[a-z] (SK|slovensky|anglicky)\nVysledy:\nOK  0\nZLE 0$'
if [[ ! $output =~ $pattern ]]; then
    printf 'the run command wrote:\n%s\n' "$output" >&2
    exit 1
fi
echo "built and ran $unpacked with the README's run command"
