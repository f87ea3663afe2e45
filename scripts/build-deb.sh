#!/usr/bin/env bash
# Builds the Debian package of Quorvalen with debhelper (debian/ in this tree), from the
# files git tracks, in build-deb/ (QUORVALEN_DEB_DIR to choose another folder), and prints
# the package's path as its last line. The package's version is the project's one version
# number, from CMakeLists.txt, written into the changelog of the build copy.
#
#   scripts/build-deb.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=${QUORVALEN_DEB_DIR:-$root/build-deb}

"$root/scripts/install-deps.sh" package >&2

version=$(sed -n 's/^project(Quorvalen VERSION \([0-9][0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || { echo "build-deb: no project version in CMakeLists.txt" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work/quorvalen-$version"
(cd "$root" && git ls-files -z | xargs -0 tar -cf -) | tar -xf - -C "$work/quorvalen-$version"
cat >"$work/quorvalen-$version/debian/changelog" <<CHANGELOG
quorvalen ($version) unstable; urgency=medium

  * Quorvalen $version.

 -- Quorvalen developers <developers@quorvalen.org>  $(date -R -d @"${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)}")
CHANGELOG

(cd "$work/quorvalen-$version" && dpkg-buildpackage -us -uc -b -j"$(nproc)" >&2)
deb=$(ls "$work"/quorvalen_"$version"_*.deb)
echo "$deb"
