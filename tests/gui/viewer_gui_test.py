#!/usr/bin/env python3
"""Window tests of vesk_viewer: the program on a private X display (Xvfb and
openbox), driven with the mouse and the keyboard through xdotool, its
pictures read back from screenshots and compared pixel for pixel with what
the test computes itself from the files' sample values, or, for the layouts
the pixel source converts (palettes, YCbCr, colour by plane, 1-bit, big
endian), with the picture vesk_png writes of the file.

The scenarios are the tests of one unittest case, each with a fresh
vesk_viewer, all on one display; one line per scenario. The files of a
failed run are kept. test_command_line leaves a screenshot of the viewer
showing the bundled sample at $VESK_SCREENSHOT, or else in
viewer-screenshot.png of the current folder.

vesk_png, which test_pixel_layouts compares with, is PATH_TO_VESK_PNG, or
else png/vesk_png of the viewer's build folder.

Usage: viewer_gui_test.py PATH_TO_VESK_VIEWER SOURCE_ROOT [--png PATH_TO_VESK_PNG] [UNITTEST OPTIONS, e.g. -k nega]
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest
import zlib

try:
    import numpy  # noqa: F401
    import pydicom
except ImportError:
    # Debian's interpreter has python3-numpy and python3-pydicom; another
    # python3 first on PATH may not.
    if os.path.realpath(sys.executable) != os.path.realpath("/usr/bin/python3") and os.path.exists("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    raise

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import numpy as np  # noqa: E402

import fixtures  # noqa: E402
from polling import settled, wait_for  # noqa: E402
from viewer import (ABOUT_TITLE, CENTRE_LABEL, CENTRE_MIN_LABEL, CENTRE_SLIDER, DARK, DEADLINE,  # noqa: E402
                    EMPTY_PLACE, FRAME_TITLE, NEGA_BOX, OPEN_TITLE, PANEL_TITLE, WIDTH_LABEL, WIDTH_SLIDER, WINDOW_COLOUR,
                    Failure, Viewer, check, check_equal, expected_view, read_png, write_png)
from xsession import XSession  # noqa: E402

# How long the picture may take to follow a slider or the "Nega" box. The
# panel polls its sliders every 100 ms; the tests ask that the picture
# follows, not how fast, so the time leaves room for a loaded machine and a
# sanitizer build.
FOLLOW = DEADLINE
# Screen pixels the picture moves by for one notch of the wheel.
WHEEL_STEP = 64
# Down presses from the top of the File menu to Exit.
EXIT_ITEM = 3
# Down presses from the top of the View menu to its window submenu.
WINDOW_MENU = 6
# Down presses from the top of the View menu to its series submenu.
SERIES_MENU = 7
# The tag window (View > タグ一覧, Ctrl+I): its title, and where its rows
# begin below its search field and column headings, in its client area.
TAGS_TITLE = "タグ一覧"
TAGS_ROWS_TOP = 66


def outside(session, window):
    """A window's rectangle with its decoration: x, y, width, height."""
    left, right, top, bottom = session.frame_extents(window.id)
    return window.x - left, window.y - top, window.width + left + right, window.height + top + bottom


def ink(crop):
    """Pixels of text in a crop: dark in every channel."""
    return int((crop < 200).all(axis=2).sum())


def words(crop):
    """The words of text in a crop, left to right, each as its glyphs: runs
    of columns with ink (antialiased edges included), (start, width); a gap
    of more than 4 columns parts words."""
    dark = list((crop < 200).any(axis=2).any(axis=0)) + [False]
    runs, start = [], None
    for i, d in enumerate(dark):
        if d and start is None:
            start = i
        elif not d and start is not None:
            runs.append((start, i - start))
            start = None
    found = []
    for run in runs:
        if found and run[0] - (found[-1][-1][0] + found[-1][-1][1]) <= 4:
            found[-1].append(run)
        else:
            found.append([run])
    return found


def corner_text(shot, rect, picture, outlined):
    """What keeps the view from showing the picture with the information
    over it, or None: text, as pixels that differ from the picture (or the
    window colour around it), in each quadrant of the view, reaching within
    a few pixels of the view's corner, and none between the top and the
    bottom corners. outlined: each corner's text also has light pixels and
    dark ones, as light letters inside a dark outline over a picture do."""
    seen = shot[rect.top:rect.bottom, rect.left:rect.right]
    changed = (seen != expected_view(rect, picture)).any(axis=2)
    h, w = changed.shape
    between = np.argwhere(changed[h * 3 // 10:h * 7 // 10])
    if len(between):
        return "%d pixels differ between the corners, the first at view (%d,%d)" % (
            len(between), between[0][1], between[0][0] + h * 3 // 10)
    for name, top, left in (("top left", True, True), ("top right", True, False), ("bottom left", False, True),
                            ("bottom right", False, False)):
        rows = slice(0, h // 2) if top else slice(h // 2, h)
        columns = slice(0, w // 2) if left else slice(w // 2, w)
        ys, xs = np.nonzero(changed[rows, columns])
        if not len(ys):
            return "no text in the %s corner" % name
        # How far the text stays from the corner's two edges.
        away = (int(xs.min()) if left else w - w // 2 - 1 - int(xs.max()),
                int(ys.min()) if top else h - h // 2 - 1 - int(ys.max()))
        if max(away) > 12:
            return "the %s corner's text is %d and %d pixels from the view's edges" % ((name,) + away)
        text = seen[rows, columns][changed[rows, columns]]
        dark, light = int((text < 60).all(axis=1).sum()), int((text > 200).all(axis=1).sum())
        if outlined and (dark < 20 or light < 20):
            return "the %s corner's text has %d dark and %d light pixels, not light letters in a dark outline" % (
                name, dark, light)
    return None


class Terminated(KeyboardInterrupt):
    """SIGTERM, raised as an interrupt: unittest records other exceptions
    and carries on, this one ends the run."""


class ViewerTests(unittest.TestCase):
    # Set by main() from the command line.
    program = source_root = png_program = None
    work_dir = session = None
    # The test under way: an interrupted run skips its tearDown.
    current = None

    @classmethod
    def setUpClass(cls):
        cls.work_dir = tempfile.mkdtemp(prefix="vesk-gui-")
        cls.images = fixtures.write_images(cls.work_dir)
        cls.layouts = fixtures.write_pixel_layouts(cls.work_dir)
        cls.study = fixtures.write_study(os.path.join(cls.work_dir, "studies"))
        cls.session = XSession(cls.work_dir)

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def setUp(self):
        self.viewer = None
        ViewerTests.current = self

    def tearDown(self):
        if self.viewer:
            self.viewer.stop()

    def start_viewer(self, name, args=()):
        self.viewer = Viewer(self.session, self.program, self.work_dir, name, args)
        return self.viewer

    def opened(self, image, rect, what=None):
        """Opens an image through File > Open and waits for its picture with
        the window the panel settles on."""
        v = self.viewer
        v.open_file(image.path, rect)
        centre, width = image.settled_window()
        return v.wait_view(rect, image.picture(centre, width, image.nega), what=what or os.path.basename(image.path))

    # Scenarios.

    def test_startup_windows(self):
        """start-up: titles, panel at the frame's client top-left

        The frame's and the panel's titles; the panel over the view's
        top-left corner."""
        v = self.start_viewer("startup-windows")
        frame, panel = v.frame(), v.panel()
        check_equal(frame.name, FRAME_TITLE, "the frame's title")
        check_equal(panel.name, PANEL_TITLE, "the panel's title")
        rect, _ = v.wait_panel_home()
        front = wait_for(lambda: tuple(self.session.screenshot()[rect.top + 20, rect.left + 20]) != WINDOW_COLOUR,
                         DEADLINE)
        check(front, "the panel is not in front of the view: the view's colour shows where the panel is")

    def test_startup(self):
        """start-up: empty view, status bar, menus; File > Exit

        Empty view, status bar text, an empty window pane, menu bar, the
        Edit menu's one item disabled, a slider without image, File >
        Exit."""
        v = self.start_viewer("startup")
        s = self.session
        # The view has the keys from the start.
        rect, _ = v.wait_panel_home()
        self.keys_reach_view(rect, ["Next", "End"])
        v.arrange()
        rect = v.find_view()
        v.wait_view(rect, None, what="empty view")

        # The status bar below the view shows its idle text in its first pane
        # (measured with the frame active: inactive windows draw text lighter).
        f = v.frame()
        s.activate(v.frame_id)
        bar = (slice(rect.bottom + 2, f.y + f.height - 2), slice(f.x, f.x + f.width // 3))
        check(bar[0].stop - bar[0].start >= 10, "no room for a status bar below the view (%d rows)"
              % (bar[0].stop - bar[0].start))
        shown = wait_for(lambda: (s.screenshot()[bar] < DARK).all(axis=2).sum() > 10, DEADLINE)
        check(shown, "the status bar shows no text")
        shot = v.settle()
        check_equal(ink(self.window_pane(shot, rect)), 0, "pixels of text in the window pane without an image")

        # Four menus; File's items are enabled, Edit's one item disabled:
        # its menu is as high as Help's, which has one item too.
        titles, _ = v.menu_titles(shot, rect)
        check_equal(len(titles), 4, "titles in the menu bar")
        before = shot
        v.click_menu(0, rect)
        file_menu = self.viewer.menu_popup(before, rect)
        check(file_menu[0] > 0, "the File menu shows no text in the normal colour")
        s.key("Right")
        edit_menu = self.viewer.menu_popup(before, rect, previous=file_menu[1])
        check(edit_menu[2] > 20, "the Edit menu shows no items")
        check_equal(edit_menu[0], 0, "pixels of enabled text in the Edit menu")
        s.key("Right")
        view_menu = self.viewer.menu_popup(before, rect, previous=edit_menu[1])
        s.key("Right")
        help_menu = self.viewer.menu_popup(before, rect, previous=view_menu[1])
        check_equal(edit_menu[1][3] - edit_menu[1][1], help_menu[1][3] - help_menu[1][1],
                    "the Edit menu's height, as the Help menu's of one item")
        s.key("Escape", "Escape")
        s.park_pointer()
        v.wait_view(rect, None, what="view after the menus")

        # Alt and each title's mnemonic letter (F, E, V, H) open that title's
        # menu, which drops down from it. The View menu's item, highlighted
        # then, puts its prompt into the status bar; Escape brings back the
        # idle text.
        s.activate(v.frame_id)
        for index, letter in enumerate("fevh"):
            before = v.settle()
            s.key("alt+" + letter)
            box = v.menu_popup(before, rect)[1]
            nearest = min(range(len(titles)), key=lambda i: abs(titles[i][0] - box[0]))
            check_equal(nearest, index, "the title under the menu Alt+%s dropped at x=%d" % (letter.upper(), box[0]))
            status = (slice(rect.bottom + 2, f.y + f.height - 2), slice(f.x, f.x + f.width // 2))
            if letter == "v":
                prompt = wait_for(lambda: not np.array_equal(s.screenshot()[status], before[status]), DEADLINE)
                check(prompt, "the status bar shows no prompt for the highlighted View item")
            s.key("Escape")
            v.wait_view(rect, None, what="view after Alt+" + letter.upper())
            if letter == "v":
                back = wait_for(lambda: np.array_equal(s.screenshot()[status], before[status]), DEADLINE)
                check(back, "the status bar did not return to its idle text after the menu closed")

        # A slider moved with no image loaded changes nothing: its thumb
        # goes to the end, the program handles what follows (the panel's
        # timer looking at the slider meanwhile), the view stays empty.
        v.click_panel(CENTRE_SLIDER)
        s.park_pointer()
        panel_before = self.panel_picture(v.settle())
        s.key("End")
        moved = wait_for(lambda: not np.array_equal(self.panel_picture(s.screenshot()), panel_before), DEADLINE)
        check(moved, "the centre slider did not move on End")
        v.wait_handled(rect)
        v.wait_view(rect, None, what="view after a slider move without image")

        # File > Exit ends the program.
        v.choose(0, EXIT_ITEM, rect)
        ended = wait_for(lambda: v.process.poll() is not None, DEADLINE, 0.1)
        check(ended, "File > Exit did not end the program within %d s" % DEADLINE)
        check_equal(v.process.returncode, 0, "the exit status after File > Exit")

    def test_open_grey8(self):
        """open 8-bit unsigned grey (default window)"""
        self.open_image("grey8")

    def test_open_ct16(self):
        """open 16-bit signed CT-like"""
        self.open_image("ct16")

    def test_open_colour(self):
        """open 8-bit RGB colour by pixel"""
        self.open_image("colour")

    def test_open_mono1(self):
        """open MONOCHROME1"""
        self.open_image("mono1")

    def test_open_rle(self):
        """open RLE Lossless (pydicom's MR_small_RLE)

        The decoded frame shows exactly as its uncompressed twin's samples."""
        if "rle" not in self.images:
            self.skipTest("python3-pydicom's test files are not installed")
        self.open_image("rle")

    def test_open_jpeg2000(self):
        """open JPEG 2000 (pydicom's MR_small_jp2klossless)

        The lossless frame shows exactly as its uncompressed twin's samples."""
        if "jpeg2000" not in self.images:
            self.skipTest("python3-pydicom's test files are not installed")
        self.open_image("jpeg2000")

    def test_open_htj2k_and_jpeg_xl(self):
        """open High-Throughput JPEG 2000 and JPEG XL (12-bit CT-like)

        Each lossless frame, encoded by OpenJPH's and libjxl's encoders,
        shows exactly as its samples."""
        for name in ("ct12_htj2k", "ct12_jxl"):
            if name not in self.images:
                self.skipTest("openjph-tools or libjxl-tools are not installed")
            self.open_image(name)

    def title_is(self, text):
        v = self.viewer
        wait_for(lambda: v.frame().name == text, DEADLINE, 0.05)
        check_equal(v.frame().name, text, "the frame's title")

    @staticmethod
    def place(series, count, image, images):
        """The title of image `image` of `images` in series `series` of
        `count`, from 1."""
        return FRAME_TITLE + " - シリーズ %d/%d  画像 %d/%d" % (series, count, image, images)

    def scanned(self, count, images):
        """Waits until the title shows the first series whole, of `images`
        images, among `count` series."""
        v = self.viewer
        pattern = re.escape(FRAME_TITLE + " - シリーズ 1/%d  画像 " % count) + r"\d+" + re.escape("/%d" % images)
        wait_for(lambda: re.fullmatch(pattern, v.frame().name), DEADLINE, 0.05)
        check(re.fullmatch(pattern, v.frame().name), "the title %r is not that of the first series of %d images"
              % (v.frame().name, images))

    def pages(self, rect, series, count, images, steps, nega=False):
        """Each key of steps in turn, and the slice images[index] it must
        show, exactly, with its file's window (inverted with nega), with
        its place in the title."""
        for key, index in steps:
            self.session.key(key)
            image = images[index]
            self.viewer.wait_view(rect, image.picture(*image.settled_window(), nega),
                                  what="slice %d of series %d after %s" % (index + 1, series, key))
            self.title_is(self.place(series, count, index + 1, len(images)))

    def open_image(self, name):
        """File > Open of one image: its exact picture at 1:1 at the view's
        top-left corner, the window colour right of and below it."""
        image = self.images[name]
        v = self.start_viewer("open-" + name)
        v.arrange()
        rect = v.find_view()
        self.opened(image, rect)
        # The accelerators' commands besides Copy have no handler: the keys
        # change nothing, and the picture stays as it is.
        s = self.session
        s.activate(v.frame_id)
        s.key("ctrl+z", "ctrl+x", "ctrl+v", "shift+Insert", "shift+Delete", "alt+BackSpace", "shift+F6")
        v.wait_handled(rect)
        check_equal(v.others(), [], "windows that appeared on the accelerator keys")
        v.wait_view(rect, image.picture(*image.settled_window(), image.nega), what=name + " after the accelerator keys")

    def test_pixel_layouts(self):
        """palettes, YCbCr, by plane, 1-bit, big endian: as vesk_png writes them

        Each file, named on the command line, shows exactly the picture
        vesk_png writes of it: frame 0 through the panel's first window,
        Nega as the file asks."""
        check(self.png_program and os.access(self.png_program, os.X_OK),
              "no vesk_png at %s (--png PATH names it)" % self.png_program)
        for name, path in self.layouts:
            with self.subTest(name):
                picture = self.png_picture(path, name)
                v = self.start_viewer("layout-" + name, [path])
                try:
                    v.arrange()
                    v.wait_view(v.find_view(), picture, what=name)
                finally:
                    v.stop()

    def png_picture(self, path, name):
        """What vesk_png writes of a file's first frame, as RGB; checked to
        be the file's size, in colour for colour files, and not one plain
        colour."""
        out = os.path.join(self.work_dir, name + ".png")
        done = subprocess.run([self.png_program, path, out], capture_output=True, timeout=DEADLINE)
        check_equal((done.returncode, done.stderr), (0, b""), "vesk_png's exit status and errors for " + name)
        picture, channels = read_png(out)
        ds = pydicom.dcmread(path, stop_before_pixels=True)
        check_equal(picture.shape[:2], (ds.Rows, ds.Columns), "the size of vesk_png's picture of " + name)
        check_equal(channels, 1 if ds.PhotometricInterpretation.startswith("MONOCHROME") else 3,
                    "channels of vesk_png's picture of " + name)
        check(len(np.unique(picture.reshape(-1, 3), axis=0)) > 1, "vesk_png's picture of %s is one colour" % name)
        return picture

    def test_mono1_nega_box(self):
        """MONOCHROME1 opens with Nega checked

        A MONOCHROME1 image opens inverted with "Nega" checked: one click
        on the box shows it plain at once."""
        image = self.images["mono1"]
        v = self.start_viewer("mono1-nega")
        v.arrange()
        rect = v.find_view()
        self.opened(image, rect)
        v.click_panel(NEGA_BOX, dx=8)
        self.session.park_pointer()
        v.wait_view(rect, image.picture(*image.settled_window(), False), timeout=FOLLOW, what="plain mono1")

    def test_cancel(self):
        """Cancel in the file chooser, from the menu and by Ctrl+O

        The file chooser comes from File > Open and on Ctrl+O, the key the
        item shows; Cancel in it leaves the image as it was."""
        image = self.images["grey8"]
        v = self.start_viewer("cancel")
        s = self.session
        v.arrange()
        rect = v.find_view()
        self.opened(image, rect)
        for route in ("menu", "ctrl+o"):
            if route == "menu":
                dialog = v.file_dialog(rect)
            else:
                s.activate(v.frame_id)
                s.key(route)
                dialog = v.wait_other()
                s.activate(dialog.id)
            check_equal(dialog.name, OPEN_TITLE, "the title of the file chooser from the %s" % route)
            s.key("Escape")
            v.wait_gone(dialog)
            v.wait_handled(rect)
            check_equal(v.others(), [], "windows left after Cancel in the chooser from the %s" % route)
            v.wait_view(rect, image.picture(*image.settled_window(), False), what="grey8 after Cancel (%s)" % route)

    def test_failed_after_good(self):
        """failed open after a good one

        A file without a required element, opened after a good one: a
        message box titled vesk_viewer with the reason; then the view and
        the status bar's window pane are empty and the panel as it was."""
        v = self.start_viewer("failed-after-good")
        v.arrange()
        rect = v.find_view()
        self.opened(self.images["grey8"], rect)
        panel_before = self.panel_picture(self.panel_active())
        bad = self.images["missing_tag"]
        v.open_file(bad.path, rect)
        box, text = v.message_box()
        check_equal(text, bad.message, "the message box's text")
        v.close_message_box(box)
        v.wait_view(rect, None, what="empty view after a failed open")
        check_equal(v.others(), [], "windows left after the message box")
        self.session.activate(v.frame_id)
        check_equal(ink(self.window_pane(v.settle(), rect)), 0, "pixels of text in the window pane after a failed open")
        check(np.array_equal(self.panel_picture(self.panel_active()), panel_before),
              "the panel changed after the failed open")

    def keys_reach_view(self, rect, keys):
        """The frame is the active window, and keys pressed then leave the
        panel's sliders where they were: the view has them."""
        v, s = self.viewer, self.session
        active = wait_for(lambda: s.active_window() == v.frame_id, DEADLINE)
        check(active, "the active window is %#x, not the frame %#x" % (s.active_window() or 0, v.frame_id))
        s.park_pointer()
        before = self.panel_picture(v.settle())
        s.key(*keys)
        v.wait_handled(rect)
        check(np.array_equal(self.panel_picture(v.settle()), before), "the panel changed on %s" % " ".join(keys))

    def panel_active(self):
        """A settled screenshot with the panel as the active window (its
        texts are drawn lighter while it is inactive)."""
        v = self.viewer
        self.session.activate(v.panel_id)
        self.session.park_pointer()
        return v.settle()

    def panel_picture(self, shot):
        p = self.viewer.panel()
        check(p, "the panel is not on the screen")
        return shot[p.y:p.y + p.height, p.x:p.x + p.width].copy()

    def window_pane(self, shot, rect):
        """The status bar's window pane in a screenshot of the frame at its
        arranged width: the bar right of the frame's middle, where the
        pane after the message pane lies (the key-state panes further right
        are empty while no lock key is on), the size grip left out. Texts
        are drawn lighter while the frame is inactive: compare crops taken
        with the same window active."""
        f = self.viewer.frame()
        return shot[rect.bottom + 2:f.y + f.height - 2, f.x + f.width // 2:f.x + f.width - 24].copy()

    def clipboard_picture(self, want, what):
        """Waits until the CLIPBOARD offers a PNG image of exactly the
        picture want (rows x columns x RGB)."""
        s = self.session
        path = os.path.join(self.work_dir, "clipboard.png")
        last = ["nothing"]

        def holds():
            data = s.clipboard(b"image/png")
            if not data:
                last[0] = "no image/png" if data is None else "an empty image/png"
                return False
            with open(path, "wb") as f:
                f.write(data)
            try:
                picture, _ = read_png(path)
            except (AssertionError, subprocess.CalledProcessError) as e:
                last[0] = "a PNG that does not decode (%s)" % e
                return False
            if picture.shape != want.shape:
                last[0] = "a %dx%d picture" % (picture.shape[1], picture.shape[0])
                return False
            wrong = np.argwhere((picture != want).any(axis=2))
            if len(wrong):
                y, x = (int(n) for n in wrong[0])
                last[0] = "%d pixels off, first at (%d,%d): %s, expected %s" % (
                    len(wrong), x, y, tuple(picture[y, x]), tuple(want[y, x]))
                return False
            return True

        held = wait_for(holds, DEADLINE, 0.2)
        check(held, "after %d s the CLIPBOARD does not hold the picture %s: it has %s (the program's other windows: "
              "%r; its output: %s)" % (DEADLINE, what, last[0], self.viewer.others(), self.viewer.log_tail(2)))

    def test_refused_layout(self):
        """refused layout (32 bits allocated), one frame and fifteen

        32 bits allocated, after a multi-frame file: one message box with
        the conversion's reason right after File Open, the view empty and
        the title the program's alone (no frame for fifteen frames either);
        no second box on a repaint or on Page Down, which leaves the title
        and the view as they are; a good file afterwards shows again."""
        v = self.start_viewer("refused-layout")
        s = self.session
        v.arrange()
        rect = v.find_view()
        frames = self.images["frames"]
        self.opened(frames[0], rect, what="frame 1 of 3 before the refused files")
        wait_for(lambda: v.frame().name != FRAME_TITLE, DEADLINE, 0.05)
        check_equal(v.frame().name, FRAME_TITLE + " - ﾌﾚｰﾑ 1/3", "the frame's title with three frames")
        for name, size in (("bits32_frames", (860, 690)), ("bits32", (880, 700))):
            bad = self.images[name]
            v.open_file(bad.path, rect)
            box, text = v.message_box()
            check_equal(text, bad.message, "the message box's text for %s" % name)
            v.close_message_box(box)
            v.wait_view(rect, None, what="empty view for %s" % name)
            wait_for(lambda: v.frame().name == FRAME_TITLE, DEADLINE, 0.05)
            check_equal(v.frame().name, FRAME_TITLE, "the frame's title after %s" % name)
            # Page Down and repaints of the view (another frame size) say
            # nothing more.
            s.activate(v.frame_id)
            s.key("Next")
            v.resize_frame(*size)
            rect = v.find_view()
            v.wait_view(rect, None, what="empty view for %s after Page Down and a repaint" % name)
            v.wait_handled(rect)
            check_equal(v.others(), [], "windows that appeared on Page Down and repainting after %s" % name)
            check_equal(v.frame().name, FRAME_TITLE, "the frame's title after Page Down on %s" % name)
        self.opened(self.images["grey8"], rect, what="grey8 after the refused files")

    def test_sliders(self):
        """slider keys and the timer

        The keyboard on the sliders: End, Home and arrow steps; the
        picture and the status bar's window pane follow by the panel's
        timer, the value labels keep what File Open set."""
        image = self.images["grey8"]
        v = self.start_viewer("sliders")
        s = self.session
        v.arrange()
        rect = v.find_view()
        self.opened(image, rect)
        # The labels as File Open left them, seen with the panel active as it
        # is while its sliders move.
        shot = self.panel_active()
        labels = [v.panel_crop(shot, CENTRE_LABEL), v.panel_crop(shot, WIDTH_LABEL)]
        panes = [self.window_pane(shot, rect)]
        low, high = image.slider_range()
        centre, width = image.settled_window()
        # (the slider clicked first, if any; its keys; the window after them)
        steps = [
            (CENTRE_SLIDER, ["End"], (high, width), "centre at its maximum"),
            (WIDTH_SLIDER, ["Home"], (high, 0), "width 0"),
            (None, ["Right"] * 3, (high, 3), "width 3"),
            (CENTRE_SLIDER, ["Home"] + ["Right"] * 5, (low + 5, 3), "centre 5"),
        ]
        for slider, keys, (centre, width), what in steps:
            if slider:
                v.click_panel(slider)
            for key in keys:
                s.key(key)
            s.park_pointer()
            v.wait_view(rect, image.picture(centre, width, False), timeout=FOLLOW, what=what)
            pane = self.window_pane(v.settle(), rect)
            check(not any(np.array_equal(pane, p) for p in panes),
                  "the window pane shows an earlier window's text with the %s" % what)
            panes.append(pane)

        shot = self.panel_active()
        now = [v.panel_crop(shot, CENTRE_LABEL), v.panel_crop(shot, WIDTH_LABEL)]
        check(np.array_equal(now[0], labels[0]), "the centre value label changed when the slider moved")
        check(np.array_equal(now[1], labels[1]), "the width value label changed when the slider moved")

    def test_nega(self):
        """Nega inverts at once

        "Nega" inverts the picture at once and back again."""
        image = self.images["ct16"]
        v = self.start_viewer("nega")
        v.arrange()
        rect = v.find_view()
        self.opened(image, rect)
        centre, width = image.settled_window()
        v.click_panel(NEGA_BOX, dx=8)
        self.session.park_pointer()
        v.wait_view(rect, image.picture(centre, width, True), timeout=FOLLOW, what="ct16 inverted")
        v.click_panel(NEGA_BOX, dx=8)
        self.session.park_pointer()
        v.wait_view(rect, image.picture(centre, width, False), timeout=FOLLOW, what="ct16 plain again")

    def test_window_choices(self):
        """the View menu's windows, by F2 to F9 and from the submenu

        A CT stored 1024 above its units: its named windows, the usual CT
        windows, the automatic one and the file's again, each by its key
        or from the View menu's submenu, show the picture through it taken
        to stored units, the value labels and the status bar's window pane
        with it, and tick its item. Files without window elements open
        with 128/256 as it is and have the automatic window first. For the
        same stored window the labels are the same with a rescale and
        without, the pane is not."""
        v = self.start_viewer("window-choices")
        s = self.session
        v.arrange()
        rect = v.find_view()

        def seen():
            """The value labels and the window pane, with the frame active."""
            s.activate(v.frame_id)
            s.park_pointer()
            shot = v.settle()
            return [v.panel_crop(shot, CENTRE_LABEL), v.panel_crop(shot, WIDTH_LABEL), self.window_pane(shot, rect)]

        def submenu():
            """The View menu and its window submenu as they drop, the
            submenu's first item highlighted."""
            box = v.open_submenu(2, WINDOW_MENU, rect)
            menu = s.screenshot()[box[1]:box[3], box[0]:box[2]].copy()
            s.key("Escape", "Escape")
            v.wait_menu_closed()
            return menu

        def choose(image, act, window):
            """A key, or the submenu's item (from 0) by the arrow keys; the
            picture through the window, in stored units."""
            if isinstance(act, str):
                s.activate(v.frame_id)
                s.key(act)
                what = act
            else:
                v.choose(2, WINDOW_MENU, rect, then=act)
                what = "item %d of the window submenu" % (act + 1)
            v.wait_view(rect, image.picture(*image.held(*window), False),
                        what="%s window %d/%d after %s" % (os.path.basename(image.path), window[0], window[1], what))

        ct = self.images["ct12"]
        self.opened(ct, rect)
        file_window = ct.settled_window()
        windows = {file_window: seen()}
        check(ink(windows[file_window][2]), "the window pane shows no text with the CT open")
        menus = {0: submenu()}
        # The items: SOFT, LUNG (the file's), brain, soft tissue, lung,
        # bone (in HU), automatic, the file's first again. (the key or the
        # item; the window; the item ticked, looked at where given)
        steps = [
            ("F3", ct.stored(-600, 1500), 1),
            (5, ct.stored(400, 1800), None),
            ("F4", ct.stored(40, 80), None),
            (6, ct.auto_window(), None),
            ("F6", ct.stored(-600, 1500), 4),  # LUNG's window, another item
            ("F9", file_window, 0),
            ("F7", ct.stored(400, 1800), None),
            (7, file_window, None),
            ("F8", ct.auto_window(), None),
            ("F5", ct.stored(40, 400), 3),  # SOFT's window, another item
            ("F2", file_window, 0),
        ]
        for act, window, tick in steps:
            choose(ct, act, window)
            now = seen()
            for other, then in windows.items():
                for part, index, same in (("centre label", 0, other[0] == window[0]),
                                          ("width label", 1, other[1] == window[1]),
                                          ("window pane", 2, other == window)):
                    check(np.array_equal(now[index], then[index]) == same, "the %s for %d/%d after %s %s the one "
                          "for %d/%d" % (part, window[0], window[1], act, "differs from" if same else "is the same as",
                                         *other))
            windows[window] = now
            if tick is not None:
                menu = submenu()
                for other, then in menus.items():
                    check(np.array_equal(menu, then) == (other == tick), "the submenu with item %d ticked %s the one "
                          "with item %d ticked" % (tick + 1, "differs from" if other == tick else "is the same as",
                                                   other + 1))
                menus[tick] = menu

        # The same samples without window elements, without a rescale and
        # (not CT) with slope 2: the automatic window (F2), the file's
        # default again (F3).
        ct_auto = windows[ct.auto_window()]
        opened = []
        for name in ("ct12_plain", "ct12_scaled"):
            twin = self.images[name]
            self.opened(twin, rect)
            at_open = seen()
            opened.append(at_open)
            choose(twin, "F2", twin.auto_window())
            if name == "ct12_plain":
                now = seen()
                check(np.array_equal(now[0], ct_auto[0]) and np.array_equal(now[1], ct_auto[1]),
                      "the value labels for the automatic window differ from the CT's, in the same stored units")
                check(not np.array_equal(now[2], ct_auto[2]),
                      "the window pane shows the same text for the automatic window without a rescale as the CT's")
            choose(twin, "F3", twin.settled_window())
            check(all(np.array_equal(a, b) for a, b in zip(seen(), at_open)),
                  "the value labels or the window pane of %s differ from those at File Open after F3" % name)
        check(np.array_equal(opened[0][0], opened[1][0]) and np.array_equal(opened[0][1], opened[1][1]),
              "the value labels at File Open differ between the twins, both 128/256")
        check(not np.array_equal(opened[0][2], opened[1][2]),
              "the window pane shows 128/256 the same without a rescale and with slope 2")

    def test_copy(self):
        """Ctrl+C and Edit > Copy put the picture as shown on the clipboard

        With an image the Edit menu's item is enabled; Ctrl+C and the item
        put the picture as the view shows it (its window, Nega, the zoom,
        cut at the view's edges) on the CLIPBOARD as a PNG image, pixel for
        pixel."""
        image = self.images["grey8"]
        v = self.start_viewer("copy")
        s = self.session
        v.arrange(360, 220)
        rect = v.find_view()
        self.opened(image, rect)
        s.activate(v.frame_id)
        before = v.settle()
        v.click_menu(1, rect)
        check(v.menu_popup(before, rect)[0] > 0, "the Edit menu shows no enabled text with an image")
        s.key("Escape")
        v.wait_menu_closed()

        # Another window by a right drag: up 20 levels, 100 narrower.
        centre, width = image.settled_window()
        start = (rect.left + 150, rect.top + 80)
        v.drag(start, (start[0] - 100, start[1] + 20), button=3)
        s.park_pointer()
        centre, width = image.held(centre + 20, width - 100)
        picture = image.picture(centre, width, False)
        v.wait_view(rect, picture, what="grey8 window %d/%d" % (centre, width))
        s.activate(v.frame_id)
        s.key("ctrl+c")
        self.clipboard_picture(picture, "after Ctrl+C")

        # Nega, and 8x about the view's top-left corner: more than the view
        # holds.
        v.click_panel(NEGA_BOX, dx=8)
        v.wheel(rect.left, rect.top, 4, "ctrl", notches=3)
        s.park_pointer()
        shown = fixtures.enlarge(image.picture(centre, width, True), 8)
        check(shown.shape[0] > rect.height and shown.shape[1] > rect.width, "the view holds all of the picture at 8x")
        shown = shown[:rect.height, :rect.width]
        v.wait_view(rect, shown, what="grey8 inverted at 8x")
        v.choose(1, 1, rect)
        self.clipboard_picture(shown, "after Edit > Copy, inverted at 8x")

    def test_status_bar(self):
        """status bar toggle

        View > Status Bar hides the bar, the view grows to the frame's
        bottom; again, and the bar is back with the view as before."""
        v = self.start_viewer("status-bar")
        s = self.session
        v.arrange()
        rect = v.find_view()
        f = v.frame()
        image = self.images["grey8"]
        self.opened(image, rect)
        picture = image.picture(*image.settled_window(), False)

        shot = s.screenshot()
        v.click_menu(2, rect)
        checked_menu = self.viewer.menu_popup(shot, rect)
        s.key("Down", "Return")
        s.park_pointer()
        grown = v.find_view(lambda r: r.bottom > rect.bottom, "the view growing once the status bar is hidden")
        check_equal((grown.left, grown.top, grown.right), (rect.left, rect.top, rect.right),
                    "the view's left, top and right once the status bar is hidden")
        check(f.y + f.height - grown.bottom <= 3, "the view does not reach the frame's bottom: %r in %r" % (grown, f))
        v.wait_view(grown, picture, what="grey8 without status bar")

        shot = s.screenshot()
        v.click_menu(2, rect)
        unchecked_menu = self.viewer.menu_popup(shot, rect)
        check(unchecked_menu[2] != checked_menu[2],
              "the View menu looks the same with and without the status bar (no check mark change)")
        s.key("Down", "Return")
        s.park_pointer()
        v.find_view(lambda r: r.bottom == rect.bottom, "the view's height with the status bar shown again")
        v.wait_view(rect, picture, what="grey8 with status bar again")

    def test_large_image(self):
        """image larger than the view

        An image larger than the view shows its top-left part, cut at the
        view's edges; a larger frame shows more of it; a smaller image then
        leaves nothing of it behind."""
        v = self.start_viewer("large")
        v.arrange(420, 330)
        rect = v.find_view()
        image = self.images["large"]
        check(rect.width < image.columns and rect.height < image.rows, "the view is not smaller than the image")
        shot = self.opened(image, rect, what="large, cut")
        self.check_border(shot, rect)

        v.resize_frame(880, 700)
        rect = v.find_view()
        check(rect.width > image.columns and rect.height > image.rows, "the view did not grow beyond the image")
        v.wait_view(rect, image.picture(*image.settled_window(), False), what="large, whole")
        self.opened(self.images["colour"], rect, what="colour after large")

    def check_border(self, shot, rect):
        """The picture stops at the view's edges: each side of the view's
        border is still one plain colour, not the picture's noise."""
        margin = 8
        sides = {
            "top": shot[rect.top - 1, rect.left + margin:rect.right - margin],
            "bottom": shot[rect.bottom, rect.left + margin:rect.right - margin],
            "left": shot[rect.top + margin:rect.bottom - margin, rect.left - 1],
            "right": shot[rect.top + margin:rect.bottom - margin, rect.right],
        }
        for side, line in sides.items():
            colours = np.unique(line.reshape(-1, 3), axis=0)
            check_equal(len(colours), 1, "colours on the view's %s border (more: the picture reaches beyond the view)"
                        % side)

    def test_about(self):
        """About box

        Help > About: the box titled for the program; Return, Escape and
        its close box each close it."""
        v = self.start_viewer("about")
        s = self.session
        v.arrange()
        rect = v.find_view()
        for close in ("Return", "Escape", "close box"):
            v.choose(3, 1, rect)
            box = v.wait_other()
            check_equal(box.name, ABOUT_TITLE, "the About box's title")
            s.activate(box.id)
            if close == "close box":
                s.click(*v.close_box_point(box))
                s.park_pointer()
            else:
                s.key(close)
            v.wait_gone(box)
            check_equal(v.others(), [], "windows left after closing the About box with %s" % close)

    def test_panel_stays(self):
        """Enter, Escape and close box keep the panel

        Enter, Escape and the close box leave the panel open."""
        v = self.start_viewer("panel-stays")
        s = self.session
        v.arrange()
        rect = v.find_view()
        for action in ("Return", "Escape", "KP_Enter", "close box"):
            v.click_panel(EMPTY_PLACE)
            s.activate(v.panel_id)
            if action == "close box":
                s.click(*v.close_box_point(v.panel()))
            else:
                s.key(action)
            s.park_pointer()
            # The panel must stay: it is still there once the program has
            # handled the key, or the window manager's request to close.
            s.sync_window_manager()
            v.wait_handled(rect)
            check(v.panel() is not None, "%s closed the panel" % action)
        check_equal(v.others(), [], "windows that appeared")

    def test_command_line(self):
        """file on the command line (bundled sample)

        The file named on the command line opens at start: the bundled
        sample, exactly. Then the screenshot for the documentation."""
        sample = fixtures.bundled_sample(os.path.join(self.source_root, "samples", "phantom.dcm"))
        v = self.start_viewer("command-line", [sample.path])
        v.arrange(700, 520)
        rect = v.find_view()
        v.wait_view(rect, sample.picture(*sample.settled_window(), sample.nega), what="bundled sample")

        # The panel beside the picture, inside the frame.
        v.place_panel(rect.left + sample.columns + 24, rect.top - 1)
        self.session.park_pointer()
        v.wait_view(rect, sample.picture(*sample.settled_window(), sample.nega),
                    what="bundled sample beside the panel", picture_only=True)
        self.session.activate(v.frame_id)
        shot = v.settle()
        f = v.frame()
        left, right, top, bottom = self.session.frame_extents(f.id)
        x0, y0 = max(f.x - left, 0), max(f.y - top, 0)
        picture = shot[y0:f.y + f.height + bottom, x0:f.x + f.width + right]
        # Into the build's folder: tools/refresh_screenshot.sh points this at
        # the documentation's picture, so a test run leaves the checkout as it was.
        path = os.path.abspath(os.environ.get("VESK_SCREENSHOT") or "viewer-screenshot.png")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        write_png(path, np.ascontiguousarray(picture))

    def test_refusal_at_start(self):
        """a refusal at start: its box centred on the frame, on top

        A file on the command line that the viewer refuses: its message
        box with the warning icon comes centred on the frame, above the
        panel and every other window, and Return closes it."""
        bad = self.images["missing_tag"]
        v = self.start_viewer("refusal-at-start", [bad.path])
        s = self.session
        box = v.wait_other(FRAME_TITLE)
        # The panel is on the screen (the viewer waits for both); the box
        # stays above it, also once the window manager has handled every
        # request until then.
        check(wait_for(lambda: v.panel() is not None, DEADLINE, 0.1), "the panel is not on the screen")
        s.sync_window_manager()
        stack = s.stacking()
        check_equal(["%#x" % w for w in stack[-1:]], ["%#x" % box.id],
                    "the window on top, the message box (the panel is %#x; stacking %s)"
                    % (v.panel_id, ["%#x" % w for w in stack]))

        def off_centre():
            bx, by, bw, bh = outside(s, s.window(box.id))
            fx, fy, fw, fh = outside(s, v.frame())
            return bx + bw / 2 - (fx + fw / 2), by + bh / 2 - (fy + fh / 2)

        wait_for(lambda: max(map(abs, off_centre())) <= 4, DEADLINE)
        check(max(map(abs, off_centre())) <= 4, "the box's centre is %+d,%+d from the frame's" % off_centre())
        # The icon is the only colourful thing in the box.
        colourful = [0]

        def icon_shown():
            b = s.window(box.id)
            inside = s.screenshot()[b.y:b.y + b.height, b.x:b.x + b.width].astype(int)
            colourful[0] = int(((inside.max(axis=2) - inside.min(axis=2)) > 80).sum())
            return colourful[0] > 50

        check(wait_for(icon_shown, DEADLINE), "no warning icon in the box (%d colourful pixels)" % colourful[0])
        _, text = v.message_box()
        check_equal(text, bad.message, "the message box's text")
        v.close_message_box(box)
        self.keys_reach_view(v.find_view(), ["Next", "End"])
        check_equal(v.others(), [], "windows left after the message box")

    def test_nothing_written(self):
        """nothing written under a desktop session

        With a desktop session bus and its own XDG folders, starting,
        File > Open through the chooser, File > Open Folder through its
        chooser and File > Exit create nothing in those folders: no
        recent-files list, no chooser settings."""
        check(shutil.which("dbus-run-session"), "dbus-run-session is not installed")
        home = tempfile.mkdtemp(prefix="xdg-", dir=self.work_dir)
        folders = {name: os.path.join(home, name.lower()) for name in (
            "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME")}
        for folder in folders.values():
            os.makedirs(folder)
        image = self.images["grey8"]
        v = Viewer(self.session, "dbus-run-session", self.work_dir, "nothing-written",
                   ["--", self.program], env=dict(folders, GSETTINGS_BACKEND=None), wrapped=True)
        self.viewer = v
        v.arrange()
        rect = v.find_view()
        self.opened(image, rect)
        v.open_folder(self.study.clean, rect)
        self.scanned(2, len(self.study.chest))
        v.choose(0, EXIT_ITEM, rect)
        ended = wait_for(lambda: v.process.poll() is not None, DEADLINE, 0.1)
        check(ended, "File > Exit did not end the session within %d s" % DEADLINE)
        created = [os.path.relpath(os.path.join(d, f), home) for d, _, files in os.walk(home) for f in files]
        created += [os.path.relpath(os.path.join(d, n), home) for d, names, _ in os.walk(home) for n in names
                    if os.path.join(d, n) not in folders.values()]
        check_equal(sorted(created), [], "what the viewer created in its XDG folders")

    def test_owned_panel(self):
        """the panel stays when the frame moves, below the About box

        The panel stays where it is when the frame moves; the About box
        stays above the panel when the panel is clicked."""
        v = self.start_viewer("owned-panel")
        s = self.session
        v.wait_panel_home()
        before = v.panel()
        f = v.frame()
        left, _, top, _ = s.frame_extents(v.frame_id)
        # Up and to the left, so that the panel, staying, covers nothing of
        # the menu bar.
        s.move(v.frame_id, f.x - left - 60, f.y - top - 40)

        def frame_at():
            g = v.frame()
            return g.x, g.y

        wait_for(lambda: frame_at() == (f.x - 60, f.y - 40), DEADLINE, 0.05)
        check_equal(frame_at(), (f.x - 60, f.y - 40), "the frame's client area (x, y) after its move")
        # Once the program has handled the move, and the window manager any
        # request of it to move the panel too, the panel is where it was.
        rect = v.find_view()
        v.wait_handled(rect)
        s.sync_window_manager()
        after = v.panel()
        check(after, "the panel left the screen when the frame moved")
        check_equal((after.x, after.y), (before.x, before.y), "the panel's client area (x, y) after the frame moved")

        v.choose(3, 1, rect)
        box = v.wait_other(ABOUT_TITLE)
        v.click_panel(EMPTY_PLACE)
        s.park_pointer()
        # The window manager raises what is clicked, as far as the program's
        # windows let it: once it has handled the click, the box is above.
        s.sync_window_manager()
        stack = s.stacking()
        check(stack.index(box.id) > stack.index(v.panel_id), "a click on the panel raised it over the About box: "
              "stacking %s, box %#x, panel %#x" % (["%#x" % w for w in stack], box.id, v.panel_id))
        s.activate(box.id)
        s.key("Escape")
        v.wait_gone(box)

    def test_whole_labels(self):
        """labels show their whole text

        Labels set at run time show their whole text: a window width of
        2147483647 in ten digits, the range's low end -32768 at the panel's
        left edge with all of its minus sign."""
        image = self.images["extremes"]
        v = self.start_viewer("whole-labels")
        v.arrange()
        rect = v.find_view()
        v.open_file(image.path, rect)
        shot = self.panel_active()
        # The value labels follow their captions, which may reach into their
        # boxes: the value is the last word.
        width = words(v.panel_crop(shot, WIDTH_LABEL, to_right_edge=True))[-1]
        check_equal(len(width), 10, "characters of 2147483647 in the width label")
        # The centre label shows "-1000" with room to spare: its minus sign
        # is the measure of a whole one.
        centre = words(v.panel_crop(shot, CENTRE_LABEL, to_right_edge=True))[-1]
        low = words(v.panel_crop(shot, CENTRE_MIN_LABEL))[0]
        check_equal(len(centre), 5, "characters of -1000 in the centre label")
        check_equal(len(low), 6, "characters of -32768 at the low end of the range (glyphs %s)" % low)
        check_equal(low[0][1], centre[0][1], "the width of the low end's minus sign, as the centre label's whole one")

    def test_status_prompts(self):
        """status-bar prompts, a greyed item's included

        The first pane shows the prompt of a highlighted item, the greyed
        Edit item's too, and the idle text again when the pointer leaves
        the items of the open menu."""
        v = self.start_viewer("status-prompts")
        s = self.session
        v.arrange()
        rect = v.find_view()
        f = v.frame()
        s.activate(v.frame_id)
        idle = v.settle()
        pane = (slice(rect.bottom + 2, f.y + f.height - 2), slice(f.x, f.x + f.width // 2))

        def pane_shows(shot_before, changed):
            return wait_for(lambda: np.array_equal(s.screenshot()[pane], shot_before[pane]) != changed, DEADLINE)

        for menu in (1, 2):  # Edit, whose one item is greyed without an image, then View
            before = s.screenshot()
            v.click_menu(menu, rect)
            box = v.menu_popup(before, rect)[1]
            # The first item lies a few pixels below the menu's top.
            s._run(["xdotool", "mousemove", str((box[0] + box[2]) // 2), str(box[1] + 12)])
            check(pane_shows(idle, True), "no prompt in the status bar for the first item of menu %d" % menu)
            s._run(["xdotool", "mousemove", str(box[2] + 40), str(box[3] + 40)])
            check(pane_shows(idle, False), "the status bar does not show its idle text once the pointer left "
                  "the items of menu %d" % menu)
            s.key("Escape")
            s.park_pointer()
            v.wait_view(rect, None, what="view after menu %d" % menu)

    def test_quiet_start(self):
        """start, File Open and exit print nothing

        A start with a file, a File Open through the chooser, a File >
        Open Folder through its chooser and File > Exit print nothing (no
        toolkit warning either)."""
        sample = fixtures.bundled_sample(os.path.join(self.source_root, "samples", "phantom.dcm"))
        v = self.start_viewer("quiet-start", [sample.path])
        v.arrange()
        rect = v.find_view()
        v.wait_view(rect, sample.picture(*sample.settled_window(), sample.nega), what="bundled sample")
        self.opened(self.images["grey8"], rect)
        v.open_folder(self.study.folder, rect)
        self.scanned(2, len(self.study.chest))
        v.choose(0, EXIT_ITEM, rect)
        ended = wait_for(lambda: v.process.poll() is not None, DEADLINE, 0.1)
        check(ended, "File > Exit did not end the program within %d s" % DEADLINE)
        check_equal(v.process.returncode, 0, "the exit status after File > Exit")
        with open(v.log_path, errors="replace") as f:
            printed = f.read()
        check_equal(printed[:300], "", "what the viewer printed")

    def drop(self, rect, files, to):
        """Drags files from another program and drops them at screen point
        to (the drag source starts at view point (300, 300))."""
        s = self.session
        source_script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "drag_source.py")
        log = os.path.join(self.work_dir, "drag-source.log")
        source = s.start(["/usr/bin/python3", source_script, str(rect.left + 300), str(rect.top + 300)] + files,
                         log)

        def reported():
            with open(log, errors="replace") as f:
                return f.read().splitlines()

        try:
            found = wait_for(lambda: [w for w in s.toplevels(source.pid) if w.name == "drag source"], DEADLINE,
                             0.1)
            check(found, "the drag source did not appear: %s" % reported()[-5:])
            w = found[0]
            start = (w.x + w.width // 2, w.y + w.height // 2)
            s._run(["xdotool", "mousemove", str(start[0]), str(start[1]), "mousedown", "1"])
            # The drag starts once the pointer has moved a few pixels.
            for i in range(1, 11):
                s._run(["xdotool", "mousemove", str(start[0] + (to[0] - start[0]) * i // 10),
                        str(start[1] + (to[1] - start[1]) * i // 10)])
            check(wait_for(lambda: "begin" in reported(), DEADLINE), "the drag did not start: %s" % reported())
            # The target answers each position the source sends it; the
            # files are dropped once it has accepted them. Each poll
            # moves the pointer by a pixel, so that a position is sent
            # again.
            nudge = [0]

            def accepted():
                actions = [line for line in reported() if line.startswith("action ")]
                if actions and actions[-1] != "action 0":
                    return True
                nudge[0] ^= 1
                s._run(["xdotool", "mousemove", str(to[0] + nudge[0]), str(to[1])])
                return False

            check(wait_for(accepted, DEADLINE, 0.1), "the drop target did not accept the files: %s" % reported())
            s._run(["xdotool", "mouseup", "1"])
            s.park_pointer()
            check(wait_for(lambda: "end" in reported(), DEADLINE), "the drag did not end: %s" % reported())
            check("sent" in reported(), "the drop target did not take the files: %s" % reported())
        finally:
            source.kill()
            source.wait(5)

    def test_drop_files(self):
        """dropped files open as File Open opens them

        Two files dragged from another program and dropped on the view: the
        first one opens, exactly as File Open would show it (the two are a
        study); a refused file dropped alone on the frame gets its message
        box."""
        image = self.images["grey8"]
        v = self.start_viewer("drop-files")
        v.arrange()
        rect = v.find_view()

        self.drop(rect, [image.path, self.images["colour"].path], (rect.left + 200, rect.top + 200))
        v.wait_view(rect, image.picture(*image.settled_window(), image.nega), what="dropped grey8")

        bad = self.images["missing_tag"]
        f = v.frame()
        self.drop(rect, [bad.path], (f.x + f.width // 2, rect.top + 40))
        box, text = v.message_box()
        check_equal(text, bad.message, "the message box's text")
        v.close_message_box(box)
        v.wait_view(rect, None, what="empty view after the dropped refusal")

    def test_help_and_version(self):
        """--help and --version answer on the terminal, without a display

        Each, the only argument, prints its text and ends with status 0;
        --version the project's version; no window opens, so no display is
        needed."""
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        env["LANG"] = "C.UTF-8"
        with open(os.path.join(self.source_root, "CMakeLists.txt")) as f:
            project = re.search(r"project\(vesk\b[^)]*\bVERSION\s+([0-9.]+)", f.read())
        check(project, "no project version in the source's CMakeLists.txt")
        version = subprocess.run([self.program, "--version"], env=env, capture_output=True, timeout=20)
        check_equal((version.returncode, version.stdout.decode()), (0, "vesk_viewer %s\n" % project.group(1)),
                    "the exit status and output of --version")
        # Into a pipe, the help text is its Shift-JIS bytes.
        shown = subprocess.run([self.program, "--help"], env=env, capture_output=True, timeout=20)
        check_equal(shown.returncode, 0, "the exit status of --help")
        check(shown.stdout.decode("cp932").startswith("使い方: vesk_viewer [ファイルまたはフォルダ]...\n"),
              "--help printed %r" % shown.stdout[:80])

    def test_frames(self):
        """Page Down, Page Up, Home and End page through a multi-frame file

        Plain and RLE frames, each shown exactly, the window kept; the
        frame on screen in the title for multi-frame files only. The view
        has the keys at start, after File Open and after the message box
        of a frame that cannot be decoded, however that box is closed. A
        file whose first frame cannot be decoded says so once at File Open
        and opens on the second."""
        s = self.session
        frames = self.images["frames"]
        v = self.start_viewer("frames", [frames[0].path])

        def title_is(text):
            wait_for(lambda: v.frame().name == text, DEADLINE, 0.05)
            check_equal(v.frame().name, text, "the frame's title")

        # Page Down as soon as the file is open, before anything else is
        # done with the windows: the view has the keys, and the panel's
        # sliders stay where the file put them (the exact picture).
        v.wait_panel_home()
        title_is(FRAME_TITLE + " - ﾌﾚｰﾑ 1/3")
        s.key("Next")
        title_is(FRAME_TITLE + " - ﾌﾚｰﾑ 2/3")
        v.arrange()
        rect = v.find_view()
        v.wait_view(rect, frames[1].picture(*frames[1].settled_window(), False), what="frame 2 of 3 after start")

        def pages(images, steps):
            for key, index in steps:
                s.key(key)
                picture = images[index].picture(*images[index].settled_window(), False)
                v.wait_view(rect, picture, what="frame %d after %s" % (index + 1, key))
                title_is(FRAME_TITLE + " - ﾌﾚｰﾑ %d/%d" % (index + 1, len(images)))

        pages(frames, (("Prior", 0), ("Next", 1), ("End", 2), ("Next", 2), ("Home", 0), ("Prior", 0), ("Next", 1),
                       ("Prior", 0)))
        # A click on the view gives it the keys back from the panel.
        s.activate(v.panel_id)
        s.click(rect.right - 20, rect.bottom - 20)
        s.park_pointer()
        pages(frames, (("End", 2),))

        if "rle_frames" in self.images:
            rle = self.images["rle_frames"]
            self.opened(rle[0], rect, what="RLE frame 1 of 2")
            pages(rle, (("Next", 1),))

        # Every other frame is cut short: each says so in a box, closed here
        # each way a person closes it, and the next key pages on at once.
        broken = self.images["broken_frames"]
        self.opened(broken[0], rect, what="frame 1 of the broken frames")
        for failed, close in ((1, "Return"), (3, "Escape"), (5, "space"), (7, "click")):
            s.key("Next")
            box, text = v.message_box()
            check_equal(text, broken[failed].message, "the box of frame %d" % (failed + 1))
            s.activate(box.id)
            if close == "click":
                s.click(*v.close_box_point(s.window(box.id)))
            else:
                s.key(close)
            v.wait_gone(box)
            v.wait_view(rect, None, what="empty view for frame %d" % (failed + 1))
            pages(broken, (("Next", failed + 1),))
        pages(broken, (("Home", 0), ("End", 8)))

        first_cut = self.images["broken_first"]
        v.open_file(first_cut[0].path, rect)
        box, text = v.message_box()
        check_equal(text, first_cut[0].message, "the box of the first frame at File Open")
        v.close_message_box(box)
        picture = first_cut[1].picture(*first_cut[1].settled_window(), False)
        v.wait_view(rect, picture, what="frame 2 at File Open when frame 1 cannot be decoded")
        title_is(FRAME_TITLE + " - ﾌﾚｰﾑ 2/3")
        # Back on the first frame, which has said why it cannot show.
        s.key("Home")
        v.wait_view(rect, None, what="empty view for frame 1 after Home")
        title_is(FRAME_TITLE + " - ﾌﾚｰﾑ 1/3")
        v.wait_handled(rect)
        check_equal(v.others(), [], "windows that appeared on paging back to frame 1")
        pages(first_cut, (("End", 2), ("Prior", 1)))

        # A single frame: the title is the program's alone.
        self.opened(self.images["grey8"], rect, what="grey8 after the frames")
        title_is(FRAME_TITLE)

    def test_read_only(self):
        """the file is opened read-only and nothing is written

        The file named on the command line is opened for reading only, is
        left as it was, and nothing is created beside it."""
        check(shutil.which("strace"), "strace is not installed")
        folder = tempfile.mkdtemp(prefix="read-only-", dir=self.work_dir)
        scan = os.path.join(folder, "scan.dcm")
        shutil.copy(os.path.join(self.source_root, "samples", "phantom.dcm"), scan)
        os.chmod(scan, 0o444)
        with open(scan, "rb") as f:
            before = (f.read(), os.stat(scan).st_mtime_ns, sorted(os.listdir(folder)))
        trace = os.path.join(self.work_dir, "read-only.trace")
        sample = fixtures.bundled_sample(scan)
        v = Viewer(self.session, "strace", self.work_dir, "read-only",
                   ["-f", "-qq", "-o", trace, "-e", "trace=open,openat,creat,truncate,rename,unlink", self.program,
                    scan], wrapped=True, cwd=folder)
        self.viewer = v
        try:
            def traced():
                if not os.path.exists(trace):
                    return False
                with open(trace, errors="replace") as f:
                    return scan in f.read()
            opened = wait_for(traced, DEADLINE)
            check(opened, "the file named on the command line was never opened")
            # The load is over once its picture shows.
            v.arrange()
            v.wait_view(v.find_view(), sample.picture(*sample.settled_window(), sample.nega), what="read-only sample")
        finally:
            subprocess.run(["pkill", "-KILL", "-P", str(v.process.pid)], check=False)
            v.stop()
        with open(trace, errors="replace") as f:
            calls = f.read().splitlines()
        opens = [c for c in calls if scan in c]
        check(opens, "no call names the file")
        for call in opens:
            check(("open" in call) and "O_RDONLY" in call and not any(
                flag in call for flag in ("O_WRONLY", "O_RDWR", "O_CREAT", "O_TRUNC")) and "creat(" not in call,
                  "the file was not opened read-only: %s" % call)
        touched = [c for c in calls if folder in c and scan not in c and any(
            word in c for word in ("O_CREAT", "O_WRONLY", "O_RDWR", "creat(", "truncate(", "rename(", "unlink("))]
        check_equal(touched[:3], [], "calls that wrote beside the file")
        with open(scan, "rb") as f:
            after = (f.read(), os.stat(scan).st_mtime_ns, sorted(os.listdir(folder)))
        check(after[0] == before[0], "the file's bytes changed")
        check_equal(after[1:], before[1:], "the file's time stamp and the names in its folder")

    # Seeing all of an image: scrolling, zoom, the window by the mouse and
    # the pixel under the pointer.

    def open_large(self, name, size=(420, 330)):
        """A viewer showing the large image 1:1 in a view smaller than it;
        returns the view and the 1:1 picture."""
        v = self.start_viewer(name)
        v.arrange(*size)
        rect = v.find_view()
        image = self.images["large"]
        check(rect.width < image.columns and rect.height < image.rows, "the view is not smaller than the image")
        picture = image.picture(*image.settled_window(), False)
        self.opened(image, rect, what=name + " at 1:1")
        return v, rect, picture

    def test_scrolling(self):
        """the wheel, Shift+wheel and dragging scroll a larger image

        Each notch of the wheel moves the picture by WHEEL_STEP pixels, down
        and up, with Shift right and left; dragging with the left button
        moves it with the pointer, also outside the view; neither goes
        beyond the picture's ends."""
        v, rect, picture = self.open_large("scrolling")
        s = self.session
        middle = ((rect.left + rect.right) // 2, (rect.top + rect.bottom) // 2)
        end_x, end_y = picture.shape[1] - rect.width, picture.shape[0] - rect.height
        steps = [
            ("wheel down", lambda: v.wheel(*middle, 5), 0, WHEEL_STEP),
            ("Shift+wheel down", lambda: v.wheel(*middle, 5, "shift"), WHEEL_STEP, WHEEL_STEP),
            ("wheel up twice", lambda: v.wheel(*middle, 4, notches=2), WHEEL_STEP, 0),
            ("Shift+wheel up", lambda: v.wheel(*middle, 4, "shift"), 0, 0),
            ("left drag up and left", lambda: v.drag(middle, (middle[0] - 100, middle[1] - 50)), 100, 50),
            ("left drag down and right", lambda: v.drag(middle, (middle[0] + 30, middle[1] + 20)), 70, 30),
            # Out of the view and beyond: the view keeps the mouse while the
            # button is held.
            ("left drag past the start", lambda: v.drag(middle, (middle[0] + 500, middle[1] + 400)), 0, 0),
            ("ten notches down", lambda: v.wheel(*middle, 5, notches=10), 0, end_y),
            ("ten notches Shift+down", lambda: v.wheel(*middle, 5, "shift", notches=10), end_x, end_y),
        ]
        for what, act, x, y in steps:
            act()
            s.park_pointer()
            v.wait_view(rect, picture[y:, x:], what="picture from (%d,%d) after %s" % (x, y, what))


    def test_zoom(self):
        """Ctrl+0 fits, 1 is 1:1, Ctrl+plus, Ctrl+minus and Ctrl+wheel zoom

        Fitted, the picture is the 1:1 picture box-filtered to the largest
        size that fits; above 1:1 each pixel is a square; the keys zoom
        about the middle of the view (of the picture, where it is smaller),
        the wheel about the pointer; the steps are powers of two from 1/16
        to 16; the title shows the zoom, and 1:1 the program's name alone."""
        v, rect, picture = self.open_large("zoom")
        s = self.session
        rows, columns = picture.shape[:2]
        middle = (rect.width // 2, rect.height // 2)

        def title_is(text):
            wait_for(lambda: v.frame().name == text, DEADLINE, 0.05)
            check_equal(v.frame().name, text, "the frame's title")

        def halved(times):
            return fixtures.halved(picture, times)

        def enlarged(factor, x, y):
            """The picture at factor x from picture point (x, y) on, as much
            as fills the view."""
            part = picture[y // factor:(y + rect.height) // factor + 1, x // factor:(x + rect.width) // factor + 1]
            return fixtures.enlarge(part, factor)[y % factor:, x % factor:]

        width, height = fixtures.fitted_size(columns, rows, rect.width, rect.height)
        fitted = fixtures.box_filter(picture, width, height)
        fit_title = "%d%%" % (width * 100 // columns)
        # From the fitted picture to 1:1 about the view's middle, or the
        # picture's where it does not reach the view's.
        ax = middle[0] if middle[0] < width else width // 2
        ay = middle[1] if middle[1] < height else height // 2
        x = min(max(int(ax * columns / width - ax + 0.5), 0), columns - rect.width)
        y = min(max(int(ay * rows / height - ay + 0.5), 0), rows - rect.height)
        home = lambda: v.wheel(rect.left + middle[0], rect.top + middle[1], 4, notches=10) or v.wheel(  # noqa: E731
            rect.left + middle[0], rect.top + middle[1], 4, "shift", notches=10)
        steps = [
            ("ctrl+0", fitted, fit_title),
            ("1", picture[y:, x:], None),
            ("ctrl+0", fitted, fit_title),
            ("ctrl+plus", picture[y:, x:], None),
            # Smaller than the view: all of it at any place.
            ("ctrl+minus", halved(1), "50%"),
            ("ctrl+minus", halved(2), "25%"),
            ("ctrl+minus", halved(3), "12%"),
            ("ctrl+minus", halved(4), "6%"),
            ("ctrl+minus", halved(4), "6%"),  # the smallest
            ("ctrl+plus", halved(3), "12%"),
            ("1", None, None),
            (home, picture, None),
            # About the middle, at each scale the same image point.
            ("ctrl+plus", enlarged(2, middle[0], middle[1]), "200%"),
            ("ctrl+plus", enlarged(4, 3 * middle[0], 3 * middle[1]), "400%"),
            ("ctrl+plus", None, "800%"),
            ("ctrl+plus", enlarged(16, 15 * middle[0], 15 * middle[1]), "1600%"),
            ("ctrl+plus", enlarged(16, 15 * middle[0], 15 * middle[1]), "1600%"),  # the largest
            ("1", picture, None),
        ]
        for act, want, zoom in steps:
            if callable(act):
                act()
                s.park_pointer()
            else:
                s.activate(v.frame_id)
                s.key(act)
            title_is(FRAME_TITLE + (" - " + zoom if zoom else ""))
            if want is not None:
                v.wait_view(rect, want, what="picture %s after %s" % (zoom or "1:1", "home" if callable(act) else act))

        # Ctrl+wheel: the image point under the pointer stays under it.
        at = (100, 80)
        v.wheel(rect.left + at[0], rect.top + at[1], 4, "ctrl")
        s.park_pointer()
        title_is(FRAME_TITLE + " - 200%")
        v.wait_view(rect, enlarged(2, *at), what="picture after Ctrl+wheel up")
        v.wheel(rect.left + at[0], rect.top + at[1], 5, "ctrl")
        s.park_pointer()
        title_is(FRAME_TITLE)
        v.wait_view(rect, picture, what="picture after Ctrl+wheel down")

    def test_right_drag(self):
        """dragging with the right button changes the window

        Up and down the centre, left and right the width, from where the
        sliders stand and within their ranges, by one level a pixel on an
        8-bit range and by the range's 1024th on a 12-bit one (3 levels);
        the sliders, the value labels and the status bar's window pane
        follow."""
        v = self.start_viewer("right-drag")
        s = self.session
        v.arrange()
        rect = v.find_view()
        start = (rect.left + 300, rect.top + 250)

        def seen():
            shot = self.panel_active()
            return [v.panel_crop(shot, CENTRE_LABEL), v.panel_crop(shot, WIDTH_LABEL), self.window_pane(shot, rect)]

        # (right, down) in pixels: each set of drags goes below and beyond
        # an end of a range, the 8-bit one beyond all four.
        cases = (("large", ((30, 20), (-50, 10), (50, -10), (-250, -250), (400, 300))),
                 ("ct12", ((30, 20), (-50, 10), (-250, -250), (100, 50))))
        for name, drags in cases:
            image = self.images[name]
            self.opened(image, rect)
            low, high = image.slider_range()
            step = max(1, (high - low) // 1024)
            centre, width = image.settled_window()
            before = seen()
            last, windows = before, {}
            for dx, dy in drags:
                v.drag(start, (start[0] + dx, start[1] + dy), button=3)
                s.park_pointer()
                centre, width = image.held(centre + dy * step, width + dx * step)
                v.wait_view(rect, image.picture(centre, width, False), what="%s window %d %d after a right drag by "
                            "%d,%d" % (name, centre, width, dx, dy))
                now = seen()
                check(not np.array_equal(now[0], before[0]) and not np.array_equal(now[1], before[1]),
                      "the value labels still show the file's window after a right drag to %d/%d" % (centre, width))
                check(not np.array_equal(now[2], last[2]), "the window pane did not change with a right drag to %d/%d"
                      % (centre, width))
                if (centre, width) in windows:
                    check(all(np.array_equal(a, b) for a, b in zip(now, windows[(centre, width)])),
                          "the value labels or the window pane differ for the same window %d/%d" % (centre, width))
                windows[(centre, width)] = last = now

    def test_pixel_readout(self):
        """the status bar shows the pixel under the pointer

        Over the picture the first pane shows the pixel's place and value:
        the same text for the same pixel, also zoomed, another for another;
        off the picture the idle text; over the thin scroll bars the
        picture's last columns and rows, and back from the corner the pixel
        the pointer came to. A file with a rescale adds its modality value,
        with the unit for CT."""
        v = self.start_viewer("pixel-readout")
        s = self.session
        v.arrange()
        rect = v.find_view()
        self.opened(self.images["large"], rect)
        f = v.frame()
        pane = (slice(rect.bottom + 2, f.y + f.height - 2), slice(f.x, f.x + f.width // 2))

        def pane_at(point):
            """The pane once it has settled with the pointer at view point
            point (None: off the view)."""
            s.activate(v.frame_id)
            if point is None:
                s.park_pointer()
            else:
                s._run(["xdotool", "mousemove", str(rect.left + point[0]), str(rect.top + point[1])])
            return settled_pane()

        def settled_pane():
            """The pane once it has settled, the pointer where it is."""
            now = settled(lambda: s.screenshot()[pane], DEADLINE)
            check(now is not None, "the status bar did not settle")
            return now

        idle = pane_at(None)
        first = pane_at((20, 20))
        check(not np.array_equal(first, idle), "the status bar shows its idle text over the picture")
        check(not np.array_equal(pane_at((21, 20)), first), "the same text for the next pixel to the right")
        check(not np.array_equal(pane_at((20, 21)), first), "the same text for the next pixel down")
        check(np.array_equal(pane_at((20, 20)), first), "another text for the same pixel")
        check(np.array_equal(pane_at((rect.width - 30, rect.height - 30)), idle),
              "no idle text over the view beside the picture")
        check(np.array_equal(pane_at(None), idle), "no idle text once the pointer left the view")
        # At 2x about view point (20, 20): view points 20 and 21 show image
        # pixel 20, 22 the next one.
        v.wheel(rect.left + 20, rect.top + 20, 4, "ctrl")
        wait_for(lambda: v.frame().name == FRAME_TITLE + " - 200%", DEADLINE, 0.05)
        check(np.array_equal(pane_at((20, 20)), first), "another text for the same pixel at 2x")
        check(np.array_equal(pane_at((21, 21)), first), "another text for the same pixel at 2x, one screen pixel on")
        next_pixel = pane_at((22, 22))
        check(not np.array_equal(next_pixel, first), "the same text for the next pixel at 2x")
        # The picture scrolls under the pointer, which stays: the pane shows
        # the pixel now under it.
        v.wheel(rect.left + 22, rect.top + 22, 5)
        check(not np.array_equal(settled_pane(), next_pixel), "the text of the pixel that scrolled away from the pointer")

        def shows(what, condition):
            check(wait_for(lambda: condition(s.screenshot()[pane]), DEADLINE, 0.1), what)

        # The picture is larger than the view at 2x: over the thin scroll
        # bars along its right and bottom edges the pane shows the last
        # columns and rows too, as another text than 40 pixels in.
        for edge, inside in ((("right", (rect.width - 2, 100)), (rect.width - 42, 100)),
                             (("bottom", (100, rect.height - 2)), (100, rect.height - 42))):
            before = pane_at(inside)
            s._run(["xdotool", "mousemove", str(rect.left + edge[1][0]), str(rect.top + edge[1][1])])
            shows("the pane over the %s edge of the picture still shows the pixel 40 pixels in, or the idle text"
                  % edge[0], lambda now: not np.array_equal(now, before) and not np.array_equal(now, idle))
        # Back from a rest in the corner, where both bars are, the pane
        # shows the pixel the pointer came to, as it does coming from
        # elsewhere.
        direct = pane_at((60, 60))
        for _ in range(3):
            pane_at((rect.width - 2, rect.height - 2))
            s._run(["xdotool", "mousemove", str(rect.left + 60), str(rect.top + 60)])
            shows("the pane kept the corner's pixel once the pointer came back from it",
                  lambda now: np.array_equal(now, direct))

        # The same samples without a rescale, with one (Modality OT), and
        # with one for CT: each text goes further right.
        ct = self.images["ct16"]
        hu = os.path.join(self.work_dir, "ct_hu.dcm")
        fixtures._write(hu, ct.rows, ct.columns, ct.samples.astype("<i2").tobytes(), 16, 16, 1, "MONOCHROME2", 1,
                        extra=(("Modality", "CT"), ("WindowCenter", "40"), ("WindowWidth", "400"),
                               ("RescaleIntercept", "0"), ("RescaleSlope", "1")))
        ends = []
        for image in (self.images["extremes"], ct, fixtures.Image(hu, ct.samples, 40, 400, False, 16, True)):
            s.park_pointer()
            self.opened(image, rect)
            ink = np.nonzero((pane_at((10, 5)) < 200).all(axis=2).any(axis=0))[0]
            check(len(ink), "no text in the status bar over %s" % os.path.basename(image.path))
            ends.append(int(ink.max()))
        check(ends[0] < ends[1] < ends[2], "the text's right ends without a rescale, with one and for CT: %r" % ends)

    def test_info_overlay(self):
        """I draws the file's and the view's information in the view's corners

        Off at start, the picture exact; I draws text in each of the view's
        four corners, light letters in a dark outline, and leaves the
        picture between them as it is. The text stays in the view's corners
        as the picture scrolls; the bottom right one alone follows paging,
        the window and the zoom. I again, and the picture is exact again;
        View > Information turns it on as I does, and its item is ticked
        while it is on."""
        frames = self.images["info"]
        image = frames[0]
        v = self.start_viewer("info-overlay")
        s = self.session
        v.arrange(420, 330)
        rect = v.find_view()
        check(rect.width < image.columns and rect.height < image.rows, "the view is not smaller than the image")
        self.opened(image, rect)
        centre, width = image.settled_window()
        picture = image.picture(centre, width, False)

        def shows_info(want, what, outlined=True):
            seen = [None, None]

            def holds():
                seen[0] = s.screenshot()
                seen[1] = corner_text(seen[0], rect, want, outlined)
                return seen[1] is None

            if wait_for(holds, DEADLINE, 0.05):
                return seen[0]
            saved = os.path.join(self.work_dir, "info-overlay-%s.png" % what.replace(" ", "-"))
            write_png(saved, seen[0])
            raise Failure("after %d s, %s: %s (screen in %s)" % (DEADLINE, what, seen[1], saved))

        def quadrants(shot):
            """The view's four quadrants: top left, top right, bottom left,
            bottom right."""
            view = shot[rect.top:rect.bottom, rect.left:rect.right]
            h, w = rect.height // 2, rect.width // 2
            return [view[:h, :w], view[:h, w:], view[h:, :w], view[h:, w:]]

        def only_bottom_right_changes(before, act, what, kept=(0, 1, 2)):
            """act changes the bottom right corner's text and leaves the
            quadrants `kept` as they were."""
            act()
            s.park_pointer()
            old = quadrants(before)

            def changed():
                now = quadrants(s.screenshot())
                return not np.array_equal(now[3], old[3]) and all(np.array_equal(now[i], old[i]) for i in kept)

            check(wait_for(changed, DEADLINE, 0.05), "after %s the view's bottom right corner did not change, or "
                  "another one did" % what)
            return v.settle()

        s.activate(v.frame_id)
        s.key("i")
        shot = shows_info(picture, "the information over the picture at 1:1")
        # Scrolled, the text stays in the view's corners.
        v.wheel((rect.left + rect.right) // 2, (rect.top + rect.bottom) // 2, 5)
        s.park_pointer()
        shot = shows_info(picture[WHEEL_STEP:], "the information over the picture scrolled down")
        # The second frame is the same picture: its number alone changes.
        s.activate(v.frame_id)
        shot = only_bottom_right_changes(shot, lambda: s.key("Next"), "Page Down")

        # At 25% the picture, in the top left corner, leaves the others
        # white, where a change of the window changes nothing but the
        # window's line.
        s.key("ctrl+minus", "ctrl+minus")
        small = fixtures.halved(picture, 2)
        shot = shows_info(small, "the information at 25%", outlined=False)
        start = (rect.left + 150, rect.top + 100)
        centre, width = image.held(centre + 20, width - 100)
        shot = only_bottom_right_changes(
            shot, lambda: v.drag(start, (start[0] - 100, start[1] + 20), button=3), "a right drag", kept=(1, 2))
        small = fixtures.halved(image.picture(centre, width, False), 2)
        shows_info(small, "the information at 25%% with the window %d/%d" % (centre, width), outlined=False)
        s.activate(v.frame_id)
        only_bottom_right_changes(shot, lambda: s.key("ctrl+minus"), "Ctrl+minus", kept=(1, 2))
        smaller = fixtures.halved(image.picture(centre, width, False), 3)
        shows_info(smaller, "the information at 12%", outlined=False)

        def view_menu():
            """The View menu as it drops, closed again."""
            s.activate(v.frame_id)
            s.park_pointer()
            before = v.settle()
            v.click_menu(2, rect)
            box = v.menu_popup(before, rect)[1]
            menu = s.screenshot()[box[1]:box[3], box[0]:box[2]].copy()
            s.key("Escape")
            v.wait_menu_closed()
            return menu

        ticked = view_menu()
        s.key("i")
        v.wait_view(rect, smaller, what="the picture at 12% without the information")
        check(not np.array_equal(view_menu(), ticked), "the View menu is the same with the information on and off")
        # Its item is the View menu's last: Up from none highlighted.
        before = v.settle()
        v.click_menu(2, rect)
        v.menu_popup(before, rect)
        s.key("Up", "Return")
        s.park_pointer()
        shows_info(smaller, "the information at 12% after View > Information", outlined=False)
        check(np.array_equal(view_menu(), ticked), "the View menu's tick differs from the one I gave")

    # The tag window.

    def open_tags(self):
        """Ctrl+I in the frame: waits for the tag window, which is then the
        active window with its search field taking the keys."""
        v, s = self.viewer, self.session
        s.activate(v.frame_id)
        s.key("ctrl+i")
        window = v.wait_other(TAGS_TITLE)
        active = wait_for(lambda: s.active_window() == window.id, DEADLINE)
        check(active, "the tag window did not become the active window")
        return window

    def tag_rows(self, window, shot=None):
        """The tag window's rows in a screenshot (a settled one by default),
        its scroll bars left out."""
        if shot is None:
            shot = self.viewer.settle()
        w = self.session.window(window.id)
        check(w, "the tag window is not on the screen")
        return shot[w.y + TAGS_ROWS_TOP:w.y + w.height - 16, w.x:w.x + w.width - 16].copy()

    def wait_rows(self, window, condition, what):
        """Waits until the rows hold condition, each screenshot's rows
        settled; returns them."""
        seen = [None]

        def holds():
            seen[0] = self.tag_rows(window)
            return condition(seen[0])

        if not wait_for(holds, DEADLINE, 0.1):
            saved = os.path.join(self.work_dir, "tags-%s.png" % what.replace(" ", "-"))
            write_png(saved, seen[0])
            raise AssertionError("%s: not after %d s (the rows in %s)" % (what, DEADLINE, saved))
        return seen[0]

    def copied_row(self, expected, what):
        """Ctrl+C in the tag window's tree: waits until the CLIPBOARD holds
        the text expected. Each check expects another text than the one
        before, so that an earlier copy cannot pass for this one."""
        s = self.session
        s.key("ctrl+c")
        got = [None]

        def holds():
            data = s.clipboard(b"UTF8_STRING")
            got[0] = None if data is None else data.decode("utf-8", errors="replace")
            return got[0] == expected

        if not wait_for(holds, DEADLINE, 0.1):
            check_equal(got[0], expected, what)

    def search_tags(self, window, text):
        """Clicks into the tag window's search field, above its rows, and
        types text there in place of what it held."""
        s = self.session
        w = s.window(window.id)
        check(w, "the tag window is not on the screen")
        s.click(w.x + w.width // 2, w.y + TAGS_ROWS_TOP // 4)
        s.key("ctrl+a", "BackSpace")
        if text:
            s.type_text(text)
        s.park_pointer()

    def test_tag_window(self):
        """View > タグ一覧: rows, a search as one types, Ctrl+C; closing hides it

        Ctrl+I shows the file's elements; typing narrows the rows at each
        letter, case aside, to those that hold the text; a search that
        finds nothing leaves no row, and an empty one every row as at
        first. Ctrl+C copies the selected row as one line, its name decoded
        from UTF-8. The close box hides the window, Ctrl+I shows it again."""
        image = self.images["tags"]
        v = self.start_viewer("tag-window", [image.path])
        s = self.session
        v.arrange()
        rect = v.find_view()
        v.wait_view(rect, image.picture(*image.settled_window(), False), what="tags.dcm")
        window = self.open_tags()
        blank = lambda rows: bool((rows == 255).all())
        at_open = self.wait_rows(window, lambda rows: ink(rows) > 1000, "rows at open")

        # Each letter changes the rows, in either case.
        shown = at_open
        for typed in ("P", "a"):
            s.type_text(typed)
            shown = self.wait_rows(window, lambda rows, last=shown: ink(rows) > 0 and not np.array_equal(rows, last),
                                   "other rows after typing %r" % typed)
        s.type_text("tient's NAME")
        s.key("Tab", "Home")
        name = fixtures.TAGS_PATIENT_NAME.encode("utf-8")
        self.copied_row("(0010,0010)\tPatient's Name\tPN\t%d\t%s" % (len(name) + len(name) % 2,
                                                                     fixtures.TAGS_PATIENT_NAME),
                        "the row copied after searching for \"PATIent's n\"")

        # The tag as its digits, and a text nobody holds.
        self.search_tags(window, "00280010")
        self.wait_rows(window, lambda rows: ink(rows) > 0 and not np.array_equal(rows, shown), "a row for 00280010")
        s.key("Tab", "Home")
        self.copied_row("(0028,0010)\tRows\tUS\t2\t47", "the row found by its tag")
        self.search_tags(window, "no element holds this")
        self.wait_rows(window, blank, "no row for a text nobody holds")
        self.search_tags(window, "")
        self.wait_rows(window, lambda rows: np.array_equal(rows, at_open), "the rows at open after the search "
                       "was emptied")

        # Hidden by its close box, shown again as it was.
        s.click(*v.close_box_point(s.window(window.id)))
        v.wait_gone(window)
        again = self.open_tags()
        check_equal(again.id, window.id, "the tag window shown again")
        self.wait_rows(window, lambda rows: np.array_equal(rows, at_open), "the rows shown again")

    def test_tag_sequences(self):
        """タグ一覧: sequences and items open; a search opens what holds its finds

        A sequence opens to its items, "(fffe,e000) Item #1", an item to
        its elements; a search for a value deep in the second item shows
        the sequence and the item above it, opened."""
        image = self.images["tags"]
        v = self.start_viewer("tag-sequences", [image.path])
        v.wait_panel_home()
        s = self.session
        window = self.open_tags()
        self.search_tags(window, "referenced image")
        self.wait_rows(window, lambda rows: ink(rows) > 0, "a row for \"referenced image\"")
        s.key("Tab", "Home")
        self.copied_row("(0008,1140)\tReferenced Image Sequence\tSQ\t224\t", "the sequence's row")
        # A found row keeps the rows below it, closed. Its text is light on
        # the selection's colour from now on.
        one = self.tag_rows(window)
        s.key("plus")
        self.wait_rows(window, lambda rows: ink(rows) > ink(one), "the sequence opened")
        s.key("Down")
        self.copied_row("(fffe,e000)\tItem #1\t\t\t", "the first row below the sequence")
        opened = self.tag_rows(window)
        s.key("plus")
        expanded = self.wait_rows(window, lambda rows: ink(rows) > ink(opened), "the item opened")
        s.key("Down", "Down")
        self.copied_row("(0008,1155)\tReferenced SOP Instance UID\tUI\t30\t%s" % fixtures.TAGS_REFERENCED[0],
                        "the item's second element")

        # Found in the second item: its sequence and the item are open.
        self.search_tags(window, fixtures.TAGS_REFERENCED[1])
        self.wait_rows(window, lambda rows: ink(rows) > 0 and not np.array_equal(rows, expanded),
                       "the rows for the second item's UID")
        s.key("Tab", "End")
        self.copied_row("(0008,1155)\tReferenced SOP Instance UID\tUI\t30\t%s" % fixtures.TAGS_REFERENCED[1],
                        "the last row for the second item's UID")
        s.key("Up")
        self.copied_row("(fffe,e000)\tItem #2\t\t\t", "the row above it")

    def test_tag_window_follows(self):
        """タグ一覧 follows the file: kept over Page Down, made again on File Open

        With the tag window shown, Page Down pages the view and leaves the
        tag window as it was, its selection too; File Open of another file
        shows that file's elements under the search typed."""
        frames = self.images["frames"]
        v = self.start_viewer("tag-window-follows", [frames[0].path])
        s = self.session
        v.arrange()
        rect = v.find_view()
        window = self.open_tags()
        # Away from the picture, which lies at the view's top-left corner.
        s.move(window.id, 300, 300)
        moved = wait_for(lambda: (s.window(window.id).x, s.window(window.id).y) >= (300, 300), DEADLINE, 0.05)
        check(moved, "the tag window did not move off the picture")
        self.search_tags(window, "(0008,0018)")
        self.wait_rows(window, lambda rows: ink(rows) > 0, "a row for (0008,0018)")
        s.key("Tab", "Home")

        def uid_row(image):
            uid = "1.2.826.0.1.3680043.2.1143.9." + str(zlib.crc32(os.path.basename(image.path).encode()))
            return "(0008,0018)\tSOP Instance UID\tUI\t%d\t%s" % (len(uid) + len(uid) % 2, uid)

        self.copied_row(uid_row(frames[0]), "the multi-frame file's SOP Instance UID")
        s.activate(v.frame_id)
        before = self.tag_rows(window)
        s.key("Next")
        v.wait_view(rect, frames[1].picture(*frames[1].settled_window(), False), what="frame 2 with the tag window",
                    picture_only=True)
        check_equal(v.frame().name, FRAME_TITLE + " - ﾌﾚｰﾑ 2/3", "the frame's title after Page Down")
        check(np.array_equal(self.tag_rows(window), before), "the tag window changed on Page Down")

        grey = self.images["grey8"]
        v.open_file(grey.path, rect)
        v.wait_view(rect, grey.picture(*grey.settled_window(), False), what="grey8 with the tag window",
                    picture_only=True)
        # A click selects the first row, and gives the tree the keys.
        w = s.window(window.id)
        s.click(w.x + w.width // 2, w.y + TAGS_ROWS_TOP + 8)
        self.copied_row(uid_row(grey), "the SOP Instance UID after File Open of another file")


    def test_study_folder(self):
        """a folder opens as a study of series in slice order

        vesk_viewer FOLDER: two series, the chest's slices in the order of
        their positions whatever their names and Instance Numbers, paged
        with Page Down, Page Up, Home and End, Nega kept; Ctrl+Page Down
        and Ctrl+Page Up go to the other series, which opens with its own
        window; a refused image says so once and paging goes past it; View
        > Series lists the series in order and shows the one chosen."""
        study = self.study
        v = self.start_viewer("study-folder", [study.folder])
        s = self.session
        v.arrange()
        rect = v.find_view()
        chest, head = study.chest, study.head
        self.scanned(2, len(chest))
        self.pages(rect, 1, 2, chest, (("Home", 0), ("Next", 1), ("Next", 2), ("End", 4), ("Next", 4),
                                       ("Prior", 3), ("Home", 0), ("Prior", 0)))
        v.click_panel(NEGA_BOX, dx=8)
        v.wait_view(rect, chest[0].picture(*chest[0].settled_window(), True), what="slice 1 inverted")
        # A click on the view gives it the keys back from the panel.
        s.click(rect.right - 20, rect.bottom - 20)
        s.park_pointer()
        self.pages(rect, 1, 2, chest, (("Next", 1), ("End", 4)), nega=True)

        # The head's series: its own window, not inverted; its second image
        # is refused, once.
        self.pages(rect, 2, 2, head, (("ctrl+Next", 0),))
        s.key("Next")
        box, text = v.message_box()
        check_equal(text, fixtures.REFUSED_MESSAGE, "the message box of the refused image")
        v.close_message_box(box)
        v.wait_view(rect, None, what="empty view for the refused image")
        self.title_is(self.place(2, 2, 2, 3))
        self.pages(rect, 2, 2, head, (("Next", 2),))
        s.key("Prior")
        v.wait_view(rect, None, what="empty view for the refused image again")
        self.title_is(self.place(2, 2, 2, 3))
        v.wait_handled(rect)
        check_equal(v.others(), [], "windows that appeared on paging back to the refused image")
        self.pages(rect, 1, 2, chest, (("ctrl+Prior", 0), ("ctrl+Prior", 0)))

        for then, series, images in ((1, 2, head), (0, 1, chest)):
            v.choose(2, SERIES_MENU, rect, then=then)
            image = images[0]
            v.wait_view(rect, image.picture(*image.settled_window(), False),
                        what="series %d from View > Series" % series)
            self.title_is(self.place(series, 2, 1, len(images)))

    def test_study_status(self):
        """the status bar counts what a scan found; no image is said once

        File > Open Folder opens a folder as the command line does. Once
        the scan has ended, the status bar's first pane says how many
        files are images and how many are not, as its pixels show: one
        digit apart for one file that is no image more, shorter without
        such files, the same again for the same folder. A folder without a
        DICOM image says so in a message box."""
        study = self.study
        v = self.start_viewer("study-status", [study.more])
        s = self.session
        v.arrange()
        rect = v.find_view()
        f = v.frame()
        pane = (slice(rect.bottom + 2, f.y + f.height - 2), slice(f.x, f.x + f.width // 2))

        def summary(before):
            """The pane once it has changed from before and settled."""
            s.park_pointer()
            check(wait_for(lambda: not np.array_equal(s.screenshot()[pane], before), DEADLINE),
                  "the status bar did not change")
            now = settled(lambda: s.screenshot()[pane], DEADLINE)
            check(now is not None, "the status bar did not settle")
            return now

        def right_end(crop):
            ink_columns = np.nonzero((crop < 200).all(axis=2).any(axis=0))[0]
            check(len(ink_columns), "no text in the status bar")
            return int(ink_columns.max())

        self.scanned(2, len(study.chest))
        two_more = summary(np.zeros_like(s.screenshot()[pane]))
        v.open_folder(study.folder, rect)
        one_more = summary(two_more)
        self.scanned(2, len(study.chest))
        check(abs(right_end(one_more) - right_end(two_more)) <= 3,
              "the texts for one and for two files that are no image end at %d and %d"
              % (right_end(one_more), right_end(two_more)))
        v.open_folder(study.clean, rect)
        none_more = summary(one_more)
        check(right_end(none_more) < right_end(one_more) - 40,
              "the text without files that are no image ends at %d, with one at %d"
              % (right_end(none_more), right_end(one_more)))
        v.open_folder(study.folder, rect)
        again = wait_for(lambda: np.array_equal(s.screenshot()[pane], one_more), DEADLINE, 0.05)
        check(again, "the status bar does not say the same of the same folder")

        v.open_folder(study.no_images, rect)
        box, text = v.message_box()
        check_equal(text, "DICOM画像が見つかりません", "the message box of a folder without images")
        v.close_message_box(box)
        v.wait_view(rect, None, what="empty view after a folder without images")
        self.title_is(FRAME_TITLE)
        v.wait_handled(rect)
        check_equal(v.others(), [], "windows besides the one message box")

    def test_study_dicomdir(self):
        """a DICOMDIR opens the images its records name

        vesk_viewer DICOMDIR: the four slices it names, not the fifth
        beside them, in slice order."""
        study = self.study
        v = self.start_viewer("study-dicomdir", [study.dicomdir])
        v.arrange()
        rect = v.find_view()
        slices = study.dicomdir_slices
        self.scanned(1, len(slices))
        self.pages(rect, 1, 1, slices, (("Home", 0), ("End", 3), ("Prior", 2), ("Prior", 1), ("Home", 0)))

    def test_study_dropped(self):
        """dropped files and a dropped folder open as a study

        Three of the chest's slices dropped together: a series of three in
        slice order; then a folder dropped: its two series."""
        study = self.study
        v = self.start_viewer("study-dropped")
        v.arrange()
        rect = v.find_view()
        chest = study.chest
        dropped = [chest[4], chest[0], chest[2]]
        self.drop(rect, [image.path for image in dropped], (rect.left + 200, rect.top + 200))
        self.scanned(1, 3)
        self.pages(rect, 1, 1, [chest[0], chest[2], chest[4]], (("Home", 0), ("Next", 1), ("Next", 2)))
        self.drop(rect, [study.clean], (rect.left + 200, rect.top + 200))
        self.scanned(2, len(chest))
        self.pages(rect, 1, 2, chest, (("Home", 0), ("End", 4)))

    def test_study_cine(self):
        """P plays the series, looping, until P or a paging key

        At the file's Cine Rate the slices follow one another by
        themselves, from the last back to the first; P again stops them,
        and so does Page Down."""
        study = self.study
        v = self.start_viewer("study-cine", [study.folder])
        s = self.session
        v.arrange()
        rect = v.find_view()
        chest = study.chest
        self.scanned(2, len(chest))
        self.pages(rect, 1, 2, chest, (("Home", 0),))
        first, last = self.place(1, 2, 1, len(chest)), self.place(1, 2, len(chest), len(chest))
        s.key("p")
        # Every title is seen in turn: one is waited for, then the next.
        for title in (self.place(1, 2, 2, len(chest)), last, first):
            check(wait_for(lambda: v.frame().name == title, DEADLINE, 0.01), "cine did not reach %r" % title)
        # Twenty of its intervals without a change.
        quiet = 20.0 / fixtures.CHEST_CINE_RATE
        for stop in ("p", "Next"):
            if stop == "Next":
                s.key("p")
                check(wait_for(lambda: v.frame().name != stopped, DEADLINE, 0.01), "cine did not start again")
            s.key(stop)
            v.wait_handled(rect)
            stopped = v.frame().name
            match = re.fullmatch(re.escape(FRAME_TITLE) + r" - シリーズ 1/2  画像 (\d)/5", stopped)
            check(match, "the title %r once cine stopped" % stopped)
            image = chest[int(match.group(1)) - 1]
            v.wait_view(rect, image.picture(*image.settled_window(), False), what="the slice cine stopped at")
            moved = wait_for(lambda: v.frame().name != stopped, quiet, 0.02)
            check(not moved, "the title changed from %r after %s stopped cine" % (stopped, stop))

class Result(unittest.TextTestResult):
    def getDescription(self, test):
        # One line a scenario: the name that -k selects by, then its title.
        title = test.shortDescription()
        return "%s: %s" % (test.id().rsplit(".", 1)[-1], title) if title else str(test)


class Runner(unittest.TextTestRunner):
    resultclass = Result


def terminate(*_):
    raise Terminated()


def main(argv):
    if len(argv) < 3 or any(a.startswith("-") for a in argv[1:3]):
        print(__doc__.strip().splitlines()[-1])
        return 2
    ViewerTests.program, ViewerTests.source_root = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    options = argv[3:]
    png = os.path.join(os.path.dirname(os.path.dirname(ViewerTests.program)), "png", "vesk_png")
    if options[:1] == ["--png"]:
        if len(options) < 2:
            print(__doc__.strip().splitlines()[-1])
            return 2
        png, options = options[1], options[2:]
    ViewerTests.png_program = os.path.abspath(png)
    # Stopped from outside (a test runner's time limit): still end the
    # display and the programs on it.
    signal.signal(signal.SIGTERM, terminate)
    result = None
    try:
        result = unittest.main(argv=[argv[0]] + options, testRunner=Runner, verbosity=2, exit=False).result
    except Terminated:
        pass
    finally:
        test = ViewerTests.current
        if test and test.viewer:
            test.viewer.stop()
        if ViewerTests.session:
            ViewerTests.session.close()
    work_dir = ViewerTests.work_dir
    if result is None or not result.wasSuccessful():
        if work_dir:
            # On unittest's stream, so that it follows the report.
            print("%s run kept in %s" % ("\nfiles of the stopped" if result is None else "files of the failed",
                                         work_dir), file=sys.stderr)
        return 143 if result is None else 1
    if work_dir:
        shutil.rmtree(work_dir, ignore_errors=True)
    # A selection that matches nothing must not pass for a run.
    return 0 if result.testsRun else 5


if __name__ == "__main__":
    sys.exit(main(sys.argv))
