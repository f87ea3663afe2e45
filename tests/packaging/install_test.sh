#!/usr/bin/env bash
# Quorvalen installed as a Linux program: cmake --install into a scratch DESTDIR, the
# installed programs run from there, the desktop entry and the AppStream metadata
# validate, and the manuals render without warnings.
#
#   install_test.sh BUILD_DIR EXAMPLES_DIR [HEADLESS]
# With the path of quorvalen-headless, the installed window is also started on a private X
# desktop and its page read back (the GUI suite's PageTest, on the installed program).
set -euo pipefail
build=$1
examples=$2
headless=${3:-}
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null
usr="$root/usr"
for f in bin/quorvalen-report bin/quorvalen-import bin/quorvalen-measure share/applications/io.quorvalen.Quorvalen.desktop \
         share/metainfo/io.quorvalen.Quorvalen.metainfo.xml share/man/man1/quorvalen.1 \
         share/man/man1/quorvalen-report.1 share/man/man1/quorvalen-import.1 share/man/man1/quorvalen-measure.1 \
         share/icons/hicolor/scalable/apps/quorvalen.svg; do
  [ -f "$usr/$f" ] || fail "not installed: $f"
done
for size in 16 32 48 64 128 256; do
  icon="$usr/share/icons/hicolor/${size}x${size}/apps/quorvalen.png"
  [ -f "$icon" ] || fail "no ${size}x${size} icon"
  # Each size drawn at its size: the PNG's own width and height say so.
  [ "$(od -An -tu4 --endian=big -j16 -N8 "$icon" | tr -s ' ' | sed 's/^ //')" = "$size $size" ] ||
    fail "$icon is not ${size}x${size}"
done

# The installed report runs from its new place, with the version of the build.
version=$("$usr/bin/quorvalen-report" --version)
[[ "$version" == *"@PROJECT_VERSION@"* ]] || fail "--version says: $version"
"$usr/bin/quorvalen-report" "$examples/mixed.dat" | grep -qx "1 file read" || fail "no report from the installed program"
[ "$("$usr/bin/quorvalen-import" --version)" = "quorvalen-import (Quorvalen) @PROJECT_VERSION@" ] ||
  fail "quorvalen-import --version"
[ "$("$usr/bin/quorvalen-measure" --version)" = "quorvalen-measure (Quorvalen) @PROJECT_VERSION@" ] ||
  fail "quorvalen-measure --version"
# The installed report draws its figure (cairo and pango found at run time).
"$usr/bin/quorvalen-report" --plot "$root/figure.png" "$examples/mixed.dat" && [ -s "$root/figure.png" ] ||
  fail "no figure from the installed program"

desktop-file-validate "$usr/share/applications/io.quorvalen.Quorvalen.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$usr/share/metainfo/io.quorvalen.Quorvalen.metainfo.xml" >/dev/null ||
  fail "AppStream metadata"
for page in "$usr"/share/man/man1/*.1; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$page: $warnings"
  lexgrog "$page" >/dev/null || fail "$page has no whatis line"
done
if [ -n "$headless" ] && [ -x "$usr/bin/quorvalen" ]; then
  "$usr/bin/quorvalen" --version | grep -q "@PROJECT_VERSION@" || fail "quorvalen --version"
  /usr/bin/python3 "@PROJECT_SOURCE_DIR@/tests/gui/test_window.py" --program "$usr/bin/quorvalen" \
    --headless "$headless" --report "$usr/bin/quorvalen-report" --out "$root/gui" PageTest ||
    fail "the installed window"
fi
echo "installed and checked under $root"
