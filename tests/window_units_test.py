#!/usr/bin/python3
"""vesk_png's windows in the file's units against pydicom's and dcmtk's
rendering of the same files.

Every case is a small file written here with pydicom and a vesk_png command
line: the viewer's first picture (no window option), --window in the file's
units, --preset N or --auto. Its picture is compared with

  pydicom: apply_modality_lut then apply_voi_lut, with the same window,
    the result's range scaled to 0..255 and rounded, inverted for
    MONOCHROME1;
  dcmtk: dcm2pnm with the same window (+Wi N, +Ww C W or +Wm);
  the display's own formula, exactly, for files that do not rescale.

The display's window starts at c - int(w/2) and floors its ramp, where the
peers' linear window starts half a level lower and spans w - 1, so the
pictures differ by about a level: a peer's picture must be within 2 levels
of vesk_png's on at least 99.5% of the pixels. Scaled down, each picture
must equal the full one box-scaled exactly, so that the banded path and the
whole frame's path take the same window.

Usage: /usr/bin/python3 window_units_test.py PATH_TO_VESK_PNG
"""

import copy
import os
import subprocess
import sys
import tempfile
import unittest

import pictures_test
from pictures_test import box_scaled, expected_picture, image, panel_window, png_pixels, save, window

try:
    from pictures_test import np, pixel_util
except ImportError:  # pydicom or numpy missing, which pictures_test.main() reports
    pass

DCM2PNM = "/usr/bin/dcm2pnm"
USAGE_START = "使い方: vesk_png"
NO_SUCH_WINDOW = "その番号のウィンドウはファイルにありません"


def by_pydicom(index=0, given=None):
    """pydicom's picture under the file's window `index` (from 0), or under
    the window `given` as (centre, width) in the file's units."""
    def render(ds, path):
        ds = copy.deepcopy(ds)
        if given is not None:
            ds.WindowCenter, ds.WindowWidth = given
        values = pixel_util.apply_modality_lut(ds.pixel_array, ds)
        # The window's two ends are its output range, to scale to 0..255.
        low, high = pixel_util.apply_voi_lut(np.array([-1e12, 1e12]), ds, index)
        out = np.rint((pixel_util.apply_voi_lut(values, ds, index) - low) * 255 / (high - low))
        if ds.PhotometricInterpretation == "MONOCHROME1":
            out = 255 - out
        return np.clip(out, 0, 255).astype(np.uint8)
    return "pydicom", render


def by_dcmtk(*options):
    def render(ds, path):
        out = path + ".dcmtk.png"
        subprocess.run([DCM2PNM, "--quiet"] + list(options) + ["+on", path, out], check=True)
        return png_pixels(out, 1)
    return "dcm2pnm " + " ".join(options), render


def by_display(given=None):
    """The display's formula on the stored samples of a file that does not
    rescale: the viewer's first window, or `given` held as its panel holds
    it."""
    def render(ds, path):
        if given is None:
            return expected_picture(path, 0)[1]
        center, width = panel_window(*given, ds.BitsStored, ds.PixelRepresentation == 1)
        return window(ds.pixel_array, center, width, ds.PhotometricInterpretation == "MONOCHROME1")
    return "display", render


def grey(rows, columns, bits, values, **more):
    data = values.astype("<i2" if more.get("PixelRepresentation") == 1 else "<u%d" % (bits // 8)).tobytes()
    return image(rows, columns, 1, bits, more.pop("PhotometricInterpretation", "MONOCHROME2"), data, **more)


def cases():
    """(name, file, vesk_png options, the file the peers see instead, peers)."""
    # Every 12-bit value once: the whole ramp of each window is compared.
    ct = grey(64, 64, 16, np.arange(4096), BitsStored=12, HighBit=11, Modality="CT", RescaleIntercept="-1024",
              RescaleSlope="1", WindowCenter="40\\-600", WindowWidth="400\\1500",
              WindowCenterWidthExplanation="SOFT\\LUNG")
    u8 = grey(16, 16, 8, np.arange(256), RescaleSlope="1", RescaleIntercept="0")
    rng = np.random.default_rng(11)
    mr = grey(40, 50, 16, rng.integers(37, 3001, size=2000), BitsStored=12, HighBit=11, Modality="MR")
    # Samples up to 65535, which must stay unsigned, in modality units of half a value.
    half = grey(64, 64, 16, np.arange(0, 65536, 16), PhotometricInterpretation="MONOCHROME1", RescaleSlope="0.5",
                RescaleIntercept="-100")
    signed = grey(64, 64, 16, np.arange(-32768, 32768, 16), PixelRepresentation=1, WindowCenter="-100",
                  WindowWidth="3000")
    # A negative slope: higher samples are lower modality values, darker.
    falling = copy.deepcopy(ct)
    falling.RescaleSlope, falling.RescaleIntercept = "-1", "3071"
    # A slope of 0 or none at all counts as 1: the peers see the CT itself.
    no_slope = {slope: copy.deepcopy(ct) for slope in ("0", "")}
    for slope, ds in no_slope.items():
        ds.RescaleSlope = slope
    return [
        ("ct_first_window", ct, [], None, [by_pydicom(0), by_dcmtk("+Wi", "1")]),
        ("ct_second_preset", ct, ["--preset", "2"], None, [by_pydicom(1), by_dcmtk("+Wi", "2")]),
        ("ct_bone_window", ct, ["--window", "400,1800"], None,
         [by_pydicom(given=(400, 1800)), by_dcmtk("+Ww", "400", "1800")]),
        ("ct_lung_window_decimal", ct, ["--window", "-600.5,1500.25"], None,
         [by_pydicom(given=(-600.5, 1500.25)), by_dcmtk("+Ww", "-600.5", "1500.25")]),
        # No window: 128 and 256, held to the 8-bit slider's width of 255,
        # as a window given wider is.
        ("u8_no_window", u8, [], None, [by_display()]),
        ("u8_wide_window_held", u8, ["--window", "100,1000"], None, [by_display((100, 1000))]),
        ("u16_half_slope_monochrome1", half, ["--window", "20000,16000"], None,
         [by_pydicom(given=(20000, 16000)), by_dcmtk("+Ww", "20000", "16000")]),
        ("slope_zero_counts_as_one", no_slope["0"], [], ct, [by_pydicom(0), by_dcmtk("+Wi", "1")]),
        ("empty_slope_counts_as_one", no_slope[""], [], ct, [by_pydicom(0), by_dcmtk("+Wi", "1")]),
        ("negative_slope_first_window", falling, [], None, [by_pydicom(0), by_dcmtk("+Wi", "1")]),
        ("signed16_first_window", signed, [], None, [by_display()]),
        ("signed16_window_truncated", signed, ["--window", "-20000.7,30000.9"], None,
         [by_display((-20000.7, 30000.9))]),
        ("mr_auto", mr, ["--auto"], None, [by_dcmtk("+Wm")]),
        ("u16_half_slope_auto", half, ["--auto"], None, [by_dcmtk("+Wm")]),
    ]


def run_vesk_png(arguments):
    return subprocess.run([pictures_test.VESK_PNG] + arguments, capture_output=True)


class WindowUnits(unittest.TestCase):
    def test_pictures(self):
        with tempfile.TemporaryDirectory() as folder:
            for name, ds, options, peer_file, peers in cases():
                with self.subTest(name):
                    path = os.path.join(folder, name + ".dcm")
                    save(ds, path)
                    out = os.path.join(folder, name + ".png")
                    run = run_vesk_png(options + [path, out])
                    self.assertEqual(run.returncode, 0, run.stderr)
                    actual = png_pixels(out, 1)
                    self.check_peers(actual, ds, path, peer_file, peers)
                    run = run_vesk_png(options + ["--size", "7", path, out])
                    self.assertEqual(run.returncode, 0, run.stderr)
                    np.testing.assert_array_equal(png_pixels(out, 1), box_scaled(actual, 7), "scaled down")

    def check_peers(self, actual, ds, path, peer_file, peers):
        if peer_file is not None:
            ds, path = peer_file, path + ".peer.dcm"
            save(ds, path)
        for peer, render in peers:
            expected = render(ds, path)
            self.assertEqual(actual.shape, expected.shape, peer)
            difference = np.abs(actual.astype(int) - expected.astype(int))
            if peer == "display":
                self.assertEqual(difference.max(), 0, peer)
            else:
                far = np.count_nonzero(difference > 2)
                self.assertLessEqual(far, actual.size * 0.005, "%s: %d pixels more than 2 levels off, largest %d"
                                     % (peer, far, difference.max()))

    def test_refusals(self):
        """Each command line fails with status 1 and its text first on
        standard error, and writes nothing."""
        with tempfile.TemporaryDirectory() as folder:
            files = {name: os.path.join(folder, name + ".dcm") for name in ("ct_first_window", "mr_auto")}
            for name, ds, *_ in cases():
                if name in files:
                    save(ds, files[name])
            out = os.path.join(folder, "out.png")
            ct = [files["ct_first_window"], out]
            refusals = [
                (["--window", "40"] + ct, USAGE_START),
                (["--window", "40,"] + ct, USAGE_START),
                (["--window", ",400"] + ct, USAGE_START),
                (["--window", "40,400,1"] + ct, USAGE_START),
                (["--window", "40,400x"] + ct, USAGE_START),
                (["--window", " 40,400"] + ct, USAGE_START),
                (["--window", "nan,400"] + ct, USAGE_START),
                (["--window", "40,inf"] + ct, USAGE_START),
                (["--window", "1e999,400"] + ct, USAGE_START),
                (ct + ["--window"], USAGE_START),
                (["--preset", "0"] + ct, USAGE_START),
                (["--preset", "1.5"] + ct, USAGE_START),
                (["--auto", "--preset", "1"] + ct, USAGE_START),
                (["--window", "40,400", "--window", "40,400"] + ct, USAGE_START),
                (["--preset", "3"] + ct, NO_SUCH_WINDOW),  # the file has two
                (["--preset", "1", files["mr_auto"], out], NO_SUCH_WINDOW),  # the file has none
            ]
            for arguments, text in refusals:
                with self.subTest(" ".join(os.path.basename(a) for a in arguments)):
                    run = run_vesk_png(arguments)
                    self.assertEqual(run.returncode, 1)
                    first = run.stderr.decode("cp932").splitlines()[0]
                    self.assertTrue(first.startswith(text) if text == USAGE_START else first == text, first)
                    self.assertFalse(os.path.exists(out))


if __name__ == "__main__":
    sys.exit(pictures_test.main(__doc__, {DCM2PNM: "dcmtk"}))
