#!/usr/bin/env bash
# Times what the hydraulic summaries, the classes and the figure add to a whole
# `quorvalen-report` run over the 1000 benchmark files (3000 conduits each): `--json`
# against `--json --area 1.5mm2` (the goal: within 1.1x, since the sums grow while the files
# load and need no second pass), `--classes`, and `--plot` in each format. Then, with
# Google Benchmark, what the sums and the classes cost per file of 3000 conduits beside the
# page's statistics, and the time to write each figure format alone. Whole commands timed
# with hyperfine; RUNS sets the runs per command (default 10).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-10}

command -v hyperfine >/dev/null || { echo "$0: needs hyperfine (scripts/install-deps.sh test installs it)" >&2; exit 1; }

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQUORVALEN_TESTS=OFF >/dev/null
cmake --build build-bench --target quorvalen-report hydraulics_bench figure_bench -j "$(nproc)" >/dev/null

data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
python3 scripts/make_bench_files.py "$data"
echo "data: 1000 files, $(du -sh "$data" | cut -f1)"

report=build-bench/tools/quorvalen-report
hyperfine --warmup 2 --runs "$runs" --export-json "$data/times.json" \
  -n json "$report --json $data/*.dat" \
  -n json-hydraulics "$report --json --area 1.5mm2 $data/*.dat" \
  -n classes "$report --classes $data/*.dat" \
  -n plot-png "$report --plot $data/f.png $data/*.dat" \
  -n plot-svg "$report --plot $data/f.svg $data/*.dat" \
  -n plot-pdf "$report --plot $data/f.pdf $data/*.dat"

python3 - "$data/times.json" <<'PY'
import json, sys
t = {r["command"]: r["mean"] for r in json.load(open(sys.argv[1]))["results"]}
print(f"--json --area / --json:   {t['json-hydraulics'] / t['json']:.3f}x  (goal: 1.1x or less)")
print(f"--classes / --json:       {t['classes'] / t['json']:.3f}x")
for f in ("png", "svg", "pdf"):
    print(f"--plot {f} / --json:       {t['plot-' + f] / t['json']:.3f}x")
PY

build-bench/bench/hydraulics_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
build-bench/bench/figure_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
