#!/usr/bin/python3
"""Writes JPEG XL frames in jpegxl_decode's input format (three layout bytes,
then the frame) to OUT: cjxl's encodings of small images written here, grey
and RGB of 8, 12 and 16 bits, lossless and lossy, bare and in the container,
progressive, and a recompressed JPEG (dcmcjpeg's) where dcmtk is installed.
With --damaged, also each of them cut short and with a byte of its header
flipped, and one behind the layout of another size: the committed corpus
fuzz/corpus/jpegxl_decode/ is what
  /usr/bin/python3 fuzz/jpegxl_seeds.py --damaged fuzz/corpus/jpegxl_decode
writes; fuzz/run.sh writes its seeds without.
"""

import os
import shutil
import subprocess
import sys
import tempfile


def layout(columns, rows, colour, wide):
    return bytes([columns - 1, rows - 1, int(colour) | int(wide) << 1])


def pnm(path, columns, rows, colour, bits):
    """A ramp with noise. cjxl 0.7 takes a PNM's samples at the range of its
    width (8 or 16 bits) whatever its maximum value, which only sets the
    bit depth: a 12-bit image is written at the 16-bit range."""
    channels = 3 if colour else 1
    top = (1 << bits) - 1
    full = 255 if bits <= 8 else 65535
    out = bytearray()
    noise = 12345
    for y in range(rows):
        for x in range(columns):
            for c in range(channels):
                noise = (noise * 1103515245 + 12345) & 0x7FFFFFFF
                v = ((x * 9 + y * 5 + c * 60) * (top // 255 or 1) + (noise >> 27)) & top
                v = (v * full + top // 2) // top
                out += bytes([v >> 8, v & 255]) if full > 255 else bytes([v])
    with open(path, "wb") as f:
        f.write(b"%s\n%d %d\n%d\n" % (b"P6" if colour else b"P5", columns, rows, top) + bytes(out))


IMAGES = {  # name: columns, rows, colour, bits
    "grey8": (24, 17, False, 8),
    "grey12": (19, 13, False, 12),
    "grey16": (20, 9, False, 16),
    "rgb8": (17, 11, True, 8),
    "rgb16": (9, 8, True, 16),
}

ENCODINGS = {  # name: cjxl's options
    "lossless": ["-d", "0"],
    "lossy": ["-d", "1"],
    "container": ["-d", "0", "--container=1"],
    "progressive": ["-d", "2", "-p"],
}


def cjxl(source, out, options):
    subprocess.run(["cjxl", source, out, "--quiet"] + options, check=True, capture_output=True)
    with open(out, "rb") as f:
        return f.read()


def recompressed_jpeg(scratch):
    """A baseline JPEG of 16 x 8 RGB pixels, dcmcjpeg's, recompressed by cjxl."""
    import pydicom  # only where dcmtk's dcmcjpeg is there to use
    from pydicom.dataset import Dataset, FileMetaDataset
    from pydicom.encaps import generate_pixel_data_frame
    from pydicom.uid import ExplicitVRLittleEndian

    ds = Dataset()
    ds.file_meta = FileMetaDataset()
    ds.file_meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds.file_meta.MediaStorageSOPClassUID = ds.SOPClassUID = "1.2.840.10008.5.1.4.1.1.7"
    ds.file_meta.MediaStorageSOPInstanceUID = ds.SOPInstanceUID = "1.2.3.4"
    ds.Rows, ds.Columns, ds.SamplesPerPixel, ds.PhotometricInterpretation = 8, 16, 3, "RGB"
    ds.BitsAllocated, ds.BitsStored, ds.HighBit, ds.PixelRepresentation, ds.PlanarConfiguration = 8, 8, 7, 0, 0
    ds.PixelData = bytes((i * 7) % 256 for i in range(16 * 8 * 3))
    ds.is_little_endian, ds.is_implicit_VR = True, False
    plain, encoded = os.path.join(scratch, "plain.dcm"), os.path.join(scratch, "jpeg.dcm")
    ds.save_as(plain, write_like_original=False)
    subprocess.run(["dcmcjpeg", "+eb", plain, encoded], check=True, capture_output=True)
    jpeg = os.path.join(scratch, "frame.jpg")
    with open(jpeg, "wb") as f:
        f.write(next(generate_pixel_data_frame(pydicom.dcmread(encoded).PixelData, 1)))
    return layout(16, 8, True, False) + cjxl(jpeg, os.path.join(scratch, "jpeg.jxl"), [])


def seeds(scratch):
    """{name: input}."""
    inputs = {}
    for image, (columns, rows, colour, bits) in IMAGES.items():
        source = os.path.join(scratch, image + (".ppm" if colour else ".pgm"))
        pnm(source, columns, rows, colour, bits)
        for encoding, options in ENCODINGS.items():
            frame = cjxl(source, os.path.join(scratch, image + encoding + ".jxl"), options)
            inputs["%s-%s" % (image, encoding)] = layout(columns, rows, colour, bits > 8) + frame
    if shutil.which("dcmcjpeg"):
        inputs["rgb8-jpeg"] = recompressed_jpeg(scratch)
    return inputs


def damaged(inputs):
    """Each input cut in half and with its eighth byte flipped; the first
    behind the layout of one more column."""
    out = {}
    for name, data in inputs.items():
        name = name.replace("seed-", "", 1)
        out["damaged-%s-cut" % name] = data[:3 + (len(data) - 3) // 2]
        flipped = bytearray(data)
        flipped[3 + 7] ^= 0x40
        out["damaged-%s-flipped" % name] = bytes(flipped)
    first = next(iter(inputs.values()))
    out["damaged-wider-layout"] = bytes([first[0] + 1]) + first[1:]
    return out


def main():
    args = sys.argv[1:]
    with_damaged = "--damaged" in args
    args = [a for a in args if a != "--damaged"]
    if len(args) != 1:
        sys.exit("usage: jpegxl_seeds.py [--damaged] OUT")
    out = args[0]
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as scratch:
        inputs = {"seed-" + name: data for name, data in seeds(scratch).items()}
    if with_damaged:
        inputs.update(damaged(inputs))
    for name, data in inputs.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
