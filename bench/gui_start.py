#!/usr/bin/python3
"""Start to first paint and resident memory of `quorvalen` with the four example files,
against the minimal GTK 3 window, on one private X desktop (tests/gui/rig.py).

Start: hyperfine times gui-start-waiter, which starts a program, returns once its window
shows and its page can be read through accessibility (38 lines for quorvalen; the drawn
line for the minimal window), and ends it. Both programs are timed in the same run, on the
same desktop, alternately warmed up.

Memory: VmRSS from /proc once the window has settled (its page read, and the figure
unchanged for a second).
"""

import argparse
import json
import os
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "gui"))

from rig import Rig, wait_until  # noqa: E402

EXAMPLES = [os.path.join(SOURCE_DIR, "examples", name)
            for name in ("circles.dat", "ellipses.dat", "rectangles.dat", "mixed.dat")]
DRAWN_LINE = "Razizez Quorvalen"
PAGE_LINES = 38
GOAL = 1.5


def vm_rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError(f"no VmRSS for pid {pid}")


def settled_rss(rig, argv, ready):
    """VmRSS in KiB of a program once `ready(app)` holds and the figure has stayed the same
    for ten samples in a row, a tenth of a second apart."""
    program = rig.launch(argv)
    try:
        app = rig.application(program.pid)
        wait_until(lambda: ready(rig, app), f"{os.path.basename(argv[0])} to show its page")
        samples = []

        def steady():
            samples.append(vm_rss_kib(program.pid))
            return len(samples) >= 10 and len(set(samples[-10:])) == 1
        wait_until(steady, f"the memory of {os.path.basename(argv[0])} to settle",
                   timeout=30, interval=0.1)
        return samples[-1]
    finally:
        program.end()


def page_ready(rig, app):
    page = rig.find(app, rig.atspi.ROLE_DRAWING_AREA, "Results page")
    return page is not None and page.childCount == PAGE_LINES


def line_drawn(rig, app):
    return rig.find(app, rig.atspi.ROLE_DRAWING_AREA, DRAWN_LINE) is not None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--program", required=True, help="the quorvalen executable")
    parser.add_argument("--minimal", required=True, help="the minimal-gtk-window executable")
    parser.add_argument("--waiter", required=True, help="the gui-start-waiter executable")
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--warmup", type=int, default=3)
    parser.add_argument("--memory-runs", type=int, default=3)
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="quorvalen-gui-bench-")
    try:
        # A copy beside no settings file: the window gets its default size and place.
        program = shutil.copy2(args.program, os.path.join(work, "quorvalen"))
        quorvalen = [program, *EXAMPLES]
        minimal = [os.path.abspath(args.minimal)]
        waiter = os.path.abspath(args.waiter)
        commands = {
            "minimal GTK window": [waiter, "--drawn", DRAWN_LINE, *minimal],
            "quorvalen, 4 example files": [waiter, "--page-lines", str(PAGE_LINES), *quorvalen],
        }
        times = os.path.join(work, "times.json")
        with Rig() as rig:
            hyperfine = ["hyperfine", "-N", "--warmup", str(args.warmup), "--runs",
                         str(args.runs), "--export-json", times]
            for name, argv in commands.items():
                hyperfine += ["-n", name, shlex.join(argv)]
            subprocess.run(hyperfine, env=rig.env, cwd=work, check=True)
            memory = {
                "minimal GTK window": [settled_rss(rig, minimal, line_drawn)
                                       for _ in range(args.memory_runs)],
                "quorvalen, 4 example files": [settled_rss(rig, quorvalen, page_ready)
                                               for _ in range(args.memory_runs)],
            }
        with open(times) as f:
            results = {r["command"]: r for r in json.load(f)["results"]}
        rss = {name: statistics.median(values) for name, values in memory.items()}
        base, ours = "minimal GTK window", "quorvalen, 4 example files"
        print()
        for name in (base, ours):
            r = results[name]
            print(f"{name:28s} start to first paint: median {r['median'] * 1000:6.1f} ms, "
                  f"mean {r['mean'] * 1000:6.1f} ± {r['stddev'] * 1000:5.1f} ms   "
                  f"VmRSS {rss[name] / 1024:6.1f} MiB")
        # The median is the figure held against the goal: on a shared machine a few runs
        # that waited for the processor pull the mean of either program far off.
        start_ratio = results[ours]["median"] / results[base]["median"]
        mean_ratio = results[ours]["mean"] / results[base]["mean"]
        rss_ratio = rss[ours] / rss[base]
        verdict = "met" if start_ratio <= GOAL else "NOT met"
        print(f"start ratio  quorvalen / minimal window: {start_ratio:.2f}x of the median "
              f"({mean_ratio:.2f}x of the mean); goal {GOAL}x or less: {verdict}")
        print(f"memory ratio quorvalen / minimal window: {rss_ratio:.2f}x")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
