#!/usr/bin/env bash
# Builds every release artifact of the checked-out commit into dist/:
#
#   spelldrill_VERSION-REVISION_amd64.deb  the Debian package, hardened
#   spelldrill_VERSION-REVISION_arm64.deb  the same for 64-bit ARM
#   spelldrill_VERSION-REVISION_armhf.deb  the same for 32-bit ARM
#   spelldrill-VERSION-win64.zip           spelldrill.exe, README.md, README.sk.md,
#                                          LICENSE
#   spelldrill-VERSION.html                the drill as one web page
#   spelldrill-VERSION-site.zip            the page as a site: index.html,
#                                          manifest, icons, service worker last
#   spelldrill-VERSION.tar.gz              the source, under spelldrill-VERSION/
#   SHA256SUMS                             for sha256sum -c
#
# The packages, the exe and the page are built from the source in the
# tarball. Every time stamp in the artifacts is the commit's, so the same
# commit gives the same bytes in any folder at any time. Uncommitted changes
# are left out.
set -euo pipefail
top=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
cd "$top"

SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C
umask 022
if [[ -n $(git status --porcelain --untracked-files=no) ]]; then
    echo "release: uncommitted changes are not in the release of $(git rev-parse --short HEAD)" >&2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source=$work/source
mkdir "$source"
git archive --format=tar HEAD | tar -x -C "$source"

# The version is the project's, as the build reads it. Each artifact is
# built with the preset that its platform's tests build, but for its program
# alone: the amd64 package's is the run command's.
cmake -S "$source" --preset run > "$work/configure.log"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$source/build/run/CMakeCache.txt")
name=spelldrill-$version

dist=$top/dist
rm -rf "$dist"
mkdir "$dist"

# gzip -n keeps the tarball's own name and time out of it; git archive
# gives every file the commit's time, and with tar.umask its files 0644 and
# its folders and scripts 0755, as a packager expects, rather than
# group-writable.
git -c tar.umask=0022 archive --format=tar --prefix="$name/" HEAD | gzip -9n > "$dist/$name.tar.gz"

(cd "$source" && cmake --build --preset run && cd build/run && cpack -G DEB -B "$work/deb")
for architecture in arm64 armhf; do
    (cd "$source" && cmake --preset "$architecture" > "$work/configure-$architecture.log" &&
        cmake --build --preset "$architecture" --target spelldrill packed_docs && cd "build/$architecture" &&
        cpack -G DEB -B "$work/deb")
done
cp "$work"/deb/spelldrill_*.deb "$dist/"

(cd "$source" && cmake --preset windows > "$work/configure-windows.log" &&
    cmake --build --preset windows --target spelldrill)
exe=$source/build/windows/spelldrill.exe
size=$(stat -c %s "$exe")
if ((size > 1024 * 1024)); then
    echo "release: spelldrill.exe is $size bytes, more than 1 MiB" >&2
    exit 1
fi

# The zip's entries come in a fixed order, with fixed modes and the
# commit's time, and without the extra fields that would carry the
# builder's user and group.
zipped=$work/zip
mkdir "$zipped"
cp "$exe" "$source/README.md" "$source/README.sk.md" "$source/LICENSE" "$zipped/"
chmod 755 "$zipped/spelldrill.exe"
chmod 644 "$zipped/README.md" "$zipped/README.sk.md" "$zipped/LICENSE"
touch -d "@$SOURCE_DATE_EPOCH" "$zipped"/*
(cd "$zipped" && zip -q -X -9 "$dist/$name-win64.zip" spelldrill.exe README.md README.sk.md LICENSE)

(cd "$source" && cmake --preset web > "$work/configure-web.log" &&
    cmake --build --preset web --target page site)
cp "$source/build/web/spelldrill.html" "$dist/$name.html"
# The site's files at the zip's root, so that it unzips into any folder
# that a web server serves; in the order in which they go onto a server,
# the worker last, as make_site.py lists them.
site=$source/build/web/site
mapfile -t site_files < <(python3 "$source/web/make_site.py" --files)
chmod 644 "$site"/*
touch -d "@$SOURCE_DATE_EPOCH" "$site"/*
(cd "$site" && zip -q -X -9 "$dist/$name-site.zip" "${site_files[@]}")

(cd "$dist" && sha256sum -- *.deb *.zip *.html *.tar.gz > SHA256SUMS)
echo "release: dist/ holds $(git rev-parse --short HEAD):"
(cd "$dist" && ls -l)
