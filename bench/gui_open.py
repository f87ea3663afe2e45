#!/usr/bin/python3
"""Open a study in the window: 1000 files of 3000 shapes chosen at once in the Open dialog,
against `quorvalen-report -j 1` on the same files, on one private X desktop
(tests/gui/rig.py).

Window: the program runs in the folder of the files; each run clears the page, opens the
dialog, waits until it lists the 1000 files, selects them all (Ctrl+A) and then times from
the click on "Open" (a real pointer click through XTEST, so the timer starts before the
program sees it) until the page, read through accessibility, shows all 38 lines with
"1000 files read". The window loads on its own thread, one file after the other, as the
report does with -j 1.

Past 30000 conduits every further file is kept out of the SaveClip list, and the window
says so once for the whole Open, when the page shows all its files ("Too many cells for
SaveClip", a box titled "Note"); the report prints it as a line for each file. The bench
answers any box with Enter as soon as it shows (the note after the time is taken), and
measures both the wall time and the processor time the program spent (/proc: user and
system), which leaves out the time a box waits for its answer.

Report: `quorvalen-report -j 1` on the same 1000 paths, its output thrown away, timed from
start to exit, wall and processor time. Both are warm: the files are read once before
the first timed run.
"""

import argparse
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "gui"))

from rig import Rig, ToolError, wait_equal, wait_until  # noqa: E402
from quorvalen_ui import LOADED_PAGE_LINES, Session  # noqa: E402

FILES = 1000
GOAL = 1.5


def make_files(folder):
    subprocess.run([sys.executable, os.path.join(SOURCE_DIR, "scripts", "make_bench_files.py"), folder],
                   check=True)
    names = sorted(n for n in os.listdir(folder) if n.endswith(".dat"))
    if len(names) != FILES:
        raise RuntimeError(f"{folder} holds {len(names)} data files, not {FILES}")
    return names


def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def time_report(report, folder, names, runs):
    """(wall, processor) seconds of each run. The report exits 0: no file is refused."""
    argv = [report, "-j", "1", *names]
    subprocess.run(argv, cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   check=True)  # warm
    times = []
    for _ in range(runs):
        cpu, start = children_cpu(), time.monotonic()
        subprocess.run(argv, cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       check=True)
        times.append((time.monotonic() - start, children_cpu() - cpu))
    return times


def process_cpu(pid):
    """User and system time of a running process, in seconds."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def answer_notes(rig, pid):
    """Presses Enter in every "Note" box of the program that shows now; how many."""
    answered = 0
    for window in rig.windows():
        if window.pid == pid and window.title == "Note" and rig.is_viewable(window.wid):
            try:
                rig.keys(window.wid, "Return")
                answered += 1
            except ToolError:
                pass  # the box went away before the key: it is answered all the same
    return answered


def page_shows_all_files(session):
    lines = session.page_lines()
    return len(lines) == LOADED_PAGE_LINES and lines[1][2] == f"{FILES} files read"


def one_window_open(rig, session):
    """(wall, processor) seconds from the click on Open to the page of all files, and the
    number of note boxes answered on the way."""
    atspi = rig.atspi
    session.menu("File", "Clear")
    wait_until(lambda: len(session.page_lines()) == 1, "the cleared page")
    session.menu("File", "Open...")
    dialog = session.wait_open_dialog()
    table = rig.wait_find(dialog.accessible, atspi.ROLE_TABLE, "Files")
    cells = table.queryTable()
    wait_equal(lambda: cells.nRows, FILES, "the dialog to list every file", timeout=120)
    dialog.keys("Home", "ctrl+a")
    wait_equal(lambda: cells.nSelectedRows, FILES, "every file selected", timeout=60)
    button = rig.wait_find(dialog.accessible, atspi.ROLE_PUSH_BUTTON, "Open")
    box = button.queryComponent().getExtents(atspi.DESKTOP_COORDS)
    rig.x(["xdotool", "mousemove", str(box.x + box.width // 2), str(box.y + box.height // 2)])
    pid = session.program.pid
    cpu, start = process_cpu(pid), time.monotonic()
    rig.x(["xdotool", "click", "1"])
    notes = 0
    deadline = start + 900
    while not page_shows_all_files(session):
        if time.monotonic() > deadline:
            raise RuntimeError(f"no page of every file after {notes} notes")
        notes += answer_notes(rig, pid)
    wall, processor = time.monotonic() - start, process_cpu(pid) - cpu
    # The Open notes once that SaveClip holds only some of its files, after the page shows
    # them all; the note is answered outside the time.
    wait_until(lambda: answer_notes(rig, pid) > 0 or notes > 0, "the Open's note", timeout=30)
    return wall, processor, max(notes, 1)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--program", required=True, help="the quorvalen executable")
    parser.add_argument("--report", required=True, help="the quorvalen-report executable")
    parser.add_argument("--files", help="a folder of the benchmark files (made when not given)")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="quorvalen-gui-open-bench-")
    try:
        folder = os.path.abspath(args.files) if args.files else os.path.join(work, "files")
        if not args.files:
            os.makedirs(folder)
        names = make_files(folder) if not args.files else sorted(
            n for n in os.listdir(folder) if n.endswith(".dat"))
        report_times = time_report(os.path.abspath(args.report), folder, names, args.runs)
        # A copy beside no settings file: the window gets its default size and place.
        program = shutil.copy2(args.program, os.path.join(work, "quorvalen"))
        window_times = []
        with Rig() as rig:
            session = Session(rig, rig.launch([program], cwd=folder)).wait_ready()
            # The first Open after start also faults in the memory the window keeps for a
            # study (kept across Clear for the next one); shown beside the rest.
            first = one_window_open(rig, session)
            for _ in range(args.runs):
                window_times.append(one_window_open(rig, session))
            session.program.end()
        def median(times, k):
            return statistics.median(t[k] for t in times)

        def runs(times, k):
            return ", ".join(f"{t[k] * 1000:.0f}" for t in times)
        print()
        print(f"quorvalen-report -j 1, {FILES} files: wall median {median(report_times, 0) * 1000:8.1f} ms "
              f"(runs {runs(report_times, 0)}), processor {median(report_times, 1) * 1000:8.1f} ms "
              f"(runs {runs(report_times, 1)})")
        print(f"window, Open of {FILES} files to page: wall median {median(window_times, 0) * 1000:8.1f} ms "
              f"(runs {runs(window_times, 0)}), processor {median(window_times, 1) * 1000:8.1f} ms "
              f"(runs {runs(window_times, 1)}); note boxes answered per Open: "
              f"{', '.join(str(t[2]) for t in window_times)}")
        print(f"window, the first Open after start: wall {first[0] * 1000:.1f} ms, processor {first[1] * 1000:.1f} ms")
        for what, k in (("wall", 0), ("processor", 1)):
            ratio = median(window_times, k) / median(report_times, k)
            print(f"ratio window / report, {what} time: {ratio:.2f}x; goal {GOAL}x or less: "
                  f"{'met' if ratio <= GOAL else 'NOT met'}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
