#!/usr/bin/env bash
# One command for a newcomer: installs what the program needs, builds it (release, in
# build/) and opens Quorvalen's window with the four example files of oak vessels loaded.
# (Only what the program needs is installed, not the test tools.)
# On a machine without a display it says so, runs the same window on a virtual X server,
# saves a screenshot of the loaded page and prints its path, then prints the report of the
# same files from quorvalen-report.
# The malformed example is left out here; try it by hand to see a data file message:
#   build/shell/quorvalen examples/malformed.dat
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQUORVALEN_TESTS=OFF -DQUORVALEN_BENCHMARKS=OFF >/dev/null
cmake --build build --target quorvalen quorvalen-report -j "$(nproc)"
examples=(examples/circles.dat examples/ellipses.dat examples/rectangles.dat examples/mixed.dat)

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/shell/quorvalen "${examples[@]}"
fi

echo "No display here: running Quorvalen on a virtual X server (Xvfb) and saving a screenshot."
work=$(mktemp -d)
xvfb_pid=""
program_pid=""
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# Xvfb picks a free display number and writes it to the file descriptor given.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

build/shell/quorvalen "${examples[@]}" &
program_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Quorvalen$' | head -n1)
# The page is painted once the window is up: wait until black text shows below the menu bar.
shot=build/quorvalen-example.png
for _ in $(seq 100); do
  import -window "$window" -depth 8 "$shot" 2>/dev/null || true
  if [ -s "$shot" ] && [ "$(convert "$shot" -crop +0+60 -format '%[fx:minima]' info: 2>/dev/null)" = "0" ]; then
    break
  fi
  sleep 0.1
done
echo "Screenshot of the loaded page: $(pwd)/$shot"
echo
echo "quorvalen-report ${examples[*]}"
echo
build/tools/quorvalen-report "${examples[@]}"
