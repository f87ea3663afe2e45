#!/usr/bin/env bash
# Start to first paint and resident memory of the windowed program with the four example
# files, against a minimal GTK 3 window, on one private virtual X desktop (hyperfine for the
# time, /proc VmRSS once the window has settled for the memory). Prints both ratios; the
# goal for the start is 1.5x the minimal window or less.
#
#   bench/gui-start.sh            builds a Release configuration in build-bench first
#   bench/gui-start.sh BUILD_DIR  uses the programs already built there
#
# RUNS sets hyperfine's runs per program (default 20), JOBS the build's parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-20}
build=${1:-}

if [ -z "$build" ]; then
  scripts/install-deps.sh test
  build=build-bench
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" --target quorvalen minimal-gtk-window gui-start-waiter \
    -j "${JOBS:-$(nproc)}" >/dev/null
fi

for program in "$build/shell/quorvalen" "$build/bench/minimal-gtk-window" "$build/bench/gui-start-waiter"; do
  if [ ! -x "$program" ]; then
    echo "missing $program: build the targets quorvalen, minimal-gtk-window and gui-start-waiter" >&2
    exit 1
  fi
done

# Debian's AT-SPI bindings belong to the system's interpreter.
exec /usr/bin/python3 bench/gui_start.py --runs "$runs" \
  --program "$build/shell/quorvalen" \
  --minimal "$build/bench/minimal-gtk-window" \
  --waiter "$build/bench/gui-start-waiter"
