#!/usr/bin/python3
"""vesk_png's pictures against pydicom's decoding of the same files.

For every case the frame that vesk_png writes must equal what pydicom
decodes from the file, put through the display's steps: colour as RGB
(YBR_FULL and YBR_FULL_422 converted, PALETTE COLOR looked up, 16-bit
entries by their high byte), 1-bit samples as 0 and 255, then the window of
the viewer's panel. The cases are Debian's python3-pydicom files in big
endian, deflated, by plane and YBR_FULL_422, and files written here with
pydicom for what that set lacks: palettes, 1-bit frames that do not start on
a byte, colour by plane and YBR_FULL in little endian.

The YCbCr samples pydicom decodes (YBR_FULL_422 upsampled by pydicom) are
turned into RGB here with the standard's formulas (PS3.3 C.7.6.3.1.2),
rounded once: pydicom's own conversion uses a matrix in another order of
operations and rounds some samples one level apart from the formulas.
Every comparison is exact.

Usage: /usr/bin/python3 pictures_test.py PATH_TO_VESK_PNG
"""

import os
import struct
import subprocess
import sys
import tempfile
import unittest

try:
    import numpy as np
    import pydicom
    from pydicom.dataset import Dataset, FileMetaDataset
    from pydicom.pixel_data_handlers import util as pixel_util
    from pydicom.uid import ExplicitVRLittleEndian, generate_uid
except ImportError:  # reported by main()
    pydicom = None

PYDICOM_FILES = "/usr/lib/python3/dist-packages/pydicom/data/test_files"
VESK_PNG = None


def slider_range(bits_stored, signed):
    """The range of the viewer's centre slider."""
    p = 1 << min(max(bits_stored, 1), 16)
    return (-(p // 2), p // 2 - 1) if signed else (0, p - 1)


def panel_window(center, width, bits_stored, signed):
    """A window in stored units as the viewer's panel holds it: truncated,
    the centre within the slider's range, the width within its span."""
    low, high = slider_range(bits_stored, signed)
    return min(max(int(center), low), max(low, high)), min(max(int(width), 0), abs(high - low))


def window(values, center, width, nega):
    """The display's mapping of sample values to 8 bits."""
    v = values.astype(np.int64)
    if width <= 0:
        out = np.zeros_like(v)
    else:
        low, high = center - int(width / 2), center + int(width / 2)
        out = np.clip((v - low) * 255 // width, 0, 255)
        out = np.where(v < low, 0, np.where(v > high, 255, out))
    if nega and width > 0:
        out = 255 - out
    return out.astype(np.uint8)


def ybr_full_to_rgb(ybr):
    """RGB by the standard's formulas for YBR_FULL, each sum rounded once to
    the nearest level (halves away from zero) and held within 0..255."""
    y = ybr[..., 0].astype(np.float64)
    cb = ybr[..., 1].astype(np.float64) - 128.0
    cr = ybr[..., 2].astype(np.float64) - 128.0
    rgb = np.stack([y + 1.402 * cr, y + -0.344136 * cb + -0.714136 * cr, y + 1.772 * cb], axis=-1)
    return np.clip(np.sign(rgb) * np.floor(np.abs(rgb) + 0.5), 0, 255).astype(np.uint8)


def first_decimal(value, default):
    if value is None or value == "":
        return default
    if isinstance(value, pydicom.multival.MultiValue):
        value = value[0]
    return float(value)


def expected_picture(path, frame):
    """(channels, array) of what the viewer shows of `frame` of `path`."""
    ds = pydicom.dcmread(path)
    pixels = ds.pixel_array
    frames = int(ds.get("NumberOfFrames", 1) or 1)
    if frames > 1:
        pixels = pixels[frame]
    photometric = ds.PhotometricInterpretation
    signed = ds.PixelRepresentation == 1
    bits_stored = ds.BitsStored
    if photometric == "PALETTE COLOR":
        rgb = pixel_util.apply_color_lut(pixels, ds)
        pixels = (rgb >> 8).astype(np.uint8) if rgb.dtype == np.uint16 else rgb.astype(np.uint8)
        signed, bits_stored = False, 8
    elif photometric.startswith("YBR_FULL"):
        pixels = ybr_full_to_rgb(pixels)
    if ds.BitsAllocated == 1:
        pixels = pixels.astype(np.uint8) * 255
        signed, bits_stored = False, 8
    center, width = panel_window(first_decimal(ds.get("WindowCenter"), 128.0),
                                 first_decimal(ds.get("WindowWidth"), 256.0), bits_stored, signed)
    channels = 1 if pixels.ndim == 2 else 3
    return channels, window(pixels, center, width, photometric == "MONOCHROME1")


def box_scaled(picture, limit):
    """`picture` scaled down to fit limit x limit as vesk_png does: each pixel
    the rounded mean of the source pixels its cell covers."""
    height, width = picture.shape[:2]
    scale = min(1.0, limit / width, limit / height)
    out_w, out_h = max(1, int(round(width * scale + 1e-9))), max(1, int(round(height * scale + 1e-9)))
    xs = [i * width // out_w for i in range(out_w + 1)]
    ys = [i * height // out_h for i in range(out_h + 1)]
    out = np.zeros((out_h, out_w) + picture.shape[2:], dtype=np.uint8)
    for oy in range(out_h):
        for ox in range(out_w):
            cell = picture[ys[oy]:ys[oy + 1], xs[ox]:xs[ox + 1]].astype(np.uint64)
            n = cell.shape[0] * cell.shape[1]
            out[oy, ox] = (cell.sum(axis=(0, 1)) + n // 2) // n
    return out


def png_pixels(path, channels):
    """The pixels of a PNG file, read with ImageMagick."""
    kind = "gray" if channels == 1 else "rgb"
    raw = subprocess.run(["convert", path, "-depth", "8", kind + ":-"], check=True, capture_output=True).stdout
    size = subprocess.run(["identify", "-format", "%w %h", path], check=True, capture_output=True, text=True).stdout
    width, height = map(int, size.split())
    shape = (height, width) if channels == 1 else (height, width, 3)
    return np.frombuffer(raw, dtype=np.uint8).reshape(shape)


def save(ds, path, syntax=ExplicitVRLittleEndian):
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = "1.2.840.10008.5.1.4.1.1.7"
    meta.MediaStorageSOPInstanceUID = generate_uid()
    meta.TransferSyntaxUID = syntax
    ds.file_meta = meta
    ds.SOPClassUID = meta.MediaStorageSOPClassUID
    ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
    ds.is_little_endian = True
    ds.is_implicit_VR = False
    ds.save_as(path, write_like_original=False)


def image(rows, columns, samples, bits, photometric, data, frames=1, **more):
    ds = Dataset()
    ds.Rows, ds.Columns, ds.SamplesPerPixel = rows, columns, samples
    ds.BitsAllocated, ds.BitsStored, ds.HighBit = bits, bits, bits - 1
    ds.PixelRepresentation = 0
    ds.PhotometricInterpretation = photometric
    if samples == 3:
        ds.PlanarConfiguration = more.pop("planar", 0)
    if frames > 1:
        ds.NumberOfFrames = frames
    for keyword, value in more.items():
        setattr(ds, keyword, value)
    ds.PixelData = data
    ds["PixelData"].VR = "OW" if bits == 16 else "OB"
    return ds


def palette(ds, entries, first, bits, values):
    """Red, green and blue tables of `entries` entries from `first` on."""
    for colour, shift in (("Red", 0), ("Green", 1), ("Blue", 2)):
        table = np.roll(values, shift * len(values) // 3)
        setattr(ds, colour + "PaletteColorLookupTableDescriptor", [entries % 65536, first, bits])
        data = table.astype("<u2").tobytes() if bits == 16 else table.astype(np.uint8).tobytes()
        if len(data) % 2:
            data += b"\0"
        setattr(ds, colour + "PaletteColorLookupTableData", data)
        ds[colour + "PaletteColorLookupTableData"].VR = "OW"


def written_files(folder):
    """The files written here: name -> (path, frame)."""
    rng = np.random.default_rng(7)
    files = {}

    indexes = rng.integers(0, 256, size=(9, 11), dtype=np.uint8)
    ds = image(9, 11, 1, 8, "PALETTE COLOR", indexes.tobytes())
    palette(ds, 256, 0, 16, rng.integers(0, 65536, size=256))
    files["palette_8bit_index_16bit_entries"] = ds

    indexes = rng.integers(0, 400, size=(7, 6)).astype("<u2")
    ds = image(7, 6, 1, 16, "PALETTE COLOR", indexes.tobytes())
    palette(ds, 300, 50, 16, rng.integers(0, 65536, size=300))  # indexes below 50 and above 349 clamp
    files["palette_16bit_index_clamped"] = ds

    indexes = rng.integers(0, 200, size=(5, 8), dtype=np.uint8)
    ds = image(5, 8, 1, 8, "PALETTE COLOR", indexes.tobytes())
    palette(ds, 200, 0, 8, rng.integers(0, 256, size=200))
    files["palette_8bit_entries"] = ds

    bits = rng.integers(0, 2, size=(3, 3, 5), dtype=np.uint8)  # 15 bits a frame: frames off byte boundaries
    packed = np.packbits(bits.reshape(-1), bitorder="little").tobytes()
    files["one_bit_frames"] = image(3, 5, 1, 1, "MONOCHROME2", packed + b"\0" * (len(packed) % 2), frames=3)

    planes = rng.integers(0, 256, size=(3, 6, 7), dtype=np.uint8)
    files["rgb_by_plane"] = image(6, 7, 3, 8, "RGB", planes.tobytes(), planar=1)

    ybr = rng.integers(0, 256, size=(5, 6, 3), dtype=np.uint8)
    files["ybr_full_plain"] = image(5, 6, 3, 8, "YBR_FULL", ybr.tobytes())

    grey = rng.integers(0, 4096, size=(4, 5)).astype("<u2")
    files["grey16_window"] = image(4, 5, 1, 16, "MONOCHROME1", grey.tobytes(), WindowCenter="1000",
                                   WindowWidth="3000")

    out = {}
    for name, ds in files.items():
        path = os.path.join(folder, name + ".dcm")
        save(ds, path)
        out[name] = (path, 1 if name == "one_bit_frames" else 0)
    return out


class Pictures(unittest.TestCase):
    def check_picture(self, path, frame):
        channels, full = expected_picture(path, frame)
        # At 1:1, and scaled down to an odd size, so that cells differ.
        for size, expected in ((None, full), (5, box_scaled(full, 5))):
            with tempfile.TemporaryDirectory() as scratch:
                out = os.path.join(scratch, "frame.png")
                options = ["--size", str(size)] if size else []
                run = subprocess.run([VESK_PNG, "--frame", str(frame)] + options + [path, out], capture_output=True)
                self.assertEqual(run.returncode, 0, run.stderr)
                actual = png_pixels(out, channels)
            self.assertEqual(actual.shape, expected.shape, "size %s" % size)
            difference = np.abs(actual.astype(int) - expected.astype(int)).max()
            self.assertEqual(difference, 0, "size %s: largest difference %d" % (size, difference))

    def test_pydicom_files(self):
        cases = [
            "MR_small.dcm",
            "MR_small_bigendian.dcm",
            "MR_small_expb.dcm",
            "ExplVR_BigEnd.dcm",  # big endian, RGB by plane
            "image_dfl.dcm",  # deflated
            "SC_rgb_small_odd.dcm",
            "SC_ybr_full_422_uncompressed.dcm",
        ]
        for name in cases:
            with self.subTest(name):
                self.check_picture(os.path.join(PYDICOM_FILES, name), 0)

    def test_written_files(self):
        with tempfile.TemporaryDirectory() as folder:
            for name, (path, frame) in written_files(folder).items():
                with self.subTest(name):
                    self.check_picture(path, frame)

    def test_frame_past_two_gibibytes(self):
        """The last of 2,049 frames of 1024 x 1024, 2.1 GB of pixel data in a
        sparse file: the pixel data's header is written by hand, the
        frames before the last are a hole."""
        side, count = 1024, 2049
        last = (np.arange(side * side, dtype=np.int64) * 7 % 256).astype(np.uint8).reshape(side, side)
        with tempfile.TemporaryDirectory() as folder:
            head = os.path.join(folder, "head.dcm")
            ds = image(side, side, 1, 8, "MONOCHROME2", b"", frames=count, WindowCenter="127", WindowWidth="255")
            del ds.PixelData
            save(ds, head)
            path = os.path.join(folder, "frames.dcm")
            with open(head, "rb") as f, open(path, "wb") as out:
                out.write(f.read())
                out.write(struct.pack("<HH2sHI", 0x7FE0, 0x0010, b"OB", 0, side * side * count))
                out.seek(side * side * (count - 1), os.SEEK_CUR)
                out.write(last.tobytes())
            png = os.path.join(folder, "frame.png")
            run = subprocess.run([VESK_PNG, "--frame", str(count - 1), path, png], capture_output=True)
            self.assertEqual(run.returncode, 0, run.stderr)
            expected = window(last, 127, 255, False)
            self.assertEqual(np.abs(png_pixels(png, 1).astype(int) - expected).max(), 0)


def main(doc=__doc__, programs=None):
    """Runs the tests of the script that was started with the vesk_png its
    command line names; `programs` maps other programs the tests run to
    the Debian packages that hold them."""
    global VESK_PNG
    if len(sys.argv) < 2:
        print(doc.strip().splitlines()[-1], file=sys.stderr)
        return 2
    VESK_PNG = sys.argv.pop(1)
    programs = programs or {}
    if pydicom is None or not all(os.access(program, os.X_OK) for program in programs):
        packages = ["python3-pydicom", "python3-numpy"] + list(programs.values())
        print("FAIL: %s and %s are needed (Debian packages)" % (", ".join(packages[:-1]), packages[-1]),
              file=sys.stderr)
        return 2
    return unittest.main(verbosity=2, exit=False).result.wasSuccessful() is False


if __name__ == "__main__":
    sys.exit(main())
