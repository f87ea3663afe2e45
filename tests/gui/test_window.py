#!/usr/bin/python3
"""Quorvalen's real window on a real X server, used as a person uses it.

Each test class runs one private desktop (see rig.py); each test copies the program into a
folder of its own (its settings file lies beside it) and starts it there with a folder of
data files as its current folder. The test reads the window through accessibility and X,
and holds what it sees against the program's window-less twins: the painted page and the
boxes against the headless desktop's transcript of the same actions, the clipboard against
`quorvalen-report --clip`.

    /usr/bin/python3 tests/gui/test_window.py --program build/shell/quorvalen \\
        --headless build/shell/quorvalen-headless --report build/tools/quorvalen-report \\
        [--out DIR] [TestClass[.test_name] ...]

Without a class every class runs, each in a process of its own (an AT-SPI client connects
to one accessibility bus per process).
"""

import argparse
import contextlib
import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from rig import Rig, run_each_class, wait_equal, wait_until  # noqa: E402
from quorvalen_ui import (HEADING, LOADED_PAGE_LINES, Image, Reference, Session,  # noqa: E402
                          last_paint, message_boxes)

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
EXAMPLES_DIR = os.path.join(SOURCE_DIR, "examples")
EXAMPLES = ("circles.dat", "ellipses.dat", "rectangles.dat", "mixed.dat")
DATA_FILES = EXAMPLES + ("malformed.dat",)
SCREEN = (1280, 1024)
DEFAULT_PAGE = (800, 600)
GERMAN = "de_DE.UTF-8"
DRAG_SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "drag_source.py")

CONFIG = argparse.Namespace(program=None, headless=None, report=None, out=None)


class ProgramCase(unittest.TestCase):
    """One desktop for the class; every test starts the program afresh from its own copy."""

    @classmethod
    def setUpClass(cls):
        cls.rig = cls.enterClassContext(Rig(out_dir=os.path.join(CONFIG.out, "screenshots")))
        cls.reference = Reference(CONFIG.headless, CONFIG.report)

    def setUp(self):
        self.folder = self.rig.scratch(f"{self._testMethodName}-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        os.makedirs(os.path.join(self.folder, "bin"))
        self.program_path = os.path.join(self.folder, "bin", "quorvalen")
        shutil.copy2(CONFIG.program, self.program_path)
        self.settings_path = os.path.join(self.folder, "bin", "quorvalen.ini")
        # The program's current folder: the data files, and a file the filter must hide.
        self.data_dir = os.path.join(self.folder, "data")
        os.makedirs(self.data_dir)
        for name in DATA_FILES:
            shutil.copy(os.path.join(EXAMPLES_DIR, name), self.data_dir)
        with open(os.path.join(self.data_dir, "notes.txt"), "w") as f:
            f.write("not a data file\n")

    def data(self, *names):
        return [os.path.join(self.data_dir, name) for name in names]

    def start(self, *files, env=None, settings=None, ready=True, cwd=None):
        """Starts the program with `files` named on its command line (and a settings file
        holding `settings`, if given) in the data folder (or `cwd`) and waits until its
        window and page are there (with `ready` False only until it is known to
        accessibility: a box of the start-up may come first)."""
        if settings is not None:
            with open(self.settings_path, "w") as f:
                f.write(settings)
        program = self.rig.launch([self.program_path, *files], cwd=cwd or self.data_dir, env=env)
        self.addCleanup(program.end)
        session = Session(self.rig, program)
        if ready:
            session.wait_ready()
        return session

    def finish(self, session, keys=("alt+F4",)):
        """Ends the program as a person does (Alt+F4 unless said otherwise) and checks that
        it ended well: exit code 0, and no warning or critical from GLib or GTK."""
        if session.program.running():
            session.keys(*keys)
        self.assert_ended_well(session)

    def assert_ended_well(self, session):
        code = session.program.exit_code()
        self.assertEqual(code, 0, f"exit code {code}; the program wrote:\n"
                         f"{session.program.stderr().decode(errors='replace')}")
        self.assertEqual(session.complaints(), [], "GLib/GTK complaints on standard error")

    def expected_page(self, session, files, actions=(), cwd=None):
        """The last page the headless program paints after the same start and `actions`, at
        the metrics of the real page and in a client area of the page's size."""
        width, height = session.page_size()
        transcript = self.reference.headless(
            files, [*actions, f"size {width} {height}"], self.metrics, cwd=cwd or self.data_dir)
        return last_paint(transcript)

    def load_and_measure(self, session, files):
        """Waits for the loaded page and reads the font's metrics from it."""
        session.wait_line_count(LOADED_PAGE_LINES)
        self.metrics = session.metrics()
        return self.metrics

    def screenshot(self, session, name):
        return self.rig.screenshot(session.window.wid, f"{type(self).__name__}-{name}")


def wait_text(rig, accessible, what, predicate=bool):
    """Waits until an accessible's text satisfies `predicate` and returns it."""
    seen = []
    wait_until(lambda: predicate(seen.append(accessible.queryText().getText(0, -1)) or seen[-1]), what)
    return seen[-1]


def heading_metrics(session):
    """(cw, L) of a page that shows the heading alone: y = 2·L and x = (W − 17·cw) / 2."""
    (x, y, text), = session.page_lines()
    width = session.page_size()[0]
    widths = [cw for cw in range(1, 64) if (width - len(HEADING) * cw) // 2 == x]
    if text != HEADING or y % 2 or len(widths) != 1:
        raise AssertionError(f"the heading {text!r} at ({x}, {y}) fits no font metrics "
                             f"for a page {width} wide")
    return widths[0], y // 2


class StartTest(ProgramCase):
    """The window as it first appears: title, class, icons, menu, placement."""

    def test_window_without_settings_file(self):
        session = self.start()
        wid = session.window.wid
        self.assertEqual(self.rig.title(wid), "Quorvalen")
        self.assertEqual(self.rig.wm_class(wid)[0], "quorvalen")
        self.assertEqual(session.app.name, "quorvalen")
        self.assertEqual(self.rig.icon_sizes(wid), [(16, 16), (32, 32)])
        self.assertEqual(session.page_size(), DEFAULT_PAGE,
                         "client area under the menu bar")
        left, top, width, height = self.rig.frame_geometry(wid)
        self.assertTrue(left >= 0 and top >= 0 and left + width <= SCREEN[0]
                        and top + height <= SCREEN[1],
                        f"frame {left, top, width, height} lies on the screen")
        self.metrics = heading_metrics(session)
        self.assertEqual(session.page_lines(), self.expected_page(session, []))
        self.finish(session)
        self.assertFalse(os.path.exists(self.settings_path), "nothing saved on the way out")

    def test_menu_bar(self):
        session = self.start()
        atspi = self.rig.atspi
        bar = self.rig.wait_find(session.app, atspi.ROLE_MENU_BAR)

        def entries(node):
            return [(child.name, child.getRoleName()) for child in self.rig.find_all(node, depth=1)]
        self.assertEqual(entries(bar), [("File", "menu"), ("SaveClip", "menu item"),
                                        ("View", "menu"), ("Help", "menu")])
        file_menu, saveclip, view_menu, help_menu = self.rig.find_all(bar, depth=1)
        self.assertEqual(entries(view_menu), [("Hydraulics and classes...", "menu item")])
        self.assertEqual(entries(file_menu), [
            ("Open...", "menu item"), ("Clear", "menu item"), ("", "separator"),
            ("Save settings", "menu item"), ("", "separator"), ("Exit", "menu item")])
        self.assertEqual(entries(help_menu), [("About ...", "menu item"),
                                              ("File format", "menu item")])
        self.assertEqual(saveclip.childCount, 0, "SaveClip opens no menu")
        # The mnemonics are tried with real keys (Alt+H A in DialogTest, Alt+F X in
        # ExitTest) rather than read as the items' accessible key bindings: GTK 3 builds
        # that string afresh on every query and never frees it, a leak the sanitizer build
        # would pin on the program.
        self.finish(session)

    def test_settings_file_places_the_frame(self):
        cases = [  # settings file, outer frame (left, top, width, height)
            ("100 80 700 560\n", (100, 80, 700, 560)),
            ("0x40 0100 500 400\n", (64, 64, 500, 400)),
            ("  250\t 30\n 620 470 and more\n", (250, 30, 620, 470)),
        ]
        for settings, frame in cases:
            with self.subTest(settings=settings):
                session = self.start(settings=settings)
                wid = session.window.wid
                wait_equal(lambda: self.rig.frame_geometry(wid), frame, "the frame's place")
                self.finish(session)
                with open(self.settings_path) as f:
                    self.assertEqual(f.read(), settings, "settings untouched by the run")

    def test_unusable_settings_file_gives_the_default_window(self):
        for settings in ("10 20\n", "10 twenty 300 200\n", ""):
            with self.subTest(settings=settings):
                session = self.start(settings=settings)
                self.assertEqual(session.page_size(), DEFAULT_PAGE)
                self.finish(session)


class OpenDialogTest(ProgramCase):
    """Open through GTK's real file chooser."""

    def open_dialog(self, session):
        session.menu("File", "Open...")
        return session.wait_open_dialog()

    def file_table(self, dialog):
        atspi = self.rig.atspi
        return self.rig.wait_find(dialog.accessible, atspi.ROLE_TABLE, "Files")

    def listed_files(self, table):
        """The names in the chooser's file list, top to bottom, as (row, name)."""
        cells = table.queryTable()
        listed = []
        for row in range(cells.nRows):
            cell = cells.getAccessibleAt(row, 0)
            names = [cell.name] + [child.name for child in self.rig.find_all(cell, depth=1)]
            listed.append((row, "".join(n for n in names if n)))
        return listed

    def wait_listing(self, dialog, names):
        table = self.file_table(dialog)
        wait_equal(lambda: [n for _, n in self.listed_files(table)], sorted(names),
                   "the names in the file list")
        return table

    def select_rows(self, dialog, table, rows):
        """Selects `rows` of the file list with the keys a person uses: Home selects the
        first row alone, Ctrl+Down moves without selecting, Ctrl+Space adds the row."""
        self.assertTrue(table.getState().contains(self.rig.atspi.STATE_FOCUSED),
                        "the file list has the focus")
        keys, at = ["Home"] + ([] if 0 in rows else ["ctrl+space"]), 0
        for row in (r for r in rows if r):
            keys += ["ctrl+Down"] * (row - at) + ["ctrl+space"]
            at = row
        dialog.keys(*keys)
        cells = table.queryTable()
        wait_equal(lambda: sorted(cells.getSelectedRows()), rows,
                   "the selected rows of the file list")

    def test_chooser_starts_in_the_current_folder_with_the_data_filter(self):
        session = self.start()
        dialog = self.open_dialog(session)
        self.assertEqual(dialog.title, "Open a file")
        self.wait_listing(dialog, DATA_FILES)  # notes.txt stays hidden
        atspi = self.rig.atspi
        combo = self.rig.wait_find(dialog.accessible, atspi.ROLE_COMBO_BOX)
        self.assertEqual(combo.name, "Data Files")
        self.assertEqual([item.name for item in self.rig.find_all(combo, atspi.ROLE_MENU_ITEM)],
                         ["Data Files", "ImageJ Results Tables", "Segmented Images"],
                         "the data files' filter first")
        dialog.keys("Escape")
        dialog.wait_closed()
        self.assertEqual(session.page_lines()[0][2], HEADING)
        self.assertEqual(len(session.page_lines()), 1)
        self.finish(session)

    def test_open_one_file_by_typed_path(self):
        # A file in another folder, typed into the location bar.
        other = os.path.join(self.folder, "elsewhere")
        os.makedirs(other)
        path = shutil.copy(os.path.join(EXAMPLES_DIR, "mixed.dat"), other)
        session = self.start()
        dialog = self.open_dialog(session)
        self.wait_listing(dialog, DATA_FILES)
        dialog.keys("ctrl+l")
        self.rig.type_text(dialog.window.wid, path)
        dialog.keys("Return")
        dialog.wait_closed()
        self.load_and_measure(session, [path])
        expected = self.expected_page(session, [path])
        session.wait_page(expected, "the page of the typed file")
        self.assertIn((expected[1][0], expected[1][1], "1 file read"), session.page_lines())
        self.assertEqual(session.windows(), ["Quorvalen"], "no message box")
        self.finish(session)

    def test_three_files_with_the_middle_one_malformed(self):
        chosen = ("circles.dat", "malformed.dat", "rectangles.dat")
        session = self.start()
        dialog = self.open_dialog(session)
        table = self.wait_listing(dialog, DATA_FILES)
        rows = [row for row, name in self.listed_files(table) if name in chosen]
        self.select_rows(dialog, table, rows)
        dialog.press("Open")
        # The headless program, given the same choice, shows exactly one box.
        actions = [f"pick {self.data_dir} {' '.join(chosen)}", "menu File/Open...", "ok"]
        transcript = self.reference.headless([], actions, cwd=self.data_dir)
        (caption, icon, text), = message_boxes(transcript)
        self.assertEqual((caption, icon), (None, "error"))
        # The first line as it has always been, the report's reason in its words under it.
        malformed = f"{self.data_dir}/malformed.dat"
        refusal, = self.reference.refusals(malformed)
        self.assertEqual(refusal, f"Data file {malformed}, line 6: expected a number, "
                                  "found \"198,3\" (a decimal comma? numbers use a point)")
        self.assertEqual(text, refusal.replace(", line 6: ", ", line 6\n", 1))
        box = session.wait_message_box("Error", "Error")
        self.assertEqual(box.labels(), [text])
        self.assertEqual(box.buttons(), ["OK"])
        self.rig.screenshot(box.window.wid, "OpenDialogTest-refused-file-box")
        box.press("OK")
        box.wait_closed()
        self.load_and_measure(session, [])
        expected = self.expected_page(session, [], actions)
        session.wait_page(expected, "the page of the first and third file")
        self.assertEqual(expected[1][2], "2 files read")
        self.assertEqual(session.windows(), ["Quorvalen"], "one message box only")
        self.finish(session)

    def test_open_a_results_table_with_its_unit_asked(self):
        table = os.path.join(self.data_dir, "vessels.csv")
        with open(table, "w") as f:
            f.write(" ,Area,Major,Minor,Angle\n1,300,24.5,15.25,10\n2,410,30,17.5,80\n3,120,14,11,0\n")
        session = self.start()
        dialog = self.open_dialog(session)
        self.wait_listing(dialog, DATA_FILES)  # the data files' filter applies first
        dialog.keys("ctrl+l")
        self.rig.type_text(dialog.window.wid, table)
        dialog.keys("Return")
        dialog.wait_closed()
        # The unit is asked in a dialog with a field, micrometres proposed; the answer is
        # typed as a person types it, first one that cannot be read.
        atspi = self.rig.atspi
        box = session.wait_box("Unit of lengths", None, "Unit of lengths")
        field = self.rig.wait_find(box.accessible, atspi.ROLE_TEXT, "Unit (um, nm, mm or m):",
                                   what="the unit field, named by its label")
        self.assertEqual(wait_text(self.rig, field, "the proposed unit", lambda t: t == "um"), "um")
        wait_until(lambda: "vessels.csv does not say the unit of its lengths." in box.labels(), "the question")
        self.assertEqual(box.buttons(), ["OK", "Cancel"])
        wait_until(lambda: field.getState().contains(atspi.STATE_FOCUSED), "the unit field's focus")
        self.rig.type_text(box.window.wid, "furlong")  # its text selected: typing replaces it
        box.keys("Return")
        problem = "Unknown unit 'furlong': use um, nm, mm or m."
        wait_until(lambda: problem in box.labels(), "the reason under the field")
        self.rig.screenshot(box.window.wid, "OpenDialogTest-table-unit")
        wait_until(lambda: field.getState().contains(atspi.STATE_FOCUSED), "the field's focus again")
        self.rig.type_text(box.window.wid, "mm")
        # Tab goes from the field to OK and to Cancel; Enter presses the focused OK.
        ok = self.rig.wait_find(box.accessible, atspi.ROLE_PUSH_BUTTON, "OK")
        cancel = self.rig.wait_find(box.accessible, atspi.ROLE_PUSH_BUTTON, "Cancel")
        box.keys("Tab")
        wait_until(lambda: ok.getState().contains(atspi.STATE_FOCUSED), "OK's focus after Tab")
        box.keys("Tab")
        wait_until(lambda: cancel.getState().contains(atspi.STATE_FOCUSED), "Cancel's focus after Tab")
        box.keys("shift+Tab")
        wait_until(lambda: ok.getState().contains(atspi.STATE_FOCUSED), "OK's focus after Shift+Tab")
        box.keys("Return")
        box.wait_closed()
        actions = [f"type {table}", "fill 1102 mm", "ok", "menu File/Open..."]
        self.load_and_measure(session, [])
        expected = self.expected_page(session, [], actions)
        session.wait_page(expected, "the page of the table's ellipses in millimetres")
        self.assertEqual(expected[1][2], "1 file read")
        self.assertEqual(session.windows(), ["Quorvalen"], "no other box")
        self.finish(session)

    def test_open_a_segmented_image_with_its_pixel_size_asked(self):
        image = shutil.copy(os.path.join(EXAMPLES_DIR, "lumina.png"), self.data_dir)  # states no pixel size
        session = self.start()
        dialog = self.open_dialog(session)
        self.wait_listing(dialog, DATA_FILES)
        dialog.keys("ctrl+l")
        self.rig.type_text(dialog.window.wid, image)
        dialog.keys("Return")
        dialog.wait_closed()
        atspi = self.rig.atspi
        box = session.wait_box("Pixel size", None, "Pixel size")
        field = self.rig.wait_find(box.accessible, atspi.ROLE_TEXT, what="the pixel size field")
        self.assertEqual(wait_text(self.rig, field, "the proposed size", lambda t: t == "1 um"), "1 um")
        wait_until(lambda: "lumina.png does not say the size of its pixels." in box.labels(), "the question")
        wait_until(lambda: field.getState().contains(atspi.STATE_FOCUSED), "the field's focus")
        self.rig.type_text(box.window.wid, "0.5 um")  # its text selected: typing replaces it
        self.rig.screenshot(box.window.wid, "OpenDialogTest-pixel-size")
        box.keys("Return")
        box.wait_closed()
        actions = [f"type {image}", "fill 1102 0.5um", "ok", "menu File/Open..."]
        self.load_and_measure(session, [])
        expected = self.expected_page(session, [], actions)
        session.wait_page(expected, "the page of the image's lumina at half a micrometre a pixel")
        self.assertEqual(expected[1][2], "1 file read")
        self.assertEqual(session.windows(), ["Quorvalen"], "no other box")
        self.finish(session)

    def test_more_files_than_the_old_buffer_held_are_all_loaded(self):
        # 120 names of 38 characters: 4600 characters, more than the 2600 the dialog's
        # buffer once held, when such a choice loaded nothing and said nothing.
        study = os.path.join(self.folder, "study")
        os.makedirs(study)
        names = [f"quercus-robur-ring-2015-sample-{i:03d}.dat" for i in range(120)]
        for i, name in enumerate(names):
            shutil.copy(os.path.join(EXAMPLES_DIR, EXAMPLES[i % len(EXAMPLES)]),
                        os.path.join(study, name))
        self.assertGreater(len(study) + sum(len(n) + 1 for n in names), 2600)
        session = self.start(cwd=study)
        dialog = self.open_dialog(session)
        table = self.wait_listing(dialog, names)
        self.assertTrue(table.getState().contains(self.rig.atspi.STATE_FOCUSED),
                        "the file list has the focus")
        dialog.keys("Home", "ctrl+a")
        cells = table.queryTable()
        wait_equal(lambda: cells.nSelectedRows, len(names), "every row selected")
        dialog.press("Open")
        dialog.wait_closed()
        self.load_and_measure(session, [])
        expected = self.expected_page(session, [], [f"pick {study} *", "menu File/Open..."], cwd=study)
        self.assertEqual(expected[1][2], "120 files read")
        session.wait_page(expected, "the page of all 120 files")
        self.assertEqual(session.windows(), ["Quorvalen"], "no message box")
        self.screenshot(session, "120-files")
        self.finish(session)

    def test_cancel_keeps_the_page(self):
        session = self.start(*self.data("mixed.dat"))
        before = session.wait_line_count(LOADED_PAGE_LINES)
        dialog = self.open_dialog(session)
        self.wait_listing(dialog, DATA_FILES)
        dialog.press("Cancel")
        dialog.wait_closed()
        self.assertEqual(session.page_lines(), before)
        self.assertEqual(session.windows(), ["Quorvalen"], "nothing reported")
        self.finish(session)


class DropTest(ProgramCase):
    """Files dragged from a file manager (a small drag source offering text/uri-list) and
    dropped on the page with the mouse, through XTEST and the real XDND exchange."""

    def drag_to_page(self, session, files):
        source = self.rig.launch([sys.executable, DRAG_SOURCE, *files], cwd=self.data_dir)
        self.addCleanup(source.end)
        window = self.rig.wait_window(source.pid, "Drag source")
        wait_until(lambda: b"ready" in source.stdout(), "the drag source to be mapped")
        sx, sy, sw, sh = self.rig.client_geometry(window.wid)
        px, py, pw, ph = session.page_extents()
        self.rig.x(["xdotool", "mousemove", "--sync", str(sx + sw // 2), str(sy + sh // 2),
                    "mousedown", "1"])
        # GTK starts a drag after a few pixels of motion; then the pointer crosses to the page.
        for step in range(1, 11):
            x = sx + sw // 2 + (px + pw // 2 - sx - sw // 2) * step // 10
            y = sy + sh // 2 + (py + ph // 2 - sy - sh // 2) * step // 10
            self.rig.x(["xdotool", "mousemove", "--sync", str(x), str(y)])
        wait_until(lambda: self.rig.x(["xdotool", "getmouselocation"]).startswith(
            f"x:{px + pw // 2} y:{py + ph // 2} "), "the pointer over the page")
        self.rig.x(["xdotool", "mouseup", "1"])
        wait_until(lambda: b"dropped" in source.stdout(), "the drag to end")

    def test_three_dropped_files_load_as_one_open_of_them(self):
        dropped = ("rectangles.dat", "malformed.dat", "circles.dat")
        session = self.start()
        self.drag_to_page(session, self.data(*dropped))
        # The headless program, given the same drop, shows exactly one box.
        actions = [f"drop {' '.join(self.data(*dropped))}", "ok"]
        transcript = self.reference.headless([], actions, cwd=self.data_dir)
        (caption, icon, text), = message_boxes(transcript)
        self.assertTrue(text.startswith(f"Data file {self.data_dir}/malformed.dat, line 6\n"), text)
        box = session.wait_message_box("Error", "Error")
        self.assertEqual(box.labels(), [text])
        box.press("OK")
        box.wait_closed()
        self.load_and_measure(session, [])
        expected = self.expected_page(session, [], actions)
        session.wait_page(expected, "the page of the first and third file dropped")
        self.assertEqual(expected[1][2], "2 files read")
        self.screenshot(session, "after-drop")
        self.assertEqual(session.windows(), ["Quorvalen"], "one message box only")
        self.finish(session)


class PageTest(ProgramCase):
    """The painted page, read back line by line and pixel by pixel."""

    def test_page_matches_the_headless_paint_after_load_and_two_resizes(self):
        files = self.data(*EXAMPLES)
        session = self.start(*files)
        cw, line_height = self.load_and_measure(session, files)
        for size in (None, (520, 400), (900, 300)):
            with self.subTest(size=size or "as started"):
                if size:
                    session.resize_page(*size)
                expected = self.expected_page(session, files)
                session.wait_page(expected, f"the page at {session.page_size()}")
                self.assertEqual({box[4] for box in session.page_boxes()}, {line_height},
                                 "every line is one line high")
                self.screenshot(session, "page-%dx%d" % session.page_size())
        self.finish(session)

    def test_clear_shows_the_heading_alone(self):
        files = self.data(*EXAMPLES)
        session = self.start(*files)
        self.load_and_measure(session, files)
        session.menu("File", "Clear")
        session.wait_page(self.expected_page(session, files, ["menu File/Clear"]),
                          "the heading alone")
        self.finish(session)

    def assert_ink_where_the_lines_are(self, session, shot):
        """Every line's box holds ink, and the page has no ink outside the boxes."""
        image = Image(shot)
        client_x, client_y, _, _ = self.rig.client_geometry(session.window.wid)
        page_x, page_y, page_w, page_h = session.page_extents()
        left, top = page_x - client_x, page_y - client_y
        background = image.pixel(left + page_w - 1, top + page_h - 1)
        boxes = session.page_boxes()
        for x, y, text, width, height in boxes:
            self.assertTrue(image.ink(left + x, top + y, left + x + width, top + y + height,
                                      background), f"no ink where {text!r} stands at ({x}, {y})")
        # Ink of a glyph may reach a pixel past its advance box.
        inside = set()
        for x, y, _, width, height in boxes:
            inside.update((left + px, top + py) for px in range(x - 1, x + width + 1)
                          for py in range(y, y + height))
        stray = [p for p in image.ink(left, top, left + page_w, top + page_h, background)
                 if p not in inside]
        self.assertEqual(stray[:10], [], f"ink outside the lines ({len(stray)} pixels)")

    def test_pixels_show_the_lines_where_the_layout_puts_them(self):
        files = self.data(*EXAMPLES)
        empty = self.start()
        self.metrics = heading_metrics(empty)
        self.assert_ink_where_the_lines_are(empty, self.screenshot(empty, "heading"))
        self.finish(empty)
        loaded = self.start(*files)
        self.load_and_measure(loaded, files)
        session_page = loaded.wait_page(self.expected_page(loaded, files))
        self.assertEqual(session_page[0][2], HEADING)
        self.assert_ink_where_the_lines_are(loaded, self.screenshot(loaded, "loaded-page"))
        self.finish(loaded)


class SaveClipTest(ProgramCase):
    """SaveClip through the desktop's clipboard, and its refusal."""

    def saveclip(self, session, files, env=None):
        session.menu("SaveClip")
        expected = self.reference.clip(files)
        lines = expected.count(b"\n")
        wait_equal(self.rig.clipboard, expected,
                   f"the clipboard to hold the {lines} lines of quorvalen-report --clip")
        self.assertEqual(session.windows(), ["Quorvalen"], "no message box")

    def test_saveclip_copies_the_values_in_micrometres(self):
        files = self.data(*EXAMPLES)
        self.assertFalse(self.rig.clipboard_owned(), "a fresh desktop's clipboard is empty")
        session = self.start(*files)
        session.wait_line_count(LOADED_PAGE_LINES)
        self.saveclip(session, files)
        self.finish(session)

    def test_numbers_keep_their_point_under_a_decimal_comma_locale(self):
        locales = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout
        self.assertIn("de_DE.utf8", locales.split(),
                      "the de_DE.UTF-8 locale is missing: run scripts/install-deps.sh test")
        files = self.data(*EXAMPLES)
        session = self.start(*files, env={"LANG": GERMAN, "LC_ALL": GERMAN, "LANGUAGE": "de"})
        self.load_and_measure(session, files)
        session.wait_page(self.expected_page(session, files), "the page in the C locale")
        self.saveclip(session, files)
        self.finish(session)

    def test_no_data_to_copy(self):
        refused = (f"Data file {self.data_dir}/malformed.dat, line 6\n"
                   'expected a number, found "198,3" (a decimal comma? numbers use a point)')
        cases = [  # files at start, the message boxes their load shows first
            ((), []),
            (("malformed.dat",), [refused]),
            (("mixed.dat", "malformed.dat"), [refused]),
        ]
        for names, load_messages in cases:
            with self.subTest(files=names):
                files = self.data(*names)
                transcript = self.reference.headless(files, ["menu SaveClip"], cwd=self.data_dir)
                boxes = message_boxes(transcript)
                self.assertEqual(boxes, [(None, "error", m) for m in load_messages]
                                 + [(None, "information", "No data to copy")])
                session = self.start(*files, ready=False)
                for message in load_messages:
                    box = session.wait_message_box("Error", "Error")
                    self.assertEqual(box.labels(), [message])
                    box.press("OK")
                    box.wait_closed()
                session.wait_ready()
                session.menu("SaveClip")
                box = session.wait_message_box("Error", "Information")
                self.assertEqual(box.labels(), ["No data to copy"])
                self.assertEqual(box.buttons(), ["OK"])
                box.press("OK")
                box.wait_closed()
                self.assertFalse(self.rig.clipboard_owned(), "nothing copied")
                self.finish(session)


class DialogTest(ProgramCase):
    """The About box and the File format box, opened and closed every way a person can."""

    CLOSERS = {
        "OK": lambda box: box.press("OK"),
        "Enter": lambda box: box.keys("Return"),
        "Esc": lambda box: box.keys("Escape"),
        "close box": lambda box: box.close_box(),
    }

    def test_about_box(self):
        openers = [  # how it is opened, how it is closed
            ("Help/About ...", lambda s: s.menu("Help", "About ..."), "OK"),
            ("Alt+?", lambda s: s.keys("alt+question"), "Enter"),
            ("Alt+/", lambda s: s.keys("alt+slash"), "Esc"),
            ("Alt+H, A", lambda s: s.keys("alt+h", "a"), "close box"),
        ]
        files = self.data("mixed.dat")
        session = self.start(*files)
        page = session.wait_line_count(LOADED_PAGE_LINES)
        for opener, open_box, closer in openers:
            with self.subTest(opened=opener, closed=closer):
                open_box(session)
                box = session.wait_about()
                self.assertEqual(box.title, "About")
                labels = box.labels()
                self.assertEqual(labels[:1], ["Quorvalen Version 2.0"])
                self.assertEqual(len(labels), 4, labels)
                self.assertEqual(box.buttons(), ["OK"])
                self.CLOSERS[closer](box)
                box.wait_closed()
                self.assertEqual(session.windows(), ["Quorvalen"])
                self.assertEqual(session.page_lines(), page, "the page keeps its state")
        self.finish(session)

    def test_file_format_box(self):
        transcript = self.reference.headless([], ["menu Help/File format"])
        (caption, icon, text), = message_boxes(transcript)
        self.assertEqual((caption, icon), ("File format", "information"))
        session = self.start()
        for closer in self.CLOSERS:
            with self.subTest(closed=closer):
                session.menu("Help", "File format")
                box = session.wait_message_box("File format", "Information")
                self.assertEqual(box.labels(), [text])
                self.assertEqual(box.buttons(), ["OK"])
                self.CLOSERS[closer](box)
                box.wait_closed()
                self.assertEqual(session.windows(), ["Quorvalen"])
        self.finish(session)


class SettingsTest(ProgramCase):
    """Save settings writes the real frame; the next start puts the window back there."""

    def wait_settings(self, frame):
        """Waits until the settings file holds `frame` as Save settings writes it."""
        def read():
            with contextlib.suppress(FileNotFoundError), open(self.settings_path) as f:
                return f.read()
        wait_equal(read, "%d %d %d %d\n" % frame, "the settings file")

    def test_save_settings_and_restart(self):
        session = self.start()
        wid = session.window.wid
        self.rig.move(wid, 150, 120)
        session.resize_page(700, 420)
        wait_equal(lambda: self.rig.frame_geometry(wid)[:2], (150, 120), "the frame's place")
        frame = self.rig.frame_geometry(wid)
        session.menu("File", "Save settings")
        self.wait_settings(frame)
        self.finish(session)

        again = self.start()
        wait_equal(lambda: self.rig.frame_geometry(again.window.wid), frame,
                   "the restarted window's frame")
        self.assertEqual(again.page_size(), (700, 420))
        os.remove(self.settings_path)
        again.menu("File", "Save settings")
        self.wait_settings(frame)
        self.finish(again)


    def test_save_settings_while_minimised_keeps_the_restored_frame(self):
        session = self.start()
        wid = session.window.wid
        self.rig.move(wid, 150, 120)
        wait_equal(lambda: self.rig.frame_geometry(wid)[:2], (150, 120), "the frame's place")
        frame = self.rig.frame_geometry(wid)
        self.rig.x(["xdotool", "windowminimize", "--sync", str(wid)])
        wait_equal(lambda: "_NET_WM_STATE_HIDDEN" in self.rig.x(["xprop", "-id", str(wid), "_NET_WM_STATE"]),
                   True, "the window minimised")
        session.menu("File", "Save settings")
        self.wait_settings(frame)
        self.finish(session)


class HydraulicsWindowTest(ProgramCase):
    """The hydraulics and classes window, used by keyboard and read through accessibility,
    against quorvalen-report on the same files."""

    AREA = "Image area (value and unit, e.g. 1.5 mm2):"
    WIDTH = "Class width (um):"

    def field(self, session, name, role):
        return self.rig.wait_find(session.app, role, name, what=f"the field {name!r}")

    def test_keyboard_values_and_report(self):
        files = self.data("circles.dat", "ellipses.dat")
        session = self.start(*files)
        session.wait_line_count(LOADED_PAGE_LINES)
        session.keys("alt+v", "h")
        window = self.rig.wait_window(session.program.pid, "Hydraulics and classes")
        atspi = self.rig.atspi
        summary = self.field(session, "Summary:", atspi.ROLE_TEXT)
        table = self.field(session, "Class table:", atspi.ROLE_TEXT)
        area = self.field(session, self.AREA, atspi.ROLE_TEXT)
        width = self.field(session, self.WIDTH, atspi.ROLE_TEXT)
        self.field(session, "Save figure...", atspi.ROLE_PUSH_BUTTON)
        self.field(session, "Save table...", atspi.ROLE_PUSH_BUTTON)
        page = self.reference.report("--hydraulics", *files).decode()
        lines = page[page.index("\nHydraulically weighted diameter"):]
        shown = wait_text(self.rig, summary, "the summary", lambda t: t.startswith("Conduits = "))
        self.assertEqual(shown[shown.index("\n"):], lines)
        self.assertEqual(wait_text(self.rig, table, "the class table"),
                         self.reference.report("--classes", *files).decode())
        # The focus starts in the area field; Tab moves to the width, whose text GTK
        # selects, so typing replaces it; Enter applies both.
        wait_until(lambda: area.getState().contains(atspi.STATE_FOCUSED), "the area field's focus")
        self.rig.type_text(window.wid, "1.5 mm2")
        self.rig.keys(window.wid, "Tab")
        self.rig.type_text(window.wid, "5")
        self.rig.keys(window.wid, "Return")
        page = self.reference.report("--hydraulics", "--area=1.5mm2", *files).decode()
        lines = page[page.index("\nHydraulically weighted diameter"):]
        shown = wait_text(self.rig, summary, "the summary with the area", lambda t: "Ks =" in t)
        self.assertEqual(shown[shown.index("\n"):], lines)
        expected = self.reference.report("--classes=5", *files).decode()
        self.assertEqual(width.queryText().getText(0, -1), "5")
        self.assertEqual(wait_text(self.rig, table, "the 5 um classes", lambda t: t == expected), expected)
        self.rig.screenshot(window.wid, f"{type(self).__name__}-hydraulics")
        self.rig.keys(window.wid, "Escape")
        self.rig.wait_window_gone(window.wid)
        self.finish(session)

    def open_hydraulics(self, session):
        session.keys("alt+v", "h")
        return self.rig.wait_window(session.program.pid, "Hydraulics and classes")

    def settings_lines(self):
        with contextlib.suppress(FileNotFoundError), open(self.settings_path) as f:
            return f.read().splitlines()
        return []

    def test_place_is_saved_and_restored(self):
        session = self.start()
        window = self.open_hydraulics(session)
        # Dragged by a person: the window manager moves the frame, the program hears of it.
        self.rig.x(["xdotool", "windowmove", str(window.wid), "300", "200"])
        wait_equal(lambda: self.rig.frame_geometry(window.wid)[:2], (300, 200), "the hydraulics frame's place")
        frame = self.rig.frame_geometry(window.wid)
        main = self.rig.frame_geometry(session.window.wid)
        session.menu("File", "Save settings")
        wait_equal(self.settings_lines, ["%d %d %d %d" % main, "%d %d %d %d" % frame], "the settings file's two lines")
        self.finish(session)

        again = self.start()
        wait_equal(lambda: self.rig.frame_geometry(again.window.wid), main, "the main window's frame")
        reopened = self.open_hydraulics(again)
        wait_equal(lambda: self.rig.frame_geometry(reopened.wid), frame, "the reopened hydraulics frame")
        self.finish(again)

    def test_a_place_off_every_monitor_opens_on_the_screen(self):
        session = self.start(settings="40 30 700 500\n-3000 5000 600 500\n")
        window = self.open_hydraulics(session)

        # Nearest to the place is the screen's lower left corner. The program places the
        # window before the window manager has framed it, with its own estimate of the
        # frame, so the bottom may stop a few pixels short of the screen's; never beyond.
        def placed():
            x, y, w, h = self.rig.frame_geometry(window.wid)
            return x == 0 and y >= 0 and SCREEN[1] - 32 <= y + h <= SCREEN[1] and w <= SCREEN[0]
        wait_until(placed, "the whole hydraulics frame on the screen, in its lower left corner")
        self.finish(session)


    def click(self, accessible):
        """A person's click in the middle of the accessible, through the X server."""
        x, y, w, h = (lambda e: (e.x, e.y, e.width, e.height))(
            accessible.queryComponent().getExtents(self.rig.atspi.DESKTOP_COORDS))
        self.rig.x(["xdotool", "mousemove", "--sync", str(x + w // 2), str(y + h // 2), "click", "1"])

    def save_through_chooser(self, session, button, title, name, filter_index=None):
        """Clicks `button` of the hydraulics window; in GTK's Save dialog titled `title`,
        which starts in the program's folder (the data folder), chooses the filter at
        `filter_index` (from 0) if given, types `name` and presses Return once the dialog
        takes it. Returns the filters' names."""
        atspi = self.rig.atspi
        self.click(self.field(session, button, atspi.ROLE_PUSH_BUTTON))
        dialog = session.wait_box(title, atspi.ROLE_FILE_CHOOSER, title)
        combo = self.rig.wait_find(dialog.accessible, atspi.ROLE_COMBO_BOX, what="the filter list")
        names = [item.name for item in self.rig.find_all(combo, atspi.ROLE_MENU_ITEM)]
        if filter_index is not None:
            combo.querySelection().selectChild(filter_index)
            wait_until(lambda: combo.name == names[filter_index], f"the filter {names[filter_index]!r} chosen")
        self.rig.type_text(dialog.window.wid, name)
        # The name field completes names of the folder's files while one is typed; Return
        # is pressed once the Save button takes it (no completion pending).
        save = self.rig.wait_find(dialog.accessible, atspi.ROLE_PUSH_BUTTON, "Save")
        wait_until(lambda: save.getState().contains(atspi.STATE_SENSITIVE), "the Save button ready")
        self.rig.screenshot(dialog.window.wid, f"{type(self).__name__}-{title}")
        dialog.keys("Return")
        dialog.wait_closed()
        return names

    def test_saves_the_figure_and_every_conduit(self):
        files = self.data("circles.dat", "ellipses.dat")
        session = self.start(*files)
        session.wait_line_count(LOADED_PAGE_LINES)
        session.keys("alt+v", "h")
        window = self.rig.wait_window(session.program.pid, "Hydraulics and classes")
        figure = os.path.join(self.data_dir, "figure.png")
        self.assertEqual(self.save_through_chooser(session, "Save figure...", "Save figure", "figure.png"),
                         ["PNG image", "SVG drawing", "PDF document"])
        reference = os.path.join(self.folder, "report.png")
        self.reference.report("--classes", f"--plot={reference}", *files)
        wait_until(lambda: os.path.exists(figure), "the saved figure")
        with open(figure, "rb") as saved, open(reference, "rb") as expected:
            self.assertEqual(saved.read(), expected.read(), "the report's figure, byte for byte")
        conduits = os.path.join(self.data_dir, "conduits.csv")
        self.assertEqual(self.save_through_chooser(session, "Save table...", "Save table", "conduits.csv", 1),
                         ["Class table (CSV)", "Every conduit (CSV)"])
        wait_until(lambda: os.path.exists(conduits), "the saved per-conduit table")
        with open(conduits, "rb") as saved:
            self.assertEqual(saved.read(), self.reference.report("--per-conduit", *files))
        self.rig.keys(window.wid, "Escape")
        self.rig.wait_window_gone(window.wid)
        self.finish(session)


class ExitTest(ProgramCase):
    """Every way out ends the program with exit code 0 and saves nothing."""

    def test_ways_out(self):
        ways = [
            ("File/Exit", lambda s: s.menu("File", "Exit")),
            ("close box", lambda s: self.rig.request_close(s.window.wid)),
            ("Alt+F4", lambda s: s.keys("alt+F4")),
            ("Alt+F, X", lambda s: s.keys("alt+f", "x")),
        ]
        for name, leave in ways:
            with self.subTest(way=name):
                session = self.start(*self.data("circles.dat"))
                session.wait_line_count(LOADED_PAGE_LINES)
                leave(session)
                self.assert_ended_well(session)
                self.assertFalse(os.path.exists(self.settings_path), "nothing saved")


def test_classes():
    return [obj for obj in globals().values()
            if isinstance(obj, type) and issubclass(obj, ProgramCase) and obj is not ProgramCase]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--program", default=os.environ.get("QUORVALEN_GUI_PROGRAM"))
    parser.add_argument("--headless", default=os.environ.get("QUORVALEN_GUI_HEADLESS"))
    parser.add_argument("--report", default=os.environ.get("QUORVALEN_GUI_REPORT"))
    parser.add_argument("--out", default=os.path.join(os.getcwd(), "gui-test-output"))
    parser.add_argument("--list-classes", action="store_true")
    parser.add_argument("tests", nargs="*")
    args = parser.parse_args()
    if args.list_classes:
        print("\n".join(cls.__name__ for cls in test_classes()))
        return 0
    for name in ("program", "headless", "report"):
        if not getattr(args, name):
            parser.error(f"--{name} is required")
    vars(CONFIG).update(program=os.path.abspath(args.program),
                        headless=os.path.abspath(args.headless),
                        report=os.path.abspath(args.report), out=os.path.abspath(args.out))
    if args.tests:
        suite = unittest.defaultTestLoader.loadTestsFromNames(args.tests, sys.modules[__name__])
        result = unittest.TextTestRunner(verbosity=2).run(suite)
        return 0 if result.wasSuccessful() else 1
    return run_each_class(os.path.abspath(__file__), test_classes(), [
        "--program", CONFIG.program, "--headless", CONFIG.headless, "--report", CONFIG.report,
        "--out", CONFIG.out])


if __name__ == "__main__":
    sys.exit(main())
