"""Quorvalen's window as a person meets it on a rig, and what it should show there.

`Session` is one run of the program: its window, its menu, its results page read line by
line through accessibility, its boxes and dialogs. `Reference` asks the program's two
window-less twins what the same actions must give: the headless desktop (`quorvalen-headless`)
for the painted page and the boxes, `quorvalen-report` for the clipboard text and the layout.
"""

import re
import subprocess

from rig import RigError, wait_equal, wait_until

MAIN_TITLE = "Quorvalen"
PAGE_NAME = "Results page"
HEADING = "Razizez Quorvalen"
LOADED_PAGE_LINES = 38

# GTK's own complaints when a menu item in a closed menu is activated through its
# accessible action (as a screen reader does): GtkMenuItemAccessible walks up its parents
# looking for a menu to close and casts the window's GtkToplevelAccessible on the way. They
# come from the toolkit and the route the test takes, never from the program.
TOOLKIT_NOISE = (
    "invalid cast from 'GtkToplevelAccessible' to 'GtkAccessible'",
    "gtk_accessible_get_widget: assertion 'GTK_IS_ACCESSIBLE (accessible)' failed",
)


def unescape(text):
    """Undoes the transcript's C escapes (\\r \\n \\0 \\xNN \\\\ \\")."""
    out, i = bytearray(), 0
    raw = text.encode("latin-1")
    simple = {ord("r"): b"\r", ord("n"): b"\n", ord("t"): b"\t", ord("0"): b"\0",
              ord("\\"): b"\\", ord('"'): b'"'}
    while i < len(raw):
        if raw[i] == ord("\\") and i + 1 < len(raw):
            if raw[i + 1] == ord("x"):
                out.append(int(raw[i + 2:i + 4], 16))
                i += 4
                continue
            out += simple.get(raw[i + 1], bytes([raw[i + 1]]))
            i += 2
            continue
        out.append(raw[i])
        i += 1
    return out.decode("utf-8", errors="surrogateescape")


_QUOTED = r'"((?:[^"\\]|\\.)*)"'
_PAINT_LINE = re.compile(rf"^  (-?\d+) (-?\d+) {_QUOTED}$")
_MESSAGE_BOX = re.compile(
    rf"^messagebox owner \S+ caption (?:{_QUOTED}|\(default\)) icon (\w+) text {_QUOTED}")


def last_paint(transcript):
    """The lines of the transcript's last paint with text, as (x, y, text)."""
    paints, current = [], None
    for line in transcript.splitlines():
        if line.startswith("paint "):
            current = []
            paints.append(current)
        elif current is not None and (match := _PAINT_LINE.match(line)):
            current.append((int(match.group(1)), int(match.group(2)), unescape(match.group(3))))
        else:
            current = None
    painted = [p for p in paints if p]
    if not painted:
        raise AssertionError(f"the transcript has no paint with text:\n{transcript}")
    return painted[-1]


def message_boxes(transcript):
    """Every message box of the transcript as (caption or None, icon, text)."""
    boxes = []
    for line in transcript.splitlines():
        if match := _MESSAGE_BOX.match(line):
            caption = unescape(match.group(1)) if match.group(1) is not None else None
            boxes.append((caption, match.group(2), unescape(match.group(3))))
    return boxes


class Reference:
    """What the same actions give on the program's window-less twins."""

    def __init__(self, headless, report):
        self.headless_path, self.report_path = headless, report

    def headless(self, files=(), actions=(), metrics=(8, 16), cwd=None):
        """The transcript of a headless run that starts with `files` and does `actions`."""
        argv = [self.headless_path, "--text-metrics", f"{metrics[0]},{metrics[1]}", *files]
        result = subprocess.run(argv, input="".join(a + "\n" for a in actions).encode(),
                                capture_output=True, cwd=cwd, timeout=60)
        transcript = result.stdout.decode("latin-1")
        if result.returncode != 0 or "! fault" in transcript:
            raise AssertionError(f"{' '.join(argv)} failed ({result.returncode}):\n"
                                 f"{transcript}{result.stderr.decode(errors='replace')}")
        return transcript

    def page(self, files, width, height, metrics, cwd=None):
        """The page the headless program paints last for these files in a client area of
        width x height, at these font metrics."""
        return last_paint(self.headless(files, [f"size {width} {height}"], metrics, cwd))

    def report(self, *args, expect_status=0):
        result = subprocess.run([self.report_path, *args], capture_output=True, timeout=60)
        if result.returncode != expect_status:
            raise AssertionError(f"quorvalen-report {' '.join(args)} exited "
                                 f"{result.returncode}: {result.stderr!r}")
        return result.stdout

    def refusals(self, *files):
        """The lines quorvalen-report prints for refused files: message, colon, reason."""
        result = subprocess.run([self.report_path, *files], capture_output=True, timeout=60)
        prefix = "quorvalen-report: "
        return [line[len(prefix):] for line in result.stderr.decode(errors="replace").splitlines()
                if line.startswith(prefix)]

    def clip(self, files):
        """The bytes SaveClip must put on the clipboard after loading `files`."""
        return self.report("--clip", *files)

    def layout(self, files, width, metrics):
        text = self.report("--layout", f"{width},{metrics[0]},{metrics[1]}", *files)
        lines = []
        for row in text.decode("latin-1").splitlines():
            x, y, line = row.split("\t", 2)
            lines.append((int(x), int(y), line))
        return lines


class Box:
    """A message box, the About box or the Open dialog: its X window and its accessible."""

    def __init__(self, session, window, accessible):
        self.session, self.window, self.accessible = session, window, accessible

    @property
    def title(self):
        return self.session.rig.title(self.window.wid)

    def labels(self):
        """The texts of its showing labels, in the order of the accessibility tree."""
        rig = self.session.rig
        return [label.name for label in rig.find_all(self.accessible, rig.atspi.ROLE_LABEL)
                if label.name and _showing(rig, label)]

    def buttons(self):
        rig = self.session.rig
        return [b.name for b in rig.find_all(self.accessible, rig.atspi.ROLE_PUSH_BUTTON)
                if _showing(rig, b)]

    def press(self, name):
        rig = self.session.rig
        rig.activate(rig.wait_find(self.accessible, rig.atspi.ROLE_PUSH_BUTTON, name))

    def keys(self, *keys):
        self.session.rig.keys(self.window.wid, *keys)

    def close_box(self):
        self.session.rig.request_close(self.window.wid)

    def wait_closed(self):
        self.session.rig.wait_window_gone(self.window.wid)


def _showing(rig, accessible):
    return accessible.getState().contains(rig.atspi.STATE_SHOWING)


class Session:
    """One run of the program on the rig."""

    def __init__(self, rig, program):
        self.rig, self.program = rig, program
        self.app = rig.application(program.pid)
        self.window = self.page_accessible = None

    def wait_ready(self):
        """Waits until the main window is mapped and its page is known to accessibility."""
        self.window = self.rig.wait_window(self.program.pid, MAIN_TITLE)
        self.page_accessible = self.rig.wait_find(self.app, self.rig.atspi.ROLE_DRAWING_AREA,
                                                  PAGE_NAME)
        return self

    # -- the results page -----------------------------------------------------------------

    def page_extents(self):
        """(x, y, width, height) of the page on the screen."""
        extents = self.page_accessible.queryComponent().getExtents(self.rig.atspi.DESKTOP_COORDS)
        return (extents.x, extents.y, extents.width, extents.height)

    def page_size(self):
        return self.page_extents()[2:]

    def page_lines(self):
        """The painted lines as the page exposes them: (x, y, text) relative to the page's
        top-left corner, in the page's order."""
        return [box[:3] for box in self.page_boxes()]

    def page_boxes(self):
        """The painted lines as (x, y, text, width, height), relative to the page. Each
        line's text must read the same through its name and its Text interface."""
        page_x, page_y, _, _ = self.page_extents()
        boxes = []
        for line in self.rig.find_all(self.page_accessible, depth=1):
            text = line.queryText().getText(0, -1)
            if text != line.name:
                raise AssertionError(f"a page line's name {line.name!r} differs from its "
                                     f"text {text!r}")
            box = line.queryComponent().getExtents(self.rig.atspi.DESKTOP_COORDS)
            boxes.append((box.x - page_x, box.y - page_y, text, box.width, box.height))
        return boxes

    def wait_page(self, expected, what=None):
        """Waits until the page shows exactly `expected` ((x, y, text) lines) and returns it;
        on timeout the message shows the first difference."""
        seen = []

        def shows_expected():
            seen[:] = self.page_lines()
            return seen == list(expected)
        try:
            wait_until(shows_expected, what or "the page to show the expected lines")
        except RigError as error:
            raise RigError(f"{error}\n{describe_difference(expected, seen)}") from None
        return seen

    def wait_line_count(self, count):
        return wait_until(lambda: (lines := self.page_lines()) and len(lines) == count and lines,
                          f"the page to hold {count} lines")

    def metrics(self):
        """(cw, L) of the page's font, read from a loaded page: the heading stands at 2·L,
        and "SD = ..." stands 4·cw right of "Mean diameter =  ..." above it."""
        lines = self.page_lines()
        heading = next(line for line in lines if line[2] == HEADING)
        for upper, lower in zip(lines, lines[1:]):
            if upper[2].startswith("Mean diameter =  ") and lower[2].startswith("SD = "):
                return ((lower[0] - upper[0]) // 4, heading[1] // 2)
        raise AssertionError(f"no loaded page to read the font from: {lines}")

    # -- acting -------------------------------------------------------------------------

    def menu(self, *path):
        """Chooses a menu item through its accessible action, as a screen reader does."""
        self.rig.activate(self.rig.menu_item(self.app, *path))

    def keys(self, *keys):
        self.rig.keys(self.window.wid, *keys)

    def resize_page(self, width, height):
        """Sizes the window so that the page becomes width x height, and waits until it has."""
        _, _, page_w, page_h = self.page_extents()
        _, _, window_w, window_h = self.rig.client_geometry(self.window.wid)
        self.rig.resize(self.window.wid, window_w - page_w + width, window_h - page_h + height)
        wait_equal(self.page_size, (width, height), "the page's size after resizing")

    # -- boxes and dialogs --------------------------------------------------------------

    def wait_box(self, title, role, name=None):
        """Waits for a window of the program titled `title` and its accessible of `role`
        (named `name`), and returns both as a Box."""
        window = self.rig.wait_window(self.program.pid, title)
        accessible = self.rig.wait_find(self.app, role, name, where=lambda a: _showing(self.rig, a),
                                        what=f"the accessible of the {title!r} window")
        return Box(self, window, accessible)

    def wait_message_box(self, title, kind):
        """A GTK message box: X title = the caption, accessible name = its kind."""
        return self.wait_box(title, self.rig.atspi.ROLE_ALERT, kind)

    def wait_about(self):
        return self.wait_box("About", None, "About")

    def wait_open_dialog(self):
        return self.wait_box("Open a file", self.rig.atspi.ROLE_FILE_CHOOSER, "Open a file")

    def windows(self):
        """Titles of the program's windows that are mapped."""
        return sorted(w.title for w in self.rig.windows()
                      if w.pid == self.program.pid and self.rig.is_viewable(w.wid))

    # -- ending -------------------------------------------------------------------------

    def complaints(self):
        """GLib/GTK warnings and criticals the program wrote (but for the toolkit's own
        noise when menu items are activated through accessibility), and the faults our
        Win32 layer caught in the program ("quorvalen: fault: ...")."""
        text = self.program.stderr().decode(errors="replace")
        return [line for line in text.splitlines()
                if (re.search(r"-(CRITICAL|WARNING) \*\*", line)
                    and not any(noise in line for noise in TOOLKIT_NOISE))
                or line.startswith("quorvalen: fault:")]


def describe_difference(expected, seen):
    expected, seen = list(expected), list(seen)
    if len(expected) != len(seen):
        head = f"expected {len(expected)} lines, the page has {len(seen)}"
    else:
        head = f"{len(expected)} lines"
    for i, (want, got) in enumerate(zip(expected, seen)):
        if want != got:
            return f"{head}; first difference at line {i}: expected {want}, page {got}"
    return f"{head}; expected {expected}, page {seen}"


# --- pixels ---------------------------------------------------------------------------

class Image:
    """An RGB image read from a screenshot, through ImageMagick's PPM output."""

    def __init__(self, path):
        data = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], check=True,
                              capture_output=True, timeout=60).stdout
        header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
        self.width, self.height = int(header.group(1)), int(header.group(2))
        self.pixels = data[header.end():]

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.pixels[i:i + 3])

    def ink(self, left, top, right, bottom, background):
        """The pixels of the rectangle [left, right) x [top, bottom) that differ from
        `background`, as (x, y) pairs."""
        return [(x, y) for y in range(max(top, 0), min(bottom, self.height))
                for x in range(max(left, 0), min(right, self.width))
                if self.pixel(x, y) != background]
