"""One running vesk_viewer on the test display, and what a person does with
it: its frame, its window/level panel, menus, the file chooser and message
boxes, and where on the screen the view shows its picture."""

import os
import struct
import subprocess
import zlib

import numpy as np

from polling import wait_for

FRAME_TITLE = "vesk_viewer"
PANEL_TITLE = "コントロール"
# The title of the file chooser, as the desktop's open dialog has it, and
# of the folder chooser.
OPEN_TITLE = "開く"
OPEN_FOLDER_TITLE = "フォルダを開く"
# "vesk_viewerのﾊﾞｰｼﾞｮﾝ情報", with half-width katakana.
ABOUT_TITLE = "vesk_viewer\u306e\uff8a\uff9e\uff70\uff7c\uff9e\uff6e\uff9d\u60c5\u5831"

# The view's background: the window colour of GTK's Adwaita theme, which
# the session selects.
WINDOW_COLOUR = (255, 255, 255)
# Text drawn in the theme's normal foreground colour has pixels darker than
# this in every channel; insensitive (disabled) text has none.
DARK = 110

# The panel's dialog template in dialog units, and points inside it.
PANEL_UNITS = (211, 250)
CENTRE_SLIDER = (97.5, 36.5)
WIDTH_SLIDER = (97.5, 81.5)
NEGA_BOX = (20, 117.5)  # left end of the check box; a few pixels right of it is its indicator
EMPTY_PLACE = (105, 200)
CENTRE_LABEL = (75, 8, 130, 22)  # label 1002, as left, top, right, bottom
WIDTH_LABEL = (75, 53, 130, 67)  # label 1003
CENTRE_MIN_LABEL = (0, 30, 30, 40)  # label 1004, at the panel's left edge

# How long a step waits for what it needs (a window, its place, a picture, a
# menu): room for a loaded machine and a sanitizer build. A step goes on as
# soon as its condition holds.
DEADLINE = 30


class Failure(AssertionError):
    """A check that did not hold: unittest counts it as a failure."""


def check(condition, message):
    if not condition:
        raise Failure(message)


def check_equal(actual, expected, what):
    """Fails, saying both values, unless actual equals expected."""
    if not actual == expected:
        raise Failure("%s: expected %r, got %r" % (what, expected, actual))


class ViewRect:
    """The inside of the view (within its border), in screen pixels;
    right and bottom exclusive."""

    def __init__(self, left, top, right, bottom):
        self.left, self.top, self.right, self.bottom = left, top, right, bottom

    @property
    def width(self):
        return self.right - self.left

    @property
    def height(self):
        return self.bottom - self.top

    def __repr__(self):
        return "view %dx%d at (%d,%d)" % (self.width, self.height, self.left, self.top)


def expected_view(rect, picture):
    """What the whole inside of the view must show: the picture at its
    top-left corner, cut at the view's edges, and the window colour
    elsewhere."""
    out = np.empty((rect.height, rect.width, 3), dtype=np.uint8)
    out[:] = WINDOW_COLOUR
    if picture is not None:
        h, w = min(picture.shape[0], rect.height), min(picture.shape[1], rect.width)
        out[:h, :w] = picture[:h, :w]
    return out


def view_differences(shot, rect, picture, picture_only=False):
    """Pixels of the view that differ from what it must show, as
    (count, description of the first). picture_only: only where the
    picture lies."""
    seen = shot[rect.top:rect.bottom, rect.left:rect.right]
    want = expected_view(rect, picture)
    wrong = (seen != want).any(axis=2)
    if picture_only:
        wrong[picture.shape[0]:, :] = False
        wrong[:, picture.shape[1]:] = False
    count = int(wrong.sum())
    if not count:
        return 0, ""
    y, x = (int(v) for v in np.argwhere(wrong)[0])
    return count, "first at view (%d,%d): screen %s, expected %s" % (x, y, tuple(seen[y, x]), tuple(want[y, x]))


def write_png(path, rgb):
    """rows x columns x RGB uint8 as a PNG file, with no time stamps in it."""
    height, width, _ = rgb.shape
    raw = b"".join(b"\0" + rgb[y].tobytes() for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def read_png(path):
    """The pixels of an 8-bit grey or RGB PNG file, read with ImageMagick as
    the screenshots are, as (rows x columns x RGB uint8, channels in the
    file)."""
    with open(path, "rb") as f:
        head = f.read(26)
    check(head[:8] == b"\x89PNG\r\n\x1a\n" and head[12:16] == b"IHDR", "%s is not a PNG file" % path)
    width, height, depth, kind = struct.unpack(">IIBB", head[16:26])
    check(depth == 8 and kind in (0, 2), "%s: %d bits, colour type %d, not 8-bit grey or RGB" % (path, depth, kind))
    raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
    check_equal(len(raw), width * height * 3, "bytes of the RGB pixels of " + path)
    return np.frombuffer(raw, dtype=np.uint8).reshape(height, width, 3), 1 if kind == 0 else 3


class Viewer:
    def __init__(self, session, program, work_dir, name, args=(), env=None, wrapped=False, cwd=None):
        """wrapped: program runs vesk_viewer as its child (a session bus
        runner, a tracer), whose windows these are. cwd: the current folder,
        work_dir by default."""
        self.session = session
        self.work_dir = work_dir
        self.name = name
        self.log_path = os.path.join(work_dir, name + ".log")
        self.process = session.start([program] + list(args), self.log_path, cwd=cwd or work_dir, env=env)
        self.pid = self.process.pid
        self.frame_id = self.panel_id = None
        # A viewer that does not come up is stopped here: its caller never
        # gets the object that would stop it.
        try:
            if wrapped:
                child = wait_for(lambda: subprocess.run(["pgrep", "-P", str(self.process.pid), "-x", "vesk_viewer"],
                                                        capture_output=True).stdout.split(), DEADLINE, 0.1)
                check(child, "the wrapped vesk_viewer did not start: %s" % self.log_tail())
                self.pid = int(child[0])
            found = wait_for(self._find_main_windows, DEADLINE, 0.1)
            self._alive()
            check(found, "the frame and the panel did not appear within %d s" % DEADLINE)
        except BaseException:
            self.stop()
            raise

    # The process and its windows.

    def _alive(self):
        if self.process.poll() is not None:
            raise Failure("vesk_viewer ended with status %s; its output: %s" % (self.process.returncode,
                                                                                 self.log_tail()))

    def log_tail(self, lines=8):
        try:
            with open(self.log_path, errors="replace") as f:
                return " | ".join(f.read().strip().splitlines()[-lines:]) or "(none)"
        except OSError:
            return "(none)"

    def _find_main_windows(self):
        if self.process.poll() is not None:
            return True
        frame = panel = None
        for w in self.session.toplevels(self.pid):
            if w.name == PANEL_TITLE:
                panel = w
            elif (w.name == FRAME_TITLE or w.name.startswith(FRAME_TITLE + " - ")) and frame is None:
                # The title says which frame of a multi-frame file is shown.
                # A message box at start carries the frame's title too; it
                # belongs to the frame, which belongs to nobody.
                if self.session.transient_for(w.id) is None:
                    frame = w
        if frame and panel:
            self.frame_id, self.panel_id = frame.id, panel.id
            return True
        return False

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            try:
                self.process.wait(5)
            except Exception:
                pass

    def frame(self):
        self._alive()
        w = self.session.window(self.frame_id)
        check(w, "the frame is no longer on the screen")
        return w

    def panel(self):
        self._alive()
        return self.session.window(self.panel_id)

    def others(self):
        """Mapped top-level windows of the program besides frame and panel."""
        self._alive()
        return [w for w in self.session.toplevels(self.pid) if w.id not in (self.frame_id, self.panel_id)]

    def wait_other(self, name=None, timeout=DEADLINE):
        """Waits for one more top-level window (a dialog or message box)."""

        def found():
            self._alive()
            for w in self.others():
                if name is None or w.name == name:
                    return w
            return None

        w = wait_for(found, timeout, 0.1)
        check(w, "no %s window appeared within %d s" % (repr(name) if name else "new", timeout))
        return w

    def wait_gone(self, window, timeout=DEADLINE):
        gone = wait_for(lambda: self.session.window(window.id) is None, timeout, 0.05)
        self._alive()
        check(gone, "%r is still on the screen after %d s" % (window, timeout))

    # Placing the windows.

    def arrange(self, width=880, height=700):
        """Frame in the screen's top-left corner with the given client size,
        the panel beside it where it covers nothing of the frame."""
        s = self.session
        # The panel takes its place once the frame is placed: it must have
        # arrived before it is moved, or its late arrival would undo the
        # move. It has once the program and the window manager have handled
        # all that came before.
        self.wait_handled(self.find_view())
        s.sync_window_manager()
        left, _, top, _ = s.frame_extents(self.frame_id)
        s.move(self.frame_id, 0, 0)
        s.resize(self.frame_id, width, height)
        self._wait_frame(left, top, width, height)
        self.place_panel(s.width, 0, from_right=True)
        s.park_pointer()
        self.settle()

    def wait_panel_home(self, timeout=DEADLINE):
        """Waits until the panel's outside stands where the frame's client
        area and the view's border begin, its place once the frame is first
        placed. Returns the view and the panel's offset from the frame."""
        left, _, top, _ = self.session.frame_extents(self.panel_id)
        seen = [None]

        def home():
            f, p = self.frame(), self.panel()
            rect = self.probe_view()
            if rect is None:  # the frame is still being drawn
                return False
            seen[0] = (rect, f, p, (f.x, rect.top - (rect.left - f.x)))
            return p and (p.x - left, p.y - top) == seen[0][3]

        wait_for(home, timeout, 0.05)
        check(seen[0], "no view in the frame within %d s" % timeout)
        rect, f, p, want = seen[0]
        check(p, "the panel left the screen")
        check_equal((p.x - left, p.y - top), want, "the panel's outside (x, y), where the view begins")
        return rect, (p.x - f.x, p.y - f.y)

    def _frame_geometry(self):
        w = self.session.window(self.frame_id)
        return w and (w.x, w.y, w.width, w.height)

    def _wait_frame(self, x, y, width, height):
        """Waits until the frame's client area is at (x, y) with the size."""
        want = (x, y, width, height)
        wait_for(lambda: self._frame_geometry() == want, DEADLINE, 0.05)
        check_equal(self._frame_geometry(), want, "the frame's client area (x, y, width, height)")

    def place_panel(self, x, y, from_right=False):
        s = self.session
        p = self.panel()
        check(p, "the panel is not on the screen")
        left, right, top, _ = s.frame_extents(self.panel_id)
        if from_right:
            x -= p.width + left + right
        s.move(self.panel_id, x, y)

        def position():
            q = self.panel()
            return q and (q.x, q.y)

        wait_for(lambda: position() == (x + left, y + top), DEADLINE, 0.05)
        check_equal(position(), (x + left, y + top), "the panel's client area (x, y) after a move")

    def resize_frame(self, width, height):
        s = self.session
        left, _, top, _ = s.frame_extents(self.frame_id)
        s.resize(self.frame_id, width, height)
        self._wait_frame(left, top, width, height)
        self.settle()

    def settle(self, timeout=5):
        """Waits until two screenshots 0.1 s apart are the same; returns the
        last one."""
        last = [None]

        def same():
            shot = self.session.screenshot()
            equal = last[0] is not None and np.array_equal(shot, last[0])
            last[0] = shot
            return equal

        wait_for(same, timeout, 0.1)
        return last[0]

    # The view.

    def find_view(self, condition=None, what="the view"):
        """Waits until the frame shows its view (condition: one for which
        condition(view) holds) and returns it."""
        def found():
            r = self.probe_view()
            return r if r and (condition is None or condition(r)) else None

        rect = wait_for(found, DEADLINE, 0.05)
        if rect:
            return rect
        rect = self._view_in(self.session.screenshot())  # fails saying what it saw
        check(condition is None or condition(rect), "%s: after %d s the frame shows %r" % (what, DEADLINE, rect))
        return rect

    def probe_view(self):
        """The view as it is on the screen now, or None while the frame
        does not show one."""
        self._alive()
        try:
            return self._view_in(self.session.screenshot())
        except Failure:
            return None

    def _view_in(self, shot):
        """The inside of the view, found as the window-coloured area of the
        frame's client area: probed along a column near the frame's right
        edge and along a row near the view's bottom, where no picture of
        the tests reaches."""
        f = self.frame()
        colour = np.array(WINDOW_COLOUR, dtype=np.uint8)

        def runs(line):
            """(start, end) of the longest run of window colour."""
            hit = (line == colour).all(axis=1)
            best, start = (0, 0), None
            for i, h in enumerate(list(hit) + [False]):
                if h and start is None:
                    start = i
                elif not h and start is not None:
                    if i - start > best[1] - best[0]:
                        best = (start, i)
                    start = None
            return best

        x = f.x + f.width - 12
        top, bottom = runs(shot[f.y:f.y + f.height, x])
        check(bottom - top > 20, "no view in the window colour %s in the frame's column %d" % (WINDOW_COLOUR, x))
        top, bottom = top + f.y, bottom + f.y
        y = bottom - 12
        left, right = runs(shot[y, f.x:f.x + f.width])
        check(right - left > 20, "no view in the window colour %s in the frame's row %d" % (WINDOW_COLOUR, y))
        return ViewRect(left + f.x, top, right + f.x, bottom)

    def wait_view(self, rect, picture, timeout=DEADLINE, what="picture", picture_only=False):
        """Waits until the view shows the picture (None: nothing) at its
        top-left corner and the window colour around it (picture_only: the
        picture alone, where another window covers the rest)."""
        result = [None]

        def shows():
            self._alive()
            shot = self.session.screenshot()
            result[0] = (shot,) + view_differences(shot, rect, picture, picture_only)
            return result[0][1] == 0

        if wait_for(shows, timeout, 0.02):
            return result[0][0]
        shot, count, first = result[0]
        saved = os.path.join(self.work_dir, "%s-%s.png" % (self.name, what.replace(" ", "-")))
        write_png(saved, shot)
        raise Failure("after %g s the view does not show the %s: %d pixels differ, %s (screen in %s)"
                      % (timeout, what, count, first, saved))

    # Menus.

    def menu_titles(self, shot, rect):
        """Horizontal extents of the menu bar's titles, left to right, found
        as groups of dark text pixels above the view."""
        f = self.frame()
        band = shot[f.y + 3:rect.top - 4, f.x:f.x + f.width]
        dark = (band < DARK).all(axis=2).any(axis=0)
        titles, start, gap = [], None, 0
        for i, d in enumerate(list(dark) + [False] * 12):
            if d:
                if start is None:
                    start = i
                gap = 0
            elif start is not None:
                gap += 1
                if gap > 10:
                    titles.append((f.x + start, f.x + i - gap + 1))
                    start = None
        return titles, (f.y + rect.top) // 2

    def click_menu(self, index, rect):
        shot = self.session.screenshot()
        titles, y = self.menu_titles(shot, rect)
        check_equal(len(titles), 4, "titles in the menu bar")
        x0, x1 = titles[index]
        self.session.click((x0 + x1) // 2, y)

    def menu_popup(self, before, rect, previous=None):
        """Waits for a menu to drop down over the view and be drawn: a pop-up
        window of the program mapped, and what differs from the screenshot
        before, within the view, more than a plain area and the same in two
        screenshots in a row (previous: the box of a menu that was open
        before and does not count). Returns (pixels of dark text, its box,
        pixels of grey or dark text) in it."""
        s = self.session
        seen = [None, None]

        def measure():
            if not s.popups(self.pid):
                return None
            shot = s.screenshot()
            changed = (shot != before).any(axis=2)
            changed[:rect.top] = False
            changed[rect.bottom:] = False  # the status bar shows prompts of highlighted items
            ys, xs = np.nonzero(changed)
            if not len(ys):
                return None
            box = (int(xs.min()), int(ys.min()), int(xs.max()) + 1, int(ys.max()) + 1)
            if previous is not None and box == previous:
                return None
            region = shot[box[1]:box[3], box[0]:box[2]]
            colours = len(np.unique(region.reshape(-1, 3), axis=0))
            return int((region < DARK).all(axis=2).sum()), box, int((region < 200).all(axis=2).sum()), colours

        def drawn():
            seen[0], seen[1] = seen[1], measure()
            # Text, antialiased, has many colours; a menu not drawn yet one.
            return seen[1] is not None and seen[1][3] > 4 and seen[1] == seen[0]

        check(wait_for(drawn, DEADLINE, 0.05), "no menu dropped down and was drawn within %d s (last seen: %r)"
              % (DEADLINE, seen[1]))
        return seen[1][:3]

    def wait_menu_closed(self):
        closed = wait_for(lambda: not self.session.popups(self.pid), DEADLINE, 0.05)
        check(closed, "a menu is still open after %d s" % DEADLINE)

    def wait_handled(self, rect):
        """Waits until the program has handled all the input sent to it so
        far, with no modal window holding it: it takes its input in the
        order it comes, so once Alt+F has dropped the frame's File menu the
        input before has been handled. Escape closes the menu again."""
        s = self.session
        s.activate(self.frame_id)
        s.park_pointer()
        before = self.settle()
        s.key("alt+f")
        self.menu_popup(before, rect)
        s.key("Escape")
        self.wait_menu_closed()

    def choose(self, menu, downs, rect, then=None):
        """Opens menu (0 File, 1 Edit, 2 View, 3 Help) with a click and
        picks its item with the arrow keys and Return; then: the item,
        from the top, of the submenu at that item, picked once Right has
        opened it."""
        if then is None:
            before = self.session.screenshot()
            self.click_menu(menu, rect)
            self.menu_popup(before, rect)
            self.session.key(*(["Down"] * downs + ["Return"]))
        else:
            self.open_submenu(menu, downs, rect)
            self.session.key(*(["Down"] * then + ["Return"]))
        self.session.park_pointer()

    def open_submenu(self, menu, downs, rect):
        """Opens menu with a click and, with the arrow keys, the submenu at
        its item, whose first item Right highlights. Returns the box of
        both on the screen, drawn."""
        before = self.session.screenshot()
        self.click_menu(menu, rect)
        box = self.menu_popup(before, rect)[1]
        self.session.key(*(["Down"] * downs + ["Right"]))
        return self.menu_popup(before, rect, previous=box)[1]

    # Files.

    def file_dialog(self, rect, item=1, title=OPEN_TITLE):
        """File > Open (item 2: File > Open Folder): the chooser, found by
        its title among the program's other windows (the tag window may be
        one)."""
        self.choose(0, item, rect)
        dialog = self.wait_other(title)
        self.session.activate(dialog.id)
        return dialog

    def open_file(self, path, rect, item=1, title=OPEN_TITLE):
        """File > Open (or Open Folder), then the path typed into the
        chooser's location field."""
        dialog = self.file_dialog(rect, item, title)
        s = self.session
        s.key("ctrl+l", "ctrl+a")
        s.type_text(path)
        # Ctrl+L selects the field's whole text, which makes it the PRIMARY
        # selection: the field holds the path once that is the path. End
        # leaves the selection, and with it PRIMARY, for the next reader.
        s.key("ctrl+l")
        if not wait_for(lambda: s.primary_selection() == path, DEADLINE, 0.1):
            check_equal(s.primary_selection(), path, "the text of the chooser's name field, selected")
        s.key("End", "Return")
        self.wait_gone(dialog)

    def open_folder(self, path, rect):
        """File > Open Folder, the folder's path typed into its field."""
        self.open_file(path, rect, 2, OPEN_FOLDER_TITLE)

    def message_box(self, timeout=DEADLINE):
        """Waits for a message box: a window with the application's title
        besides the frame. Returns it with the text it shows."""
        box = self.wait_other(FRAME_TITLE, timeout)
        s = self.session
        s.activate(box.id)
        # Tab puts the focus on the box's message, which selects it.
        s.key("Tab")
        text = wait_for(s.primary_selection, DEADLINE, 0.1)
        s.key("shift+Tab")
        return box, text

    def close_message_box(self, box):
        self.session.activate(box.id)
        self.session.key("Return")
        self.wait_gone(box)

    # The panel.

    def panel_point(self, units):
        p = self.panel()
        check(p, "the panel is not on the screen")
        return (p.x + round(units[0] * p.width / PANEL_UNITS[0]), p.y + round(units[1] * p.height / PANEL_UNITS[1]))

    def panel_crop(self, shot, box, to_right_edge=False):
        """The part of the panel in box (dialog units); to_right_edge: on to
        the panel's right edge."""
        a = self.panel_point(box[:2])
        b = self.panel_point(box[2:])
        if to_right_edge:
            p = self.panel()
            b = (p.x + p.width, b[1])
        return shot[a[1]:b[1], a[0]:b[0]].copy()

    def click_panel(self, units, dx=0):
        x, y = self.panel_point(units)
        self.session.click(x + dx, y)

    def close_box_point(self, window):
        """The close button of a window's title bar, at the right end of the
        decoration."""
        left, right, top, _ = self.session.frame_extents(window.id)
        return window.x + window.width + right - 12, window.y - top // 2

    # The mouse over the view.

    def wheel(self, x, y, button, modifier=None, notches=1):
        """Turns the wheel over a point: button 4 away from the user, 5
        towards; modifier: a key held meanwhile (shift, ctrl)."""
        command = ["xdotool", "mousemove", str(int(x)), str(int(y)), "sleep", "0.05"]
        if modifier:
            command += ["keydown", modifier]
        command += ["click", "--repeat", str(notches), "--delay", "30", str(button)]
        if modifier:
            command += ["keyup", modifier]
        self.session._run(command)

    def drag(self, start, end, button=1, steps=8):
        """Presses a button at start, moves in steps to end, releases it."""
        command = ["xdotool", "mousemove", str(int(start[0])), str(int(start[1])), "sleep", "0.05", "mousedown",
                   str(button)]
        for i in range(1, steps + 1):
            x = start[0] + (end[0] - start[0]) * i / steps
            y = start[1] + (end[1] - start[1]) * i / steps
            command += ["mousemove", str(int(round(x))), str(int(round(y))), "sleep", "0.02"]
        command += ["mouseup", str(button)]
        self.session._run(command)
