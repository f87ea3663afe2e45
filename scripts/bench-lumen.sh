#!/usr/bin/env bash
# quorvalen-measure against the vectorised scipy peer (bench/lumen_scipy_peer.py) on a
# 2000 x 2000 mask of 1600 lumina about 40 pixels across, in alternating rounds so that
# both share a busy machine's slow spells; wall and CPU time of each, and the largest
# difference between their diameters. With BIG=1 also the 20000 x 20000 mask of about
# 150000 lumina on 1 and 2 threads: wall time, CPU time and peak memory.
#
#   scripts/bench-lumen.sh [BUILD]     BUILD: the build folder (build by default)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
measure=$build/tools/quorvalen-measure
python=/usr/bin/python3
work=${QUORVALEN_BENCH_DIR:-$build/bench-lumen}
mkdir -p "$work"
[ -f "$work/m2000.png" ] || "$python" "$root/bench/lumen_masks.py" "$work/m2000.png" 2000 50 40
timed() { /usr/bin/time -f "%e s wall, %U s user + %S s system, %M KiB peak" "$@"; }

for round in 1 2 3; do
  echo "round $round"
  timed "$python" "$root/bench/lumen_scipy_peer.py" "$work/m2000.png" 0.5 "$work/peer.txt" 2>&1 | sed 's/^/  peer: /'
  timed "$measure" --force --pixel-size 0.5um --output "$work" --per-lumen "$work/m2000.csv" "$work/m2000.png" 2>&1 >/dev/null |
    sed 's/^/  quorvalen-measure: /'
done
"$python" - "$work/peer.txt" "$work/m2000.csv" <<'PY'
import csv, sys
peer = [float(v) for v in open(sys.argv[1])]
ours = [float(r["circularizedMicrometres"]) for r in csv.DictReader(open(sys.argv[2]))]
print(f"{len(ours)} lumina; largest relative difference of d: {max(abs(p / o - 1) for p, o in zip(peer, ours)):.2e}")
PY

if [ "${BIG:-0}" = 1 ]; then
  [ -f "$work/m20000.png" ] || "$python" "$root/bench/lumen_masks.py" "$work/m20000.png" 20000 51 40
  for jobs in 1 2; do
    timed "$measure" -j "$jobs" --force --pixel-size 0.5um --output "$work" "$work/m20000.png" 2>&1 >/dev/null |
      sed "s/^/  20000 x 20000, -j $jobs: /"
  done
fi
