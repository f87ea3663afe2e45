#!/usr/bin/env bash
# Open a study in the window: 1000 files of 3000 shapes chosen at once in the Open dialog,
# from the click on Open to the page, against quorvalen-report -j 1 on the same files, on
# one private virtual X desktop. Prints both medians and their ratio; the goal is 1.5x the
# report or less.
#
#   bench/gui-open.sh            builds a Release configuration in build-bench first
#   bench/gui-open.sh BUILD_DIR  uses the programs already built there
#
# RUNS sets the timed runs of each (default 5), FILES a folder of the benchmark files
# (scripts/make_bench_files.py; made afresh when not given), JOBS the build's parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-}

if [ -z "$build" ]; then
  scripts/install-deps.sh test
  build=build-bench
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" --target quorvalen quorvalen-report -j "${JOBS:-$(nproc)}" >/dev/null
fi

for program in "$build/shell/quorvalen" "$build/tools/quorvalen-report"; do
  if [ ! -x "$program" ]; then
    echo "missing $program: build the targets quorvalen and quorvalen-report" >&2
    exit 1
  fi
done

# Debian's AT-SPI bindings belong to the system's interpreter.
exec /usr/bin/python3 bench/gui_open.py --runs "${RUNS:-5}" ${FILES:+--files "$FILES"} \
  --program "$build/shell/quorvalen" --report "$build/tools/quorvalen-report"
