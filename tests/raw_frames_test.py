#!/usr/bin/python3
"""raw_frames writes the frames' samples and nothing else on standard output:
the parser's report of a broken tag, which by default goes there too, stays
out of the sample stream.

Usage: /usr/bin/python3 raw_frames_test.py PATH_TO_RAW_FRAMES
"""

import os
import struct
import subprocess
import sys
import tempfile
import unittest

RAW_FRAMES = None


def element(group, number, vr, value, length=None):
    """An explicit VR little endian element; `length` may claim more bytes
    than `value` holds."""
    length = len(value) if length is None else length
    if vr in (b"OB", b"OW", b"UN", b"SQ", b"UT"):
        return struct.pack("<HH2sHI", group, number, vr, 0, length) + value
    return struct.pack("<HH2sH", group, number, vr, length) + value


def one_pixel_file(tail):
    syntax = b"1.2.840.10008.1.2.1\0"
    meta = element(0x0002, 0x0010, b"UI", syntax)
    meta = element(0x0002, 0x0000, b"UL", struct.pack("<I", len(meta))) + meta
    data = (element(0x0028, 0x0002, b"US", struct.pack("<H", 1))
            + element(0x0028, 0x0004, b"CS", b"MONOCHROME2 ")
            + element(0x0028, 0x0010, b"US", struct.pack("<H", 1))
            + element(0x0028, 0x0011, b"US", struct.pack("<H", 1))
            + element(0x0028, 0x0100, b"US", struct.pack("<H", 8))
            + element(0x0028, 0x0101, b"US", struct.pack("<H", 8))
            + element(0x0028, 0x0102, b"US", struct.pack("<H", 7))
            + element(0x0028, 0x0103, b"US", struct.pack("<H", 0))
            + element(0x7FE0, 0x0010, b"OB", b"\x2a\x00"))
    return b"\0" * 128 + b"DICM" + meta + data + tail


class RawFramesOutput(unittest.TestCase):
    def test_samples_only(self):
        # A last element whose length runs past the end of the file: a broken
        # tag, which the parser reports.
        broken = element(0x7FE1, 0x0010, b"OB", b"\x01\x02\x03\x04", length=100)
        with tempfile.TemporaryDirectory() as scratch:
            path = os.path.join(scratch, "one-pixel.dcm")
            with open(path, "wb") as f:
                f.write(one_pixel_file(broken))
            run = subprocess.run([RAW_FRAMES, path], capture_output=True, timeout=60)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout, b"\x2a")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    RAW_FRAMES = sys.argv.pop(1)
    unittest.main()
