#!/usr/bin/python3
"""Writes the committed corpus of the htj2k_decode fuzz target to
fuzz/corpus/htj2k_decode/, each input three layout bytes (columns and rows
less one, then bit 0 for 3 samples, bit 1 for 16 bits) and a frame:

- seed-*: HTJ2K codestreams of OpenJPH's encoder (Debian's openjph-tools) of
  images written here, grey and RGB, 8 to 16 bits, reversible or not; one in
  a JP2 file; and a plain JPEG 2000 codestream of OpenJPEG's opj_compress,
  which an HTJ2K syntax may hold too;
- hostile-*: such a frame with one code-block byte set to 0xFF on which
  OpenJPEG 2.5.0's opj_decompress aborts (an assertion of its HT block
  decoder), the first two of them.

Run again after a change of the target's input format:
  /usr/bin/python3 fuzz/htj2k_corpus.py
"""

import os
import shutil
import struct
import subprocess
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def layout(columns, rows, colour, wide):
    return bytes([columns - 1, rows - 1, int(colour) | int(wide) << 1])


def netpbm(path, columns, rows, colour, bits):
    """A ramp with a pattern over it, as a PGM or PPM file."""
    top = (1 << bits) - 1
    count = columns * rows * (3 if colour else 1)
    values = [((i * 37 + (i // columns) * 11) << max(bits - 8, 0)) % (top + 1) ^ (i * 7 % 5) for i in range(count)]
    data = b"".join(struct.pack(">H" if bits > 8 else "B", v) for v in values)
    with open(path, "wb") as f:
        f.write(b"%s\n%d %d\n%d\n" % (b"P6" if colour else b"P5", columns, rows, top) + data)


def encoded(scratch, name, columns, rows, colour, bits, command):
    image = os.path.join(scratch, name + (".ppm" if colour else ".pgm"))
    out = os.path.join(scratch, name + (".j2k" if command[0] == "opj_compress" else ".j2c"))
    netpbm(image, columns, rows, colour, bits)
    subprocess.run(command + ["-i", image, "-o", out], check=True, capture_output=True)
    with open(out, "rb") as f:
        return f.read()


def jp2(codestream, columns, rows):
    """The codestream in a greyscale JP2 file."""
    def box(kind, contents):
        return struct.pack(">I", 8 + len(contents)) + kind + contents

    header = box(b"ihdr", struct.pack(">IIHBBBB", rows, columns, 1, 7, 7, 0, 0)) + box(b"colr", b"\x01\0\0\0\0\0\x11")
    return (box(b"jP  ", b"\x0d\x0a\x87\x0a") + box(b"ftyp", b"jp2 \0\0\0\0jp2 ") + box(b"jp2h", header) +
            box(b"jp2c", codestream))


def aborting(scratch, codestream, count):
    """The first `count` frames of one byte after the start of data set to
    0xFF on which opj_decompress ends on a signal."""
    found = []
    path, out = os.path.join(scratch, "damaged.j2c"), os.path.join(scratch, "damaged.pgm")
    for i in range(codestream.index(b"\xff\x93") + 2, len(codestream) - 2):
        if codestream[i] == 0xFF:
            continue
        damaged = codestream[:i] + b"\xff" + codestream[i + 1:]
        with open(path, "wb") as f:
            f.write(damaged)
        if subprocess.run(["opj_decompress", "-i", path, "-o", out], capture_output=True).returncode < 0:
            found.append(damaged)
            if len(found) == count:
                break
    assert len(found) == count, "no frame on which OpenJPEG aborts"
    return found


def main():
    reversible = ["ojph_compress", "-reversible", "true"]
    with tempfile.TemporaryDirectory() as scratch:
        grey = encoded(scratch, "grey", 24, 17, False, 8, reversible)
        inputs = {
            "seed-grey": layout(24, 17, False, False) + grey,
            "seed-12-bit-lossy": layout(21, 19, False, True) + encoded(
                scratch, "lossy", 21, 19, False, 12, ["ojph_compress", "-reversible", "false", "-num_decomps", "2"]),
            "seed-16-bit-tiles": layout(40, 24, False, True) + encoded(
                scratch, "tiles", 40, 24, False, 16, reversible + ["-tile_size", "{16,16}", "-num_decomps", "2"]),
            "seed-rgb": layout(23, 17, True, False) + encoded(scratch, "rgb", 23, 17, True, 8, reversible),
            "seed-jp2": layout(24, 17, False, False) + jp2(grey, 24, 17),
            "seed-plain-j2k": layout(24, 17, False, False) + encoded(
                scratch, "plain", 24, 17, False, 8, ["opj_compress", "-n", "3"]),
        }
        for n, frame in enumerate(aborting(scratch, grey, 2)):
            inputs["hostile-aborts-openjpeg-%d" % n] = layout(24, 17, False, False) + frame
    folder = os.path.join(ROOT, "fuzz", "corpus", "htj2k_decode")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for name, data in inputs.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    print("htj2k_decode: %d inputs" % len(inputs))


if __name__ == "__main__":
    main()
