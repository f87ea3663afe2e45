#!/usr/bin/python3
"""The GUI test rig checked on the minimal GTK window: what the program's tests rely on
(finding windows, reading them through X and accessibility, keys, the close box, the
clipboard's exact bytes, pixels, waits that name their condition, and a desktop that
leaves no process behind) works here before it is trusted with the program.

    /usr/bin/python3 tests/gui/test_rig.py --window build/bench/minimal-gtk-window [Class]
"""

import argparse
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from rig import Rig, RigError, run_each_class, wait_until, _alive  # noqa: E402
from quorvalen_ui import Image  # noqa: E402

CONFIG = argparse.Namespace(window=None, out=None)
TITLE = "Minimal GTK window"
LINE = "Razizez Quorvalen"


class MinimalWindowTest(unittest.TestCase):
    """One desktop; each test starts the minimal window afresh."""

    @classmethod
    def setUpClass(cls):
        cls.rig = cls.enterClassContext(Rig(out_dir=os.path.join(CONFIG.out, "screenshots")))

    def start(self):
        program = self.rig.launch([CONFIG.window])
        self.addCleanup(program.end)
        window = self.rig.wait_window(program.pid, TITLE)
        return program, window

    def assert_exit_code_0(self, program):
        code = program.exit_code()
        self.assertEqual(code, 0, program.stderr().decode(errors="replace"))

    def test_window_through_x_and_accessibility(self):
        program, window = self.start()
        self.assertEqual(self.rig.title(window.wid), TITLE)
        self.assertEqual(self.rig.wm_class(window.wid)[0], os.path.basename(CONFIG.window))
        app = self.rig.application(program.pid)
        area = self.rig.wait_find(app, self.rig.atspi.ROLE_DRAWING_AREA, LINE)
        extents = area.queryComponent().getExtents(self.rig.atspi.DESKTOP_COORDS)
        client = self.rig.client_geometry(window.wid)
        self.assertEqual((extents.x, extents.y, extents.width, extents.height), client,
                         "the drawing area fills the window")
        self.assertEqual(client[2:], (640, 480))
        left, right, top, bottom = self.rig.frame_extents(window.wid)
        self.assertEqual(self.rig.frame_geometry(window.wid),
                         (client[0] - left, client[1] - top,
                          client[2] + left + right, client[3] + top + bottom))
        self.assertGreater(top, 0, "openbox decorates the window")
        self.rig.keys(window.wid, "alt+F4")
        self.assert_exit_code_0(program)

    def test_screenshot_shows_the_drawn_line(self):
        program, window = self.start()
        self.rig.wait_find(self.rig.application(program.pid), self.rig.atspi.ROLE_DRAWING_AREA,
                           LINE)
        image = Image(self.rig.screenshot(window.wid, "minimal-window"))
        self.assertEqual((image.width, image.height), (640, 480))
        background = image.pixel(639, 479)
        # The line is drawn from (8, 8): ink there, none in the rest of the window.
        ink = image.ink(0, 0, 640, 480, background)
        self.assertTrue(ink, "the line is drawn")
        self.assertGreaterEqual(min(x for x, _ in ink), 8)
        self.assertGreaterEqual(min(y for _, y in ink), 8)
        self.assertLess(max(y for _, y in ink), 8 + 30)
        self.rig.request_close(window.wid)
        self.assert_exit_code_0(program)

    def test_close_box_and_alt_f4_reach_the_program(self):
        for leave in (lambda wid: self.rig.request_close(wid),
                      lambda wid: self.rig.keys(wid, "alt+F4")):
            program, window = self.start()
            leave(window.wid)
            self.assert_exit_code_0(program)
            self.rig.wait_window_gone(window.wid)

    def test_resize_reaches_the_window(self):
        program, window = self.start()
        self.rig.resize(window.wid, 500, 300)
        wait_until(lambda: self.rig.client_geometry(window.wid)[2:] == (500, 300),
                   "the window to become 500 x 300")
        self.rig.move(window.wid, 40, 50)
        wait_until(lambda: self.rig.frame_geometry(window.wid)[:2] == (40, 50),
                   "the frame to move to (40, 50)")
        self.rig.keys(window.wid, "alt+F4")
        self.assert_exit_code_0(program)

    def test_clipboard_bytes_come_back_exactly(self):
        text = b"  1.50\r\n123.25\r\n"
        self.assertIsNone(self.rig.clipboard(), "a fresh desktop's clipboard is empty")
        owner = self.rig.launch(["sh", "-c", 'printf "  1.50\\r\\n123.25\\r\\n" | '
                                 "xclip -i -selection clipboard -quiet"])
        self.addCleanup(owner.end)
        self.assertEqual(self.rig.wait_clipboard(), text)

    def test_a_wait_names_its_condition(self):
        with self.assertRaisesRegex(RigError, "timed out waiting for the moon to rise"):
            wait_until(lambda: False, "the moon to rise", timeout=0.1)


class RigLifetimeTest(unittest.TestCase):
    """A desktop ends with every process it started, also when the test in it fails."""

    def test_everything_ends_after_a_failure(self):
        started = []
        with self.assertRaises(ZeroDivisionError):
            with Rig() as rig:
                program = rig.launch([CONFIG.window])
                rig.wait_window(program.pid, TITLE)
                display = rig.display
                started = [popen.pid for _, popen in rig._helpers] + [program.pid]
                1 / 0
        self.assertEqual([pid for pid in started if _alive(pid)], [])
        number = display.lstrip(":")
        self.assertFalse(os.path.exists(f"/tmp/.X11-unix/X{number}"), "the X socket is gone")

    def test_two_desktops_side_by_side(self):
        with Rig() as first, Rig() as second:
            self.assertNotEqual(first.display, second.display)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--window", required=False)
    parser.add_argument("--out", default=os.path.join(os.getcwd(), "gui-test-output"))
    parser.add_argument("--list-classes", action="store_true")
    parser.add_argument("tests", nargs="*")
    args = parser.parse_args()
    classes = [MinimalWindowTest, RigLifetimeTest]
    if args.list_classes:
        print("\n".join(cls.__name__ for cls in classes))
        return 0
    if not args.window:
        parser.error("--window is required")
    CONFIG.window, CONFIG.out = os.path.abspath(args.window), os.path.abspath(args.out)
    if args.tests:
        suite = unittest.defaultTestLoader.loadTestsFromNames(args.tests, sys.modules[__name__])
        return 0 if unittest.TextTestRunner(verbosity=2).run(suite).wasSuccessful() else 1
    return run_each_class(os.path.abspath(__file__), classes,
                          ["--window", CONFIG.window, "--out", CONFIG.out])


if __name__ == "__main__":
    sys.exit(main())
