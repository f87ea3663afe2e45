#!/usr/bin/env bash
# The Debian package: built by scripts/build-deb.sh, lintian finds no error or warning, and
# unpacked into a scratch root its quorvalen-report runs.
#
#   package_test.sh SOURCE_DIR
set -euo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

deb=$(QUORVALEN_DEB_DIR="$work/build" "$source/scripts/build-deb.sh" 2>"$work/build.log" | tail -n1) ||
  { tail -30 "$work/build.log" >&2; fail "the package did not build"; }
[ -f "$deb" ] || fail "no package at '$deb'"
lintian --fail-on error,warning "$deb" || fail "lintian"

dpkg-deb -x "$deb" "$work/root"
"$work/root/usr/bin/quorvalen-report" --version | grep -q "@PROJECT_VERSION@" || fail "--version"
"$work/root/usr/bin/quorvalen-report" "$source/examples/circles.dat" | grep -qx "1 file read" ||
  fail "no report from the unpacked program"
dpkg-deb -f "$deb" Depends | grep -q "libgtk-3-0" || fail "the dependencies lack GTK"
echo "package $deb checked"
