"""A private desktop for driving real GTK windows from tests and benchmarks.

`Rig` starts an X server (Xvfb, display number chosen by the server itself, so parallel
runs never collide), a private D-Bus session, the accessibility bus and a small window
manager (openbox, so that placement, the close box and Alt+F4 behave as on a desktop).
Programs started in it are read and driven the way a person's assistive tools see them:
through AT-SPI for widgets and text, and through X for titles, geometry, icons, keys, the
clipboard and pixels. Every process the rig starts runs in its own process group and is
ended by id, with everything it spawned, when the rig closes, also after a failure or
Ctrl-C.

Everything waits for conditions by bounded polling and says which condition failed.

Run with Debian's /usr/bin/python3: pyatspi and gi are Debian packages.
"""

import atexit
import contextlib
import ctypes
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# Seconds a condition may take before the wait gives up. A loaded two-core machine and the
# sanitizer build are both slow; QUORVALEN_GUI_TIMEOUT_SCALE stretches every bound.
TIMEOUT_SCALE = float(os.environ.get("QUORVALEN_GUI_TIMEOUT_SCALE", "1"))
DEFAULT_TIMEOUT = 20.0 * TIMEOUT_SCALE
POLL_INTERVAL = 0.02

AT_SPI_BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


class RigError(AssertionError):
    """A condition that did not come true, or a desktop that could not be set up.

    An AssertionError, so that unittest reports it as a failure of the behaviour under
    test rather than as an error of the test code."""


class ToolError(Exception):
    """An X tool that failed; inside a wait it only means "not yet"."""


def wait_until(condition, what, timeout=None, interval=POLL_INTERVAL):
    """Polls `condition()` until it returns something truthy and returns that.

    On timeout raises RigError naming `what`, with the last value or exception seen, so a
    failure says which condition never came true and how far it got."""
    deadline = time.monotonic() + (DEFAULT_TIMEOUT if timeout is None else timeout)
    last = None
    while True:
        try:
            value = condition()
            if value:
                return value
            last = repr(value)
        except RigError:
            raise
        except Exception as exc:  # a window or widget that is not there yet
            last = f"{type(exc).__name__}: {exc}"
        if time.monotonic() >= deadline:
            raise RigError(f"timed out waiting for {what} (last seen: {last})")
        time.sleep(interval)


def wait_equal(read, expected, what, timeout=None, interval=POLL_INTERVAL):
    """Polls `read()` until it returns `expected`; on timeout the message shows what it
    returned last."""
    seen = []

    def matches():
        seen[:] = [read()]
        return seen[0] == expected
    try:
        wait_until(matches, what, timeout, interval)
    except RigError as error:
        shown = repr(seen[0]) if seen else "nothing"
        raise RigError(f"{error}\n  expected: {expected!r:.400}\n  last read: {shown:.400}") from None
    return seen[0]


# --- processes -------------------------------------------------------------------------

_PR_SET_PDEATHSIG = 1
_libc = ctypes.CDLL(None, use_errno=True)


def _child_setup():
    """Runs in each child before exec: its own process group, and SIGTERM when the test
    process dies however it dies (a ctest timeout kills with SIGKILL, which no handler
    sees)."""
    os.setpgid(0, 0)
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGTERM, 0, 0, 0)


def _process_tree(root):
    """The ids of `root` and every process below it, read from /proc."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", "rb") as f:
                stat = f.read()
        except OSError:
            continue
        # The command name may hold spaces and parentheses: the fields after it start
        # after the last ')'.
        fields = stat[stat.rfind(b")") + 2:].split()
        children.setdefault(int(fields[1]), []).append(int(entry))
    tree, todo = [], [root]
    while todo:
        pid = todo.pop()
        tree.append(pid)
        todo.extend(children.get(pid, []))
    return tree


def _signal_quietly(pid, sig):
    with contextlib.suppress(ProcessLookupError, PermissionError):
        os.kill(pid, sig)


def _alive(pid):
    """True while `pid` exists and is not a zombie."""
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            stat = f.read()
    except OSError:
        return False
    return stat[stat.rfind(b")") + 2:][:1] != b"Z"


def end_process_tree(popen, grace=5.0):
    """Ends a started process and everything it spawned, by id: SIGTERM, then SIGKILL for
    whatever is still there after `grace` seconds. Returns the exit status of `popen`."""
    tree = _process_tree(popen.pid)
    for pid in tree:
        _signal_quietly(pid, signal.SIGTERM)
    deadline = time.monotonic() + grace
    while time.monotonic() < deadline:
        popen.poll()
        if not any(_alive(pid) for pid in tree):
            break
        time.sleep(POLL_INTERVAL)
    for pid in tree:
        if _alive(pid):
            _signal_quietly(pid, signal.SIGKILL)
    with contextlib.suppress(subprocess.TimeoutExpired):
        popen.wait(timeout=grace)
    return popen.returncode


class Program:
    """A program started on the rig's desktop. Its standard output and error go to files
    (a pipe nobody reads would stop a program that writes many warnings)."""

    def __init__(self, popen, argv, out_path, err_path):
        self.popen = popen
        self.pid = popen.pid
        self.argv = argv
        self.out_path, self.err_path = out_path, err_path

    def running(self):
        return self.popen.poll() is None

    def exit_code(self, timeout=None):
        """Waits for the program to end by itself and returns its exit code (negative: the
        signal that ended it)."""
        wait_until(lambda: not self.running(),
                   f"{os.path.basename(self.argv[0])} (pid {self.pid}) to exit", timeout)
        return self.popen.returncode

    def end(self):
        """Ends the program and everything it started, if anything is still running."""
        if self.popen.poll() is None or _process_tree(self.pid)[1:]:
            end_process_tree(self.popen)

    def stdout(self):
        return _read_file(self.out_path)

    def stderr(self):
        return _read_file(self.err_path)


def _read_file(path):
    with open(path, "rb") as f:
        return f.read()


# --- X facts ---------------------------------------------------------------------------

class XWindow:
    """A managed top-level window as the window manager lists it."""

    def __init__(self, wid, pid, wm_class, title):
        self.wid, self.pid, self.wm_class, self.title = wid, pid, wm_class, title

    def __repr__(self):
        return f"XWindow({self.wid}, pid={self.pid}, class={self.wm_class!r}, title={self.title!r})"


_open_rigs = []


@atexit.register
def _close_open_rigs():
    """A run stopped by Ctrl-C may skip the test framework's cleanups: close what is open."""
    for rig in list(_open_rigs):
        rig.close()


class Rig:
    """A private X desktop with D-Bus, the accessibility bus and openbox.

        with Rig(out_dir) as rig:
            app = rig.launch([program, "a.dat"])
            window = rig.wait_window(app.pid, "Quorvalen")
            ...
    """

    def __init__(self, out_dir=None, width=1280, height=1024):
        self.out_dir = out_dir
        self.width, self.height = width, height
        self.env = None
        self._helpers = []   # (name, Popen), ended in reverse order
        self._programs = []
        self._tmp = None
        self._atspi = None
        self._old_sigterm = None

    # -- life ---------------------------------------------------------------------------

    def __enter__(self):
        self._old_sigterm = signal.signal(signal.SIGTERM, _interrupt)
        _open_rigs.append(self)
        try:
            self._start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def _start(self):
        self._tmp = tempfile.mkdtemp(prefix="quorvalen-gui-rig-")
        self.env = self._private_environment()
        self._start_x_server()
        self._start_session_bus()
        self._start_accessibility_bus()
        self._start_window_manager()
        if self.out_dir:
            os.makedirs(self.out_dir, exist_ok=True)

    def close(self):
        """Ends every program and helper the rig started, newest first."""
        if self in _open_rigs:
            _open_rigs.remove(self)
        for program in reversed(self._programs):
            program.end()
        self._programs.clear()
        while self._helpers:
            _, popen = self._helpers.pop()
            end_process_tree(popen)
        if self.env:
            self._end_strays()
        if self._tmp:
            shutil.rmtree(self._tmp, ignore_errors=True)
            self._tmp = None
        if self._old_sigterm is not None:
            signal.signal(signal.SIGTERM, self._old_sigterm)
            self._old_sigterm = None

    def _end_strays(self):
        """Ends what left the process tree on its own (the accessibility registry is started
        by bus activation and detaches): anything still running with this desktop's private
        runtime folder in its environment, found by id."""
        marker = f"XDG_RUNTIME_DIR={self.env['XDG_RUNTIME_DIR']}".encode() + b"\0"
        strays = []
        for entry in os.listdir("/proc"):
            if entry.isdigit() and int(entry) != os.getpid():
                with contextlib.suppress(OSError):
                    with open(f"/proc/{entry}/environ", "rb") as f:
                        if marker in f.read() and _alive(int(entry)):
                            strays.append(int(entry))
        for pid in strays:
            _signal_quietly(pid, signal.SIGTERM)
        with contextlib.suppress(RigError):
            wait_until(lambda: not any(_alive(pid) for pid in strays), "strays to end", 5)
        for pid in strays:
            if _alive(pid):
                _signal_quietly(pid, signal.SIGKILL)

    def _private_environment(self):
        """The environment of everything on this desktop: the caller's, with a home, a
        runtime folder and settings of its own, so no test reads or writes the user's files
        (the file chooser records recent files, GTK reads settings)."""
        env = dict(os.environ)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                     "AT_SPI_BUS_ADDRESS", "NO_AT_BRIDGE", "GTK_MODULES", "SESSION_MANAGER"):
            env.pop(name, None)
        home = os.path.join(self._tmp, "home")
        runtime = os.path.join(self._tmp, "runtime")
        os.makedirs(home)
        os.makedirs(runtime, mode=0o700)
        env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                   XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_RUNTIME_DIR=runtime,
                   GDK_BACKEND="x11", GSETTINGS_BACKEND="memory", GIO_USE_VFS="local",
                   LANG=env.get("LANG") or "C.UTF-8")
        return env

    def _helper(self, name, argv, **kwargs):
        """Starts a process of the desktop itself; what it writes goes to a log file of the
        rig, unless the caller reads it."""
        log = open(os.path.join(self._tmp, f"{name}.log"), "ab")
        kwargs.setdefault("stdout", log)
        kwargs.setdefault("stderr", log)
        with log:
            popen = subprocess.Popen(argv, env=self.env, stdin=subprocess.DEVNULL,
                                     preexec_fn=_child_setup, **kwargs)
        self._helpers.append((name, popen))
        return popen

    def _start_x_server(self):
        read_fd, write_fd = os.pipe()
        try:
            xvfb = self._helper("Xvfb", [
                "Xvfb", "-displayfd", str(write_fd), "-screen", "0",
                f"{self.width}x{self.height}x24", "-nolisten", "tcp", "-noreset"],
                pass_fds=(write_fd,))
            os.close(write_fd)
            write_fd = -1
            number = self._read_display_number(read_fd, xvfb)
        finally:
            os.close(read_fd)
            if write_fd >= 0:
                os.close(write_fd)
        self.display = f":{number}"
        self.env["DISPLAY"] = self.display
        wait_until(lambda: self._quiet(["xdpyinfo"]) == 0, f"X server {self.display} to answer")

    @staticmethod
    def _read_display_number(fd, xvfb):
        data = b""
        deadline = time.monotonic() + DEFAULT_TIMEOUT
        while not data.endswith(b"\n"):
            remaining = deadline - time.monotonic()
            if remaining <= 0 or xvfb.poll() is not None:
                raise RigError("Xvfb did not report its display number")
            ready, _, _ = select.select([fd], [], [], min(remaining, 0.5))
            if ready:
                chunk = os.read(fd, 64)
                if not chunk:
                    continue
                data += chunk
        return int(data.strip())

    def _start_session_bus(self):
        bus = self._helper("dbus-daemon", [
            "dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
            stdout=subprocess.PIPE)
        address = _read_line(bus.stdout, "the session bus address")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def _start_accessibility_bus(self):
        self._helper("at-spi-bus-launcher", [AT_SPI_BUS_LAUNCHER, "--launch-immediately"])
        reply = wait_until(lambda: self._bus_address(), "the accessibility bus to start")
        self.a11y_bus_address = reply

    def _bus_address(self):
        result = subprocess.run(
            ["dbus-send", "--session", "--dest=org.a11y.Bus", "--print-reply=literal",
             "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
            env=self.env, capture_output=True, text=True, timeout=10)
        return result.stdout.strip() if result.returncode == 0 else None

    def _start_window_manager(self):
        # openbox sometimes fails on a display that has only just started: once more.
        for attempt in (1, 2):
            openbox = self._helper("openbox", ["openbox", "--sm-disable"])
            wait_until(lambda: openbox.poll() is not None or self._wm_running(),
                       "openbox to manage the screen")
            if openbox.poll() is None:
                return
            self._helpers.remove(("openbox", openbox))
        log = _read_file(os.path.join(self._tmp, "openbox.log")).decode(errors="replace")
        raise RigError(f"openbox exited twice: {log.strip()}")

    def _wm_running(self):
        out = self.x(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)
        return "window id" in out

    def scratch(self, prefix):
        """A new folder inside the rig's own, removed with the rig whatever happens."""
        return tempfile.mkdtemp(prefix=prefix, dir=self._tmp)

    # -- running things -----------------------------------------------------------------

    def x(self, argv, check=True, binary=False):
        """Runs an X tool (xdotool, wmctrl, xprop …) on this desktop; returns its output."""
        result = subprocess.run(argv, env=self.env, capture_output=True,
                                text=not binary, timeout=30 * TIMEOUT_SCALE)
        if check and result.returncode != 0:
            raise ToolError(f"{' '.join(argv)} failed ({result.returncode}): "
                           f"{result.stderr.strip() if not binary else result.stderr!r}")
        return result.stdout

    def _quiet(self, argv):
        return subprocess.run(argv, env=self.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=30).returncode

    def launch(self, argv, cwd=None, env=None):
        """Starts a program on this desktop in its own process group; `env` adds to or
        overrides the desktop's environment (a value of None removes a variable)."""
        child_env = dict(self.env)
        for name, value in (env or {}).items():
            if value is None:
                child_env.pop(name, None)
            else:
                child_env[name] = value
        argv = [str(a) for a in argv]
        stem = os.path.join(self._tmp, f"program-{len(self._programs)}")
        with open(stem + ".out", "wb") as out, open(stem + ".err", "wb") as err:
            popen = subprocess.Popen(argv, cwd=cwd, env=child_env, stdin=subprocess.DEVNULL,
                                     stdout=out, stderr=err, preexec_fn=_child_setup)
        program = Program(popen, argv, stem + ".out", stem + ".err")
        self._programs.append(program)
        return program

    # -- windows ------------------------------------------------------------------------

    def windows(self):
        """Every window the window manager manages, with its pid, WM_CLASS and title."""
        listing = self.x(["wmctrl", "-l", "-p", "-x"], check=False)
        found = []
        for line in listing.splitlines():
            parts = line.split(None, 5)
            if len(parts) < 5:
                continue
            title = parts[5] if len(parts) > 5 else ""
            found.append(XWindow(int(parts[0], 16), int(parts[2]), parts[3], title))
        return found

    def find_window(self, pid=None, title=None):
        for window in self.windows():
            if (pid is None or window.pid == pid) and (title is None or window.title == title):
                if self.is_viewable(window.wid):
                    return window
        return None

    def wait_window(self, pid=None, title=None, timeout=None):
        """Waits until a window of `pid` with `title` is managed and mapped."""
        return wait_until(lambda: self.find_window(pid, title),
                          f"a mapped window titled {title!r} of pid {pid}", timeout)

    def wait_window_gone(self, wid, timeout=None):
        wait_until(lambda: all(w.wid != wid for w in self.windows()),
                   f"window 0x{wid:x} to close", timeout)

    def is_viewable(self, wid):
        out = self.x(["xwininfo", "-id", str(wid)], check=False)
        return "Map State: IsViewable" in out

    def title(self, wid):
        out = self.x(["xprop", "-id", str(wid), "_NET_WM_NAME"])
        match = re.search(r'= "(.*)"$', out.strip())
        return _unescape_xprop(match.group(1)) if match else None

    def wm_class(self, wid):
        """(res_name, res_class) of WM_CLASS."""
        out = self.x(["xprop", "-id", str(wid), "WM_CLASS"])
        names = re.findall(r'"((?:[^"\\]|\\.)*)"', out)
        return tuple(names)

    def icon_sizes(self, wid):
        """The sizes of the images in _NET_WM_ICON, as (width, height) pairs."""
        out = self.x(["xprop", "-id", str(wid), "_NET_WM_ICON"])
        return sorted({(int(w), int(h)) for w, h in re.findall(r"Icon \((\d+) x (\d+)\)", out)})

    def client_geometry(self, wid):
        """(x, y, width, height) of the window itself, without decorations, on the screen."""
        out = self.x(["xwininfo", "-id", str(wid)])
        value = lambda key: int(re.search(rf"{key}:\s+(-?\d+)", out).group(1))
        return (value("Absolute upper-left X"), value("Absolute upper-left Y"),
                value("Width"), value("Height"))

    def frame_extents(self, wid):
        """(left, right, top, bottom) decoration widths the window manager added."""
        out = self.x(["xprop", "-id", str(wid), "_NET_FRAME_EXTENTS"])
        numbers = re.findall(r"-?\d+", out.split("=", 1)[1]) if "=" in out else []
        if len(numbers) != 4:
            raise RigError(f"no _NET_FRAME_EXTENTS on 0x{wid:x}: {out.strip()}")
        return tuple(int(n) for n in numbers)

    def frame_geometry(self, wid):
        """(left, top, width, height) of the outer frame, decorations included."""
        x, y, w, h = self.client_geometry(wid)
        left, right, top, bottom = self.frame_extents(wid)
        return (x - left, y - top, w + left + right, h + top + bottom)

    def keys(self, wid, *keys):
        """Sends raw keys through XTEST to `wid` after activating it (the window manager
        sees these, so Alt+F4 works)."""
        self.x(["xdotool", "windowactivate", "--sync", str(wid), "key", "--clearmodifiers",
                *keys])

    def type_text(self, wid, text):
        self.x(["xdotool", "windowactivate", "--sync", str(wid), "type", "--delay", "10",
                "--clearmodifiers", text])

    def request_close(self, wid):
        """The close box: the window manager's close request (WM_DELETE_WINDOW)."""
        self.x(["wmctrl", "-i", "-c", hex(wid)])

    def resize(self, wid, width, height):
        """Sizes the window itself (the frame grows around it)."""
        self.x(["xdotool", "windowsize", str(wid), str(width), str(height)])

    def move(self, wid, x, y):
        self.x(["wmctrl", "-i", "-r", hex(wid), "-e", f"0,{x},{y},-1,-1"])

    # -- clipboard ----------------------------------------------------------------------

    def clipboard(self):
        """The CLIPBOARD selection's text as bytes, or None while nobody owns it."""
        result = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=self.env,
                                capture_output=True, timeout=30 * TIMEOUT_SCALE)
        return result.stdout if result.returncode == 0 else None

    def clipboard_owned(self):
        return subprocess.run(["xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"],
                              env=self.env, capture_output=True,
                              timeout=30 * TIMEOUT_SCALE).returncode == 0

    def wait_clipboard(self, timeout=None):
        """Waits until someone owns the clipboard and returns its text."""
        wait_until(self.clipboard_owned, "the clipboard to have an owner", timeout)
        text = []
        wait_until(lambda: text.append(self.clipboard()) or text[-1] is not None,
                   "the clipboard's text", timeout)
        return text[-1]

    # -- pixels -------------------------------------------------------------------------

    def screenshot(self, wid, name):
        """Saves the window's pixels as `name`.png in the run's output folder."""
        path = os.path.join(self.out_dir or self._tmp, name + ".png")
        self.x(["import", "-window", str(wid), "-depth", "8", path])
        return path

    # -- accessibility ------------------------------------------------------------------

    @property
    def atspi(self):
        """The pyatspi module, connected to this desktop's accessibility bus.

        Imported only now: it connects once per process, to the bus it finds at import."""
        if self._atspi is None:
            os.environ["DISPLAY"] = self.display
            os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.env["DBUS_SESSION_BUS_ADDRESS"]
            os.environ["AT_SPI_BUS_ADDRESS"] = self.a11y_bus_address
            import pyatspi
            self._atspi = pyatspi
        return self._atspi

    def application(self, pid, timeout=None):
        """The accessible application of process `pid`, once it has registered."""
        def lookup():
            desktop = self.atspi.Registry.getDesktop(0)
            desktop.clear_cache()
            for app in _children(desktop):
                if app is not None and app.get_process_id() == pid:
                    return app
            return None
        return wait_until(lookup, f"the accessible application of pid {pid}", timeout)

    def find(self, root, role=None, name=None, where=None, depth=40):
        """The first accessible under `root` (breadth first) with this role and name for
        which `where(accessible)` holds; None when there is none."""
        found = self.find_all(root, role, name, where, depth, first=True)
        return found[0] if found else None

    def find_all(self, root, role=None, name=None, where=None, depth=40, first=False):
        # What a program shows changes under the test's eyes: read the subtree afresh
        # rather than from what this process remembers of it.
        with contextlib.suppress(Exception):
            root.clear_cache()
        matches, level = [], [root]
        for _ in range(depth):
            following = []
            for node in level:
                for child in _children(node):
                    if child is None:
                        continue
                    if ((role is None or child.getRole() == role)
                            and (name is None or child.name == name)
                            and (where is None or where(child))):
                        matches.append(child)
                        if first:
                            return matches
                    following.append(child)
            if not following:
                break
            level = following
        return matches

    def wait_find(self, root, role=None, name=None, where=None, what=None, timeout=None):
        """Waits until `find` finds something and returns it."""
        from gi.repository import Atspi
        role_name = Atspi.role_get_name(role) if role is not None else "any role"
        return wait_until(lambda: self.find(root, role, name, where),
                          what or f"an accessible {role_name} named {name!r}", timeout)

    def menu_item(self, app, *path):
        """The menu item reached by the names in `path` (("File", "Open...")), from the
        application's menu bar."""
        node = self.wait_find(app, self.atspi.ROLE_MENU_BAR, what="the menu bar")
        for name in path:
            node = self.find(node, name=name, where=_is_menu_item, depth=3)
            if node is None:
                raise RigError(f"no menu item {name!r} on the way to {'/'.join(path)}")
        return node

    def activate(self, accessible):
        """Performs the accessible's first action (a menu item's or button's "click")."""
        action = accessible.queryAction()
        if not action.doAction(0):
            raise RigError(f"{accessible.name!r} refused its action")


def _children(node):
    try:
        count = node.childCount
    except Exception:
        return []
    found = []
    for i in range(count):
        try:
            found.append(node.getChildAtIndex(i))
        except Exception:
            found.append(None)
    return found


def _is_menu_item(accessible):
    role = accessible.getRoleName()
    return role in ("menu item", "menu", "check menu item", "radio menu item")


def _read_line(stream, what):
    ready, _, _ = select.select([stream], [], [], DEFAULT_TIMEOUT)
    if not ready:
        raise RigError(f"timed out reading {what}")
    line = stream.readline().decode().strip()
    if not line:
        raise RigError(f"no {what}")
    return line


def _unescape_xprop(text):
    return re.sub(r'\\(.)', r'\1', text)


def _interrupt(signum, frame):
    """SIGTERM stops the run as Ctrl-C does (unittest lets KeyboardInterrupt through, while
    it would record SystemExit as one test's error and go on); the desktops then close."""
    raise KeyboardInterrupt(f"signal {signum}")


def run_each_class(script, classes, args):
    """Runs each test class of `script` in a process of its own (`script` `args` Class):
    an AT-SPI client connects to one accessibility bus per process, so one desktop per
    class. Returns the process exit status for the whole run."""
    failed = [cls.__name__ for cls in classes
              if subprocess.run([sys.executable, script, *args, cls.__name__]).returncode]
    print(f"failed: {', '.join(failed)}" if failed else f"all {len(classes)} test classes passed")
    return 1 if failed else 0
