#!/usr/bin/env bash
# Times quorvalen-report --json over 1000 data files of 3000 shapes each on 1, 2 and 4
# threads (and an older build on its one thread, when BASE names its quorvalen-report),
# with hyperfine. A shared machine slows down and speeds up: the commands take turns in
# ROUNDS rounds of a few runs each, so a slow spell falls on all of them alike, and the
# medians of every run are compared. Then the peak resident memory (GNU time) of one file
# against the 1000 files, for each number of threads: reading ahead must keep it flat.
#   scripts/bench-threads.sh            ROUNDS=6 RUNS=3 by default
#   BASE=/path/to/old/quorvalen-report scripts/bench-threads.sh
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${ROUNDS:-6}
runs=${RUNS:-3}
threads=(1 2 4)

for tool in hyperfine /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "$0: needs $tool (apt-get install hyperfine time)" >&2; exit 2; }
done

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench --target quorvalen-report -j "$(nproc)" >/dev/null
report=$PWD/build-bench/tools/quorvalen-report

data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
python3 scripts/make_bench_files.py "$data"
echo "data: 1000 files, $(du -sh "$data" | cut -f1); $(nproc) processors; load average $(cut -d' ' -f1-3 /proc/loadavg)"

commands=()
names=()
if [ -n "${BASE:-}" ]; then
  commands+=("$BASE --json $data/*.dat")
  names+=(base)
fi
for n in "${threads[@]}"; do
  commands+=("$report -j $n --json $data/*.dat")
  names+=("j$n")
done
hyperfine_args=()
for i in "${!commands[@]}"; do hyperfine_args+=(-n "${names[$i]}" "${commands[$i]}"); done
for round in $(seq "$rounds"); do
  hyperfine --style none --warmup 1 --runs "$runs" --export-json "$data/round$round.json" "${hyperfine_args[@]}" \
    >/dev/null 2>&1
done

# Peak resident memory, median of five runs each: the first file alone, then all of them.
memory() {  # memory THREADS FILE...
  local n=$1
  shift
  for _ in 1 2 3 4 5; do
    /usr/bin/time -f %M "$report" -j "$n" --json "$@" 2>&1 >/dev/null | tail -n 1
  done | sort -n | sed -n 3p
}
for n in "${threads[@]}"; do
  echo "j$n $(memory "$n" "$data/set0000.dat") $(memory "$n" "$data"/*.dat)" >>"$data/memory.txt"
done

python3 - "$data" "$rounds" <<'PY'
import json, statistics, sys
folder, rounds = sys.argv[1], int(sys.argv[2])
wall, cpu = {}, {}
for r in range(1, rounds + 1):
    for result in json.load(open(f"{folder}/round{r}.json"))["results"]:
        name = result["command"]
        wall.setdefault(name, []).extend(result["times"])
        cpu.setdefault(name, []).append(result["user"] + result["system"])
ms = lambda s: f"{s * 1000:7.1f} ms"
reference = "base" if "base" in wall else "j1"
print(f"wall and CPU time, median over {rounds} rounds; ratios against {reference}:")
for name in wall:
    w, c = statistics.median(wall[name]), statistics.median(cpu[name])
    rw = w / statistics.median(wall[reference])
    rc = c / statistics.median(cpu[reference])
    print(f"  {name:5} wall {ms(w)} ({rw:.2f}x)   CPU {ms(c)} ({rc:.2f}x)   wall min {ms(min(wall[name]))}")
print("peak resident memory, one file -> 1000 files:")
for line in open(f"{folder}/memory.txt"):
    name, one, all_ = line.split()
    print(f"  {name:5} {int(one) / 1024:6.1f} MiB -> {int(all_) / 1024:6.1f} MiB ({int(all_) / int(one):.2f}x)")
PY
