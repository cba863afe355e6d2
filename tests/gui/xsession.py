"""A private X display for the window tests: Xvfb, openbox, and what a
person does on it (xdotool), with screenshots as numpy arrays.

Every wait here polls with a bound; every process started here is ended by
close().
"""

import ctypes
import ctypes.util
import os
import re
import signal
import subprocess
import time

import numpy as np

from polling import wait_for

TOOL_TIMEOUT = 30  # seconds for one call of xdotool, xwininfo, import, on a loaded machine too
START_TIMEOUT = 30  # seconds for Xvfb and openbox to come up


class SessionError(Exception):
    pass


class Window:
    """A mapped top-level window as the X server sees it: the client area's
    position on the screen and its size."""

    def __init__(self, wid, name, x, y, width, height):
        self.id, self.name = wid, name
        self.x, self.y, self.width, self.height = x, y, width, height

    def __repr__(self):
        return "Window(%d %r %dx%d+%d+%d)" % (self.id, self.name, self.width, self.height, self.x, self.y)


def _free_display(start):
    for n in range(start, start + 200):
        if not os.path.exists("/tmp/.X%d-lock" % n) and not os.path.exists("/tmp/.X11-unix/X%d" % n):
            return n
    raise SessionError("no free X display number")


class XSession:
    def __init__(self, work_dir, width=1280, height=1024):
        self.width, self.height = width, height
        self.work_dir = work_dir
        self.processes = []
        self.display = None
        for attempt in range(5):
            number = _free_display(100 + (os.getpid() + attempt * 37) % 300)
            with open(os.path.join(work_dir, "xvfb-%d.log" % number), "w") as log:
                xvfb = subprocess.Popen(
                    ["Xvfb", ":%d" % number, "-screen", "0", "%dx%dx24" % (width, height), "-dpi", "96",
                     "-nolisten", "tcp", "-noreset"], stdout=subprocess.DEVNULL, stderr=log)
            self.display = ":%d" % number
            self.env = self._environment()
            if wait_for(lambda: xvfb.poll() is not None or self._display_answers(), START_TIMEOUT):
                if xvfb.poll() is None:
                    self.processes.append(xvfb)
                    break
            _stop(xvfb)
        else:
            raise SessionError("Xvfb did not start")

        self._client = None
        try:
            # openbox with its system configuration: HOME is a fresh folder.
            with open(os.path.join(work_dir, "openbox.log"), "w") as log:
                wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env, stdout=subprocess.DEVNULL, stderr=log)
            self.processes.append(wm)
            if not wait_for(lambda: b"window id" in self._run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                                             check=False), START_TIMEOUT):
                raise SessionError("openbox did not start")
        except BaseException:
            self.close()
            raise

    def _environment(self):
        env = dict(os.environ)
        for name in ("GDK_SCALE", "GDK_DPI_SCALE", "WAYLAND_DISPLAY", "GTK_CSD", "GTK_MODULES", "XMODIFIERS",
                     "GTK_IM_MODULE", "SESSION_MANAGER", "DBUS_SESSION_BUS_ADDRESS"):
            env.pop(name, None)
        home = os.path.join(self.work_dir, "home")
        for sub in ("", ".config", ".cache", ".local/share"):
            os.makedirs(os.path.join(home, sub), exist_ok=True)
        os.chmod(home, 0o700)  # it serves as XDG_RUNTIME_DIR too
        env.update({
            "DISPLAY": self.display,
            "GDK_BACKEND": "x11",
            # The theme whose colours the tests know: the view's window
            # colour is white in it.
            "GTK_THEME": "Adwaita",
            "NO_AT_BRIDGE": "1",
            "GSETTINGS_BACKEND": "memory",
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_DATA_HOME": os.path.join(home, ".local/share"),
            "XDG_RUNTIME_DIR": home,
        })
        # In a sanitized build the toolkit's libraries would fail every
        # run with what they keep until exit.
        env.setdefault("LSAN_OPTIONS", "suppressions=%s:print_suppressions=0"
                       % os.path.join(os.path.dirname(os.path.abspath(__file__)), "toolkit-leaks.supp"))
        return env

    def _display_answers(self):
        return subprocess.run(["xdpyinfo"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              timeout=TOOL_TIMEOUT).returncode == 0

    def _run(self, args, check=True):
        done = subprocess.run(args, env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=TOOL_TIMEOUT)
        if check and done.returncode != 0:
            raise SessionError("%s failed: %s" % (" ".join(args), done.stderr.decode(errors="replace").strip()))
        return done.stdout

    def close(self):
        if self._client:
            self._client.close()
            self._client = None
        for p in reversed(self.processes):
            _stop(p)
        self.processes = []

    # Programs on the display.

    def start(self, args, log_path, cwd=None, env=None):
        """Starts a program on the display (env: variables to set or, as
        None, to remove)."""
        log = open(log_path, "w")
        environment = dict(self.env)
        for name, value in (env or {}).items():
            if value is None:
                environment.pop(name, None)
            else:
                environment[name] = value
        process = subprocess.Popen(args, env=environment, cwd=cwd, stdin=subprocess.DEVNULL, stdout=log,
                                   stderr=subprocess.STDOUT)
        log.close()
        return process

    # Windows.

    def window_ids(self, pid):
        out = self._run(["xdotool", "search", "--pid", str(pid)], check=False)
        return [int(w) for w in out.split()]

    def _mapped(self, wid, popup):
        """The window if it is mapped and (popup) is or (not popup) is not
        an override-redirect window such as a menu."""
        out = self._run(["xwininfo", "-id", str(wid)], check=False).decode(errors="replace")
        if "IsViewable" not in out or bool(re.search(r"Override Redirect State:\s+yes", out)) != popup:
            return None

        def field(label):
            return int(re.search(label + r":\s+(-?\d+)", out).group(1))

        name = "" if popup else self._run(["xdotool", "getwindowname", str(wid)],
                                          check=False).decode(errors="replace").rstrip("\n")
        return Window(wid, name, field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                      field("Height"))

    def window(self, wid):
        """The window if it is mapped and not an override-redirect popup."""
        return self._mapped(wid, False)

    def popups(self, pid):
        """The mapped override-redirect windows of a process: its open menus."""
        return [w for w in (self._mapped(wid, True) for wid in self.window_ids(pid)) if w]

    def toplevels(self, pid):
        """The mapped top-level windows of a process."""
        found = []
        for wid in self.window_ids(pid):
            w = self.window(wid)
            if w:
                found.append(w)
        return found

    def transient_for(self, wid):
        """The window a dialog belongs to (WM_TRANSIENT_FOR), or None."""
        out = self._run(["xprop", "-id", str(wid), "WM_TRANSIENT_FOR"], check=False).decode()
        found = re.search(r"window id # (0x[0-9a-fA-F]+)", out)
        return int(found.group(1), 16) if found else None

    def stacking(self):
        """The managed windows from the bottom of the stack to its top."""
        out = self._run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"], check=False).decode()
        return [int(n, 16) for n in re.findall(r"0x[0-9a-fA-F]+", out)]

    def frame_extents(self, wid):
        """left, right, top, bottom of the decoration around a window."""
        out = self._run(["xprop", "-id", str(wid), "_NET_FRAME_EXTENTS"], check=False).decode()
        numbers = re.findall(r"\d+", out.split("=", 1)[-1]) if "=" in out else []
        return tuple(int(n) for n in numbers) if len(numbers) == 4 else (0, 0, 0, 0)

    def move(self, wid, x, y):
        self._run(["xdotool", "windowmove", str(wid), str(x), str(y)])

    def resize(self, wid, width, height):
        self._run(["xdotool", "windowsize", str(wid), str(width), str(height)])

    def active_window(self):
        """The id of the window the window manager has made active, or None."""
        out = self._run(["xdotool", "getactivewindow"], check=False).strip()
        return int(out) if out.isdigit() else None

    def activate(self, wid):
        self._run(["xdotool", "windowactivate", "--sync", str(wid)], check=False)

    # Input.

    def click(self, x, y, button=1):
        # The pointer rests a moment where it landed before the press, as a
        # person's does; whoever clicks waits for what the click does.
        self._run(["xdotool", "mousemove", str(int(x)), str(int(y)), "sleep", "0.05", "click", str(button)])

    def key(self, *keys):
        self._run(["xdotool", "key", "--delay", "30"] + list(keys))

    def type_text(self, text):
        self._run(["xdotool", "type", "--delay", "8", text])

    def park_pointer(self):
        """Moves the pointer where it covers nothing the tests look at."""
        self._run(["xdotool", "mousemove", str(self.width - 1), str(self.height - 1)])

    # Pictures.

    def screenshot(self):
        """The whole screen as an array of rows x columns x RGB."""
        raw = self._run(["import", "-window", "root", "-depth", "8", "rgb:-"])
        expected = self.width * self.height * 3
        if len(raw) != expected:
            raise SessionError("screenshot has %d bytes, not %d" % (len(raw), expected))
        return np.frombuffer(raw, dtype=np.uint8).reshape(self.height, self.width, 3)

    def _own_client(self):
        if not self._client:
            self._client = _Client(self.display)
        return self._client

    def primary_selection(self):
        """The text of the PRIMARY selection, or None when nobody holds it."""
        data = self._own_client().read(b"PRIMARY")
        return None if data is None else data.decode("utf-8", errors="replace")

    def clipboard(self, target):
        """The bytes the owner of the CLIPBOARD selection gives for a target
        (a type such as b"image/png"), or None when nobody holds it or it
        has nothing of that type."""
        return self._own_client().read(b"CLIPBOARD", target)

    def sync_window_manager(self, timeout=TOOL_TIMEOUT):
        """Waits until the window manager has handled everything that
        reached it so far: the input before, and the requests of the
        programs on the display."""
        if not self._own_client().window_manager_round_trip(timeout):
            raise SessionError("the window manager did not answer within %d s" % timeout)


def _stop(process):
    if process.poll() is not None:
        return
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(3)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait(3)


class _XSelectionEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("requestor", ctypes.c_ulong), ("selection", ctypes.c_ulong),
                ("target", ctypes.c_ulong), ("property", ctypes.c_ulong), ("time", ctypes.c_ulong)]


class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("selection", _XSelectionEvent), ("client", _XClientMessageEvent),
                ("pad", ctypes.c_long * 24)]


_SELECTION_NOTIFY = 31
_CLIENT_MESSAGE = 33
_SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
_SUBSTRUCTURE_REDIRECT_MASK = 1 << 20


class _Client:
    """The tests' own client of the display, with an unmapped window: asks
    the owner of an X selection for its contents, as a paste does, and the
    window manager for a reply that comes after all it had to handle."""

    def __init__(self, display):
        path = ctypes.util.find_library("X11")
        if not path:
            raise SessionError("libX11 not found")
        x = ctypes.CDLL(path)
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XCreateSimpleWindow.restype = ctypes.c_ulong
        x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                          ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XConvertSelection.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong,
                                        ctypes.c_ulong, ctypes.c_ulong]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XPending.argtypes = [ctypes.c_void_p]
        x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_XEvent)]
        x.XGetWindowProperty.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long, ctypes.c_int,
            ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XDeleteProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong]
        x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                 ctypes.POINTER(_XEvent)]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x = x
        self.dpy = x.XOpenDisplay(display.encode())
        if not self.dpy:
            raise SessionError("cannot open display %s" % display)
        self.window = x.XCreateSimpleWindow(self.dpy, x.XDefaultRootWindow(self.dpy), 0, 0, 1, 1, 0, 0, 0)
        self.property = x.XInternAtom(self.dpy, b"VESK_TEST_SELECTION", 0)
        self.incr = x.XInternAtom(self.dpy, b"INCR", 0)
        self.root = x.XDefaultRootWindow(self.dpy)
        self.request_extents = x.XInternAtom(self.dpy, b"_NET_REQUEST_FRAME_EXTENTS", 0)
        self.extents = x.XInternAtom(self.dpy, b"_NET_FRAME_EXTENTS", 0)

    def _has_property(self, atom):
        x = self.x
        kind, fmt = ctypes.c_ulong(), ctypes.c_int()
        count, rest, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        x.XGetWindowProperty(self.dpy, self.window, atom, 0, 4, 0, 0, ctypes.byref(kind), ctypes.byref(fmt),
                             ctypes.byref(count), ctypes.byref(rest), ctypes.byref(data))
        if data:
            x.XFree(data)
        return kind.value != 0

    def window_manager_round_trip(self, timeout):
        """Asks the window manager for the frame extents this client's
        window would have. It takes its events in the order they come, so
        once its answer, the property, is on the window, it has handled
        everything that reached it before the question."""
        x = self.x
        x.XDeleteProperty(self.dpy, self.window, self.extents)
        event = _XEvent()
        event.client.type = _CLIENT_MESSAGE
        event.client.window = self.window
        event.client.message_type = self.request_extents
        event.client.format = 32
        x.XSendEvent(self.dpy, self.root, 0, _SUBSTRUCTURE_NOTIFY_MASK | _SUBSTRUCTURE_REDIRECT_MASK,
                     ctypes.byref(event))
        x.XSync(self.dpy, 0)
        return bool(wait_for(lambda: self._has_property(self.extents), timeout, 0.01))

    def read(self, selection, target=b"UTF8_STRING", timeout=5.0):
        """The bytes of a selection converted to target, or None when the
        owner refuses or nobody answers within the timeout. The contents
        must come in one property: a transfer in parts (INCR) is an
        error."""
        x = self.x
        atom = x.XInternAtom(self.dpy, selection, 0)
        wanted = x.XInternAtom(self.dpy, target, 0)
        x.XConvertSelection(self.dpy, atom, wanted, self.property, self.window, 0)
        x.XFlush(self.dpy)
        end = time.monotonic() + timeout
        while wait_for(lambda: x.XPending(self.dpy), end - time.monotonic(), 0.01):
            event = _XEvent()
            x.XNextEvent(self.dpy, ctypes.byref(event))
            # The answer to this request, not a late one to an earlier.
            if (event.type != _SELECTION_NOTIFY or event.selection.selection != atom
                    or event.selection.target != wanted):
                continue
            if event.selection.property == 0:
                return None
            kind, fmt = ctypes.c_ulong(), ctypes.c_int()
            count, rest, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
            x.XGetWindowProperty(self.dpy, self.window, self.property, 0, 1 << 22, 1, 0, ctypes.byref(kind),
                                 ctypes.byref(fmt), ctypes.byref(count), ctypes.byref(rest), ctypes.byref(data))
            if not data:
                return None
            # Xlib gives 32-bit items as longs.
            item = {16: 2, 32: ctypes.sizeof(ctypes.c_long)}.get(fmt.value, 1)
            contents = ctypes.string_at(data, count.value * item)
            x.XFree(data)
            if kind.value == self.incr:
                raise SessionError("the %s selection came in parts (INCR), which this reader does not take"
                                   % selection.decode())
            if rest.value:
                raise SessionError("the %s selection has %d bytes more than were read" % (selection.decode(),
                                                                                         rest.value))
            return contents
        return None

    def close(self):
        if self.dpy:
            self.x.XCloseDisplay(self.dpy)
            self.dpy = None
