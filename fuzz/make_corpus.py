#!/usr/bin/python3
"""Writes the committed corpora of the decoders' fuzz targets, in each
target's input format, to fuzz/corpus/<target>/:

- seed-*: real frames of each codec, small, that dcmcjpeg, dcmcjpls, dcmcrle
  and gdcmconv make of images written here (whole files for pixel_source);
- hostile-*: frames built here byte by byte that once made a codec library
  write out of bounds, allocate without bound or run for minutes.

Run again after a change of a target's input format:
  /usr/bin/python3 fuzz/make_corpus.py
(pydicom and numpy, dcmtk and libgdcm-tools, as for the tests.)
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile

import pydicom
from pydicom.encaps import generate_pixel_data_frame

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests"))
from codec_conformance_test import source, write_source  # noqa: E402
from jpeg_restarts import with_restarts  # noqa: E402

# codec_decode's third byte: colour, the decoder, 16-bit samples.
JPEG_YCBCR, JPEG_RGB, JPEG_LS, JPEG_2000 = range(4)


def codec_header(columns, rows, colour, codec, wide=False):
    return bytes([columns - 1, rows - 1, int(colour) | codec << 1 | int(wide) << 3])


def lossless_header(columns, rows, colour, wide=False):
    return bytes([columns - 1, rows - 1, int(colour) | int(wide) << 1])


def extended_header(columns, rows, colour=False, stored_rgb=False):
    return bytes([columns - 1 | int(colour) << 6 | int(stored_rgb) << 7, rows - 1])


def rle_header(columns, rows, samples, bits):
    return bytes([columns - 1, rows - 1, samples - 1, {8: 0, 16: 1, 32: 2}[bits]])


def encoded(scratch, name, src, *command):
    """The file that `command` (given IN OUT) makes of an image of `src`."""
    plain, out = os.path.join(scratch, name + ".plain.dcm"), os.path.join(scratch, name + ".dcm")
    write_source(src, len(name), plain)
    subprocess.run(list(command) + [plain, out], check=True, capture_output=True)
    return out


def first_frame(path):
    ds = pydicom.dcmread(path)
    return next(generate_pixel_data_frame(ds.PixelData, int(ds.get("NumberOfFrames", 1))))


def good_seeds(scratch):
    """target -> {name: bytes}."""
    grey, grey16 = source(8, 8), source(7, 9, bits=16, stored=12)
    rgb, rgb16 = source(6, 5, samples=3), source(5, 4, samples=3, bits=16)
    j2k_grey, j2k_rgb, j2k16 = source(16, 17), source(17, 16, samples=3), source(16, 16, bits=16)

    def frame(name, src, *command):
        return first_frame(encoded(scratch, name, src, *command))

    codec = {
        "jpeg-grey": codec_header(8, 8, False, JPEG_YCBCR) + frame("jb", grey, "dcmcjpeg", "+eb"),
        "jpeg-ycbcr": codec_header(5, 6, True, JPEG_YCBCR) + frame("jy", rgb, "dcmcjpeg", "+eb"),
        "jpeg-rgb": codec_header(5, 6, True, JPEG_RGB) + frame("jr", rgb, "dcmcjpeg", "+eb", "+cr"),
        "jpegls-grey": codec_header(8, 8, False, JPEG_LS) + frame("lg", grey, "dcmcjpls"),
        "jpegls-16": codec_header(9, 7, False, JPEG_LS, True) + frame("l16", grey16, "dcmcjpls"),
        "jpegls-near": codec_header(8, 8, False, JPEG_LS) + frame("ln", grey, "dcmcjpls", "+en"),
        "j2k-grey": codec_header(17, 16, False, JPEG_2000) + frame("kg", j2k_grey, "gdcmconv", "--j2k"),
        "j2k-rgb": codec_header(16, 17, True, JPEG_2000) + frame("kr", j2k_rgb, "gdcmconv", "--j2k"),
        "j2k-16": codec_header(16, 16, False, JPEG_2000, True) + frame("k16", j2k16, "gdcmconv", "--j2k"),
        "j2k-lossy": codec_header(17, 16, False, JPEG_2000) + frame("kl", j2k_grey, "gdcmconv", "--j2k", "-Y",
                                                                    "--irreversible"),
    }
    for mode in ("il", "is", "in"):
        codec["jpegls-rgb-" + mode] = codec_header(5, 6, True, JPEG_LS) + frame("l" + mode, rgb, "dcmcjpls", "+" + mode)
    lossless = {
        "sv%d" % sv: lossless_header(8, 8, False) + frame("sv%d" % sv, grey, "dcmcjpeg", "+el", "+sv", str(sv))
        for sv in range(1, 8)
    }
    lossless["16-bit"] = lossless_header(9, 7, False, True) + frame("e16", grey16, "dcmcjpeg", "+e1")
    lossless["rgb"] = lossless_header(5, 6, True) + frame("ergb", rgb, "dcmcjpeg", "+e1")
    rle = {
        "grey": rle_header(8, 8, 1, 8) + frame("rg", grey, "dcmcrle"),
        "grey16": rle_header(9, 7, 1, 16) + frame("r16", grey16, "dcmcrle"),
        "rgb": rle_header(5, 6, 3, 8) + frame("rrgb", rgb, "dcmcrle"),
        "rgb16": rle_header(4, 5, 3, 16) + frame("rrgb16", rgb16, "dcmcrle"),
    }
    extended = {
        "%dx%d-q%d" % (columns, rows, quality): extended_header(columns, rows) + frame(
            "x%d" % columns, source(rows, columns, bits=16, stored=12), "dcmcjpeg", "+ee", "+q", str(quality))
        for columns, rows, quality in ((16, 16, 90), (23, 9, 50), (64, 40, 100))
    }
    grey12, rgb12 = source(9, 23, bits=16, stored=12), source(13, 21, samples=3, bits=16, stored=12)
    extended["progressive-23x9"] = extended_header(23, 9) + frame("xp", grey12, "dcmcjpeg", "+ep")
    extended["spectral-23x9-restarts"] = extended_header(23, 9) + with_restarts(
        frame("xs", grey12, "dcmcjpeg", "+es"), 3)
    extended["ycbcr-21x13"] = extended_header(21, 13, True) + frame("xy", rgb12, "dcmcjpeg", "+ee")
    extended["ycbcr-411-progressive-21x13-restarts"] = extended_header(21, 13, True) + with_restarts(
        frame("xyp", rgb12, "dcmcjpeg", "+ep", "+n1"), 2)
    extended["rgb-progressive-21x13"] = extended_header(21, 13, True, True) + frame("xr", rgb12, "dcmcjpeg", "+ep",
                                                                                      "+cr")
    frames = source(6, 7, frames=3)
    files = {
        "rle": encoded(scratch, "frle", rgb, "dcmcrle"),
        "jpeg-lossless-frames": encoded(scratch, "fjl", frames, "dcmcjpeg", "+e1", "-ot"),
        "jpeg-ycbcr": encoded(scratch, "fjy", rgb, "dcmcjpeg", "+eb"),
        "jpegls-line": encoded(scratch, "fls", rgb, "dcmcjpls", "+il"),
        "j2k": encoded(scratch, "fk", j2k_grey, "gdcmconv", "--j2k"),
    }
    pixel_source = {name: open(path, "rb").read() for name, path in files.items()}
    return {"codec_decode": codec, "jpeg_lossless_decode": lossless, "jpeg_extended_decode": extended, "rle_decode": rle,
            "pixel_source": pixel_source}


def jpegls_interleave_overrun(scratch):
    """A 3 x 3 RGB frame of one component per scan whose third scan says
    line interleave, over the data of a line-interleaved scan of all three:
    CharLS sizes its buffer from the first scan's mode."""
    def scans(data):
        return [i for i in range(len(data) - 1) if data[i] == 0xFF and data[i + 1] == 0xDA]

    src = source(3, 3, samples=3)
    by_plane = first_frame(encoded(scratch, "planes", src, "dcmcjpls", "+in"))
    by_line = first_frame(encoded(scratch, "lines", src, "dcmcjpls", "+il"))
    planes, (line,) = scans(by_plane), scans(by_line)
    assert len(planes) == 3 and by_plane[planes[2] + 4] == 1, "three scans of one component"
    # FF DA, Ls 8, one component (the third, table 0), NEAR 0, ILV 1 (line), Al Ah 0.
    third = bytes([0xFF, 0xDA, 0, 8, 1, by_plane[planes[2] + 5], 0, 0, 1, 0])
    data = by_plane[:planes[2]] + third + by_line[line + 2 + (by_line[line + 2] << 8 | by_line[line + 3]):]
    return codec_header(3, 3, True, JPEG_LS) + data


def marker(code, payload=b""):
    return struct.pack(">HH", code, len(payload) + 2) + payload


SOC, SOD, EOC = b"\xff\x4f", b"\xff\x93", b"\xff\xd9"


def siz(width, height, components, tile_width=None, tile_height=None):
    return marker(0xFF51, struct.pack(">HIIIIIIIIH", 0, width, height, 0, 0, tile_width or width,
                                      tile_height or height, 0, 0, components) + b"\x07\x01\x01" * components)


def cod(levels=0, layers=1):
    # Scod 0; progression LRCP, layers, no colour transform; levels, 64 x 64
    # code blocks, no code-block style, the reversible 5-3 filter.
    return marker(0xFF52, struct.pack(">BBHBBBBBB", 0, 0, layers, 0, levels, 4, 4, 0, 1))


def qcd(levels=0):
    # No quantisation, two guard bits; an exponent for each sub-band.
    return marker(0xFF5C, b"\x40" + b"\x40" * (3 * levels + 1))


def tile(index, body):
    # SOT (Psot counts from the SOT marker to the tile's end), SOD, body.
    return marker(0xFF90, struct.pack(">HIBB", index, 12 + 2 + len(body), 0, 1)) + SOD + body


def codestream(main_header, body=b"\x00" * 16):
    return SOC + main_header + tile(0, body) + EOC


def hostile_frames(scratch):
    """name -> input of codec_decode."""
    j2k = codec_header
    many_tiles = codestream(siz(65535, 1, 1, 1, 1) + cod() + qcd())
    many_tiles += b"\x00" * (99 - len(many_tiles))
    frames = {
        "hostile-jpegls-interleave-overrun": jpegls_interleave_overrun(scratch),
        # A 64 x 1 frame whose SIZ says 2048 x 1 of 1 x 1 tiles, 1000 components.
        "hostile-j2k-tiles-components": j2k(64, 1, False, JPEG_2000) + codestream(
            siz(2048, 1, 1000, 1, 1) + cod() + qcd()),
        # 99 bytes claiming 65,535 tiles.
        "hostile-j2k-65535-tiles": j2k(64, 64, False, JPEG_2000) + many_tiles,
        "hostile-j2k-65531-layers": j2k(63, 33, False, JPEG_2000) + codestream(siz(63, 33, 1) + cod(layers=65531) +
                                                                               qcd()),
        "hostile-j2k-33-levels": j2k(63, 33, False, JPEG_2000) + codestream(siz(63, 33, 1) + cod(levels=33) +
                                                                            qcd(33)),
    }
    assert len(many_tiles) == 99
    return frames


def main():
    corpus = os.path.join(ROOT, "fuzz", "corpus")
    with tempfile.TemporaryDirectory() as scratch:
        targets = good_seeds(scratch)
        targets["codec_decode"].update(hostile_frames(scratch))
    for target, inputs in targets.items():
        folder = os.path.join(corpus, target)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        for name, data in inputs.items():
            if not name.startswith("hostile-"):
                name = "seed-" + name
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
        print("%s: %d inputs" % (target, len(inputs)))


if __name__ == "__main__":
    main()
