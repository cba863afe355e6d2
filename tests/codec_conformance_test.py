#!/usr/bin/python3
"""The pixel source's decoding of files that the Debian toolkits' encoders
make, against those toolkits' decoders (and, for the syntaxes they do not
decode, the codec's own tools), every frame sample for sample.

Each case of CASES writes a plain file here with pydicom (a ramp with noise,
of the case's size, samples, bits and sign), compresses it with dcmcjpeg,
dcmcjpls, dcmcrle, gdcmconv or OpenJPEG's opj_compress, checks that the
result has the case's transfer syntax, decodes it with raw_frames (the pixel source's ReadFrame,
every frame) and with the reference decoder of that syntax, and compares.
Samples are compared within their bits stored, signed ones sign-extended.

The reference of each syntax, and why:
- JPEG: dcmdjpeg. For lossy frames it turns YCbCr into RGB with the IJG
  library's fixed-point tables and upsampling, which libjpeg-turbo, the
  pixel source's JPEG decoder, shares: those compare exactly. Lossless
  frames are taken as stored (+cn) and YBR_FULL turned into RGB here with
  the standard's formulas, as the pixel source does.
- JPEG-LS: dcmdjpls; near-lossless decoding is exact by construction, so
  lossy frames compare exactly too. dcmdjpls refuses the 16-bit colour by
  plane that dcmcjpls writes; that case takes gdcmconv --raw.
- RLE: dcmdrle. GDCM's RLE decoder puts the bytes of 16-bit colour segments
  in another order (most samples of a 16-bit RGB frame come out wrong).
- JPEG 2000: gdcmconv --raw, the one decoder of the two toolkits; it runs
  the same OpenJPEG as the pixel source, so lossy frames compare exactly.
- JPEG XL, which neither toolkit decodes: each frame's codestream through
  libjxl's djxl, the same libjxl as the pixel source's; frames made by cjxl
  from the plain samples, or from dcmcjpeg's JPEG frames (recompressed).
- HTJ2K, which neither toolkit writes or decodes: each frame's codestream
  through OpenJPEG's opj_decompress, the same OpenJPEG as the pixel
  source's; frames made by OpenJPH's ojph_compress.
Every tolerance is therefore 0, 12-bit lossy JPEG's too: the pixel source
decodes it itself, with the IJG library's integer inverse DCT, upsampling
and colour tables at 12 bits, which dcmtk's 12-bit decoder runs.
dcmcjpeg writes no restart intervals: the cases that have them code
dcmcjpeg's frames again with restart markers (jpeg_restarts.py).
Of lossless cases the reference must also give back the plain file's
samples, so that a reference fault is not taken for ours.

Usage: /usr/bin/python3 codec_conformance_test.py PATH_TO_RAW_FRAMES
"""

import collections
import concurrent.futures
import os
import subprocess
import sys
import tempfile
import unittest
import zlib

try:
    import numpy as np
    import pydicom
    from pydicom.dataset import Dataset, FileMetaDataset
    from pydicom.encaps import encapsulate, generate_pixel_data_frame
    from pydicom.uid import ExplicitVRLittleEndian, generate_uid
    from pictures_test import ybr_full_to_rgb
    from jpeg_restarts import restarts
except ImportError:  # reported by main()
    pydicom = None

RAW_FRAMES = None

# Transfer syntaxes.
BASELINE = "1.2.840.10008.1.2.4.50"
EXTENDED = "1.2.840.10008.1.2.4.51"
SPECTRAL = "1.2.840.10008.1.2.4.53"
PROGRESSIVE = "1.2.840.10008.1.2.4.55"
LOSSLESS = "1.2.840.10008.1.2.4.57"
LOSSLESS_SV1 = "1.2.840.10008.1.2.4.70"
LS_LOSSLESS = "1.2.840.10008.1.2.4.80"
LS_NEAR = "1.2.840.10008.1.2.4.81"
J2K_LOSSLESS = "1.2.840.10008.1.2.4.90"
J2K = "1.2.840.10008.1.2.4.91"
RLE = "1.2.840.10008.1.2.5"
JXL_LOSSLESS = "1.2.840.10008.1.2.4.110"
JXL_RECOMPRESSION = "1.2.840.10008.1.2.4.111"
JXL = "1.2.840.10008.1.2.4.112"
HTJ2K_LOSSLESS = "1.2.840.10008.1.2.4.201"
HTJ2K_RPCL = "1.2.840.10008.1.2.4.202"
HTJ2K = "1.2.840.10008.1.2.4.203"
LOSSY = {BASELINE, EXTENDED, SPECTRAL, PROGRESSIVE, LS_NEAR, J2K, JXL_RECOMPRESSION, JXL, HTJ2K}
# Syntaxes newer than Debian 12's pydicom (2.3), made known to it as
# compressed explicit VR little endian ones, so that it writes their files.
NEWER_SYNTAXES = {JXL_LOSSLESS: "JPEG XL Lossless", JXL_RECOMPRESSION: "JPEG XL JPEG Recompression",
                  JXL: "JPEG XL", HTJ2K_LOSSLESS: "High-Throughput JPEG 2000 (Lossless Only)",
                  HTJ2K_RPCL: "High-Throughput JPEG 2000 with RPCL Options (Lossless Only)",
                  HTJ2K: "High-Throughput JPEG 2000"}

# The plain image a case compresses.
Source = collections.namedtuple("Source", "rows columns samples bits stored signed frames photometric planar")


def source(rows, columns, samples=1, bits=8, stored=None, signed=False, frames=1, photometric=None, planar=0):
    photometric = photometric or ("RGB" if samples == 3 else "MONOCHROME2")
    return Source(rows, columns, samples, bits, stored or bits, signed, frames, photometric, planar)


# steps: the encoding, one after another: a command given IN OUT, or a
# function of IN and OUT;
# gdcm_reference: GDCM's decoder in place of dcmtk's; reference: a function
# of the encoded file, its source and a scratch folder that gives the
# reference's samples, for a syntax no DICOM toolkit decodes.
Case = collections.namedtuple("Case", "name source steps syntax gdcm_reference reference")


def case(name, src, syntax, *steps, gdcm_reference=False, reference=None):
    return Case(name, src, steps, syntax, gdcm_reference, reference)


def jpeg(*options):
    return ("dcmcjpeg",) + options


def jpegls(*options):
    return ("dcmcjpls",) + options


def rle(*options):
    return ("dcmcrle",) + options


def gdcm(*options):
    return ("gdcmconv", "--quiet") + options


def j2k_code_blocks(size):
    """OpenJPEG's encoder with code blocks of size x size samples, the
    codestream put into a file of the lossless JPEG 2000 syntax: a layout
    that neither toolkit's encoder writes. 8-bit grey, one frame."""

    def encode_frame(ds, frame, stem):
        write_pnm(stem + ".pgm", frame, ds.BitsStored)
        return encoded_by(["opj_compress", "-i", stem + ".pgm", "-o", stem + ".j2k", "-b", "%d,%d" % (size, size)],
                          stem + ".j2k")

    return lambda path, out: encoded_frames(path, out, J2K_LOSSLESS, plain_frames, encode_frame)


def pnm_path(stem, samples):
    """The PGM (grey) or PPM (colour) file of `stem`: the encoders tell them
    by their extension."""
    return stem + (".ppm" if samples == 3 else ".pgm")


def write_pnm(path, frame, stored, full_range=False):
    """One frame (rows, columns, samples) as a PGM or PPM of maxval
    2^stored - 1. full_range: for cjxl 0.7, which takes the samples of a PNM
    of more than 8 bits and fewer than 16 at 16-bit range, the maxval giving
    only their depth: they are written so, each rounded back to its value."""
    rows, columns, samples = frame.shape
    maxval = (1 << stored) - 1
    header = b"P%d\n%d %d\n%d\n" % (5 if samples == 1 else 6, columns, rows, maxval)
    if full_range and 8 < stored < 16:
        frame = (frame.astype(np.int64) * 65535 + maxval // 2) // maxval
    with open(path, "wb") as f:
        f.write(header + frame.astype(">u2" if stored > 8 else "u1").tobytes())


def read_pnm(path):
    """A PGM or PPM: (samples (rows, columns, samples), maxval)."""
    with open(path, "rb") as f:
        data = f.read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    at += 1
    columns, rows, maxval = int(fields[1]), int(fields[2]), int(fields[3])
    samples = 1 if fields[0] == b"P5" else 3
    pixels = np.frombuffer(data[at:], dtype=">u2" if maxval > 255 else "u1")
    return pixels[:rows * columns * samples].reshape(rows, columns, samples), maxval


def frame_count(ds):
    return int(getattr(ds, "NumberOfFrames", 1))


def encoded_frames(path, out, syntax, frames, encode_frame):
    """The file at `path` written to `out` with its frames(ds) encoded by
    encode_frame(ds, frame, stem), which gives the codestream, as the frames
    of `syntax`."""
    ds = pydicom.dcmread(path)
    ds.PixelData = encapsulate([encode_frame(ds, frame, "%s-%d" % (out, i)) for i, frame in enumerate(frames(ds))])
    ds["PixelData"].VR = "OB"
    ds["PixelData"].is_undefined_length = True
    ds.file_meta.TransferSyntaxUID = syntax
    ds.save_as(out, write_like_original=False)


def plain_frames(ds):
    """The samples of a plain file, (frames, rows, columns, samples)."""
    return ds.pixel_array.reshape(frame_count(ds), ds.Rows, ds.Columns, ds.SamplesPerPixel)


def stored_frames(ds):
    """The codestreams of an encapsulated file, frame by frame."""
    return list(generate_pixel_data_frame(ds.PixelData, frame_count(ds)))


def encoded_by(command, codestream):
    """The codestream that `command` writes to the file `codestream`."""
    run(command)
    with open(codestream, "rb") as f:
        return f.read()


def jxl(syntax, *options):
    """libjxl's cjxl with `options` on each frame of the plain file (unsigned
    samples), a codestream a frame."""

    def encode_frame(ds, frame, stem):
        pnm = pnm_path(stem, ds.SamplesPerPixel)
        write_pnm(pnm, frame, ds.BitsStored, full_range=True)
        return encoded_by(["cjxl", pnm, stem + ".jxl", "--quiet"] + list(options), stem + ".jxl")

    return lambda path, out: encoded_frames(path, out, syntax, plain_frames, encode_frame)


def jxl_from_jpeg(path, out):
    """A JPEG baseline file's frames recompressed by cjxl, which keeps the
    JPEG's own coefficients."""

    def encode_frame(ds, jpeg_frame, stem):
        with open(stem + ".jpg", "wb") as f:
            f.write(jpeg_frame)
        return encoded_by(["cjxl", stem + ".jpg", stem + ".jxl", "--quiet", "--lossless_jpeg=1"], stem + ".jxl")

    encoded_frames(path, out, JXL_RECOMPRESSION, stored_frames, encode_frame)


def reference_frames(path, folder, decode_frame):
    """Each frame's codestream written to a file of `folder` and decoded by
    decode_frame(file, stem), which gives its samples (rows, columns,
    samples), all of them stacked."""
    frames = []
    for i, codestream in enumerate(stored_frames(pydicom.dcmread(path))):
        stem = os.path.join(folder, "ref-%d" % i)
        with open(stem + ".codestream", "wb") as f:
            f.write(codestream)
        frames.append(decode_frame(stem + ".codestream", stem))
    return np.stack(frames)


def djxl_samples(path, src, folder):
    """Each frame's codestream decoded by libjxl's djxl to its own bit depth.
    djxl 0.7 writes a PNM of fewer than 16 bits (but more than 8) with the
    samples at 16-bit range under the maxval of the codestream's depth; those
    are brought back to that depth, rounded to nearest, as libjxl's own
    16-bit output is."""

    def decode_frame(codestream, stem):
        pnm = pnm_path(stem, src.samples)
        run(["djxl", codestream, pnm, "--quiet"])
        pixels, maxval = read_pnm(pnm)
        pixels = pixels.astype(np.int64)
        if 255 < maxval < 65535 and pixels.max() > maxval:
            pixels = (pixels * maxval + 32767) // 65535
        return pixels

    return reference_frames(path, folder, decode_frame)


def htj2k(syntax, *options):
    """OpenJPH's ojph_compress (Debian's openjph-tools) with `options` on
    each frame of the plain file, a codestream a frame. It reads PGM and PPM
    files, of unsigned samples at their maxval's depth: a signed frame is
    given shifted up by half its range, and its codestream's components are
    then marked signed (Ssiz), the shift, which the encoder takes off before
    coding, being all that tells the two apart."""

    def encode_frame(ds, frame, stem):
        signed = ds.PixelRepresentation == 1
        pnm = pnm_path(stem, ds.SamplesPerPixel)
        write_pnm(pnm, frame.astype(np.int64) + (1 << ds.BitsStored - 1 if signed else 0), ds.BitsStored)
        codestream = bytearray(encoded_by(["ojph_compress", "-i", pnm, "-o", stem + ".j2c"] + list(options),
                                          stem + ".j2c"))
        for c in range(ds.SamplesPerPixel if signed else 0):
            codestream[42 + 3 * c] |= 0x80  # after SOC and SIZ's 38 bytes up to the components
        return bytes(codestream)

    return lambda path, out: encoded_frames(path, out, syntax, plain_frames, encode_frame)


def in_fragments(pieces):
    """Each frame of the encoded file over `pieces` fragments, without an
    offset table, as some writers store them."""

    def split(path, out):
        ds = pydicom.dcmread(path)
        ds.PixelData = encapsulate(stored_frames(ds), fragments_per_frame=pieces, has_bot=False)
        ds.save_as(out, write_like_original=False)

    return split


def opj_samples(path, src, folder):
    """Each frame's codestream decoded by OpenJPEG's opj_decompress, whose
    raw output holds the components one after the other, 16 bits little
    endian above 8 bits, signed ones cut to their precision."""

    def decode_frame(codestream, stem):
        # opj_decompress tells a codestream by its extension.
        j2c = stem + ".j2c"
        os.rename(codestream, j2c)
        run(["opj_decompress", "-i", j2c, "-o", stem + ".raw"])
        planes = np.fromfile(stem + ".raw", dtype="<u2" if src.stored > 8 else "u1")
        return planes.reshape(src.samples, src.rows, src.columns).transpose(1, 2, 0)

    return reference_frames(path, folder, decode_frame)


def jxl_case(name, src, syntax, *options):
    """cjxl's frames of `options`, against djxl's decoding."""
    return case(name, src, syntax, jxl(syntax, *options), reference=djxl_samples)


def htj2k_case(name, src, syntax, *options):
    """ojph_compress's frames of `options`, against opj_decompress's decoding."""
    return case(name, src, syntax, htj2k(syntax, *options), reference=opj_samples)


GREY8 = source(17, 23)
GREY12 = source(19, 21, bits=16, stored=12)
GREY16 = source(13, 29, bits=16)
SIGNED12 = source(15, 17, bits=16, stored=12, signed=True)
SIGNED16 = source(11, 27, bits=16, signed=True)
RGB8 = source(17, 23, samples=3)
RGB16 = source(9, 13, samples=3, bits=16)
RGB12 = source(19, 21, samples=3, bits=16, stored=12)
ONE = source(1, 1)
ONE_RGB = source(1, 1, samples=3)
MULTI8 = source(40, 40, frames=3)  # a frame is more than a kilobyte compressed
MULTI_RGB = source(24, 20, samples=3, frames=3)
BIG8 = source(64, 80)

CASES = [
    # JPEG lossless: every predictor, point transforms, the first-order process.
    *[case("jpeg lossless sv%d" % sv, GREY8, LOSSLESS, jpeg("+el", "+sv", str(sv))) for sv in range(1, 8)],
    *[case("jpeg lossless sv%d 16-bit" % sv, GREY16, LOSSLESS, jpeg("+el", "+sv", str(sv))) for sv in range(1, 8)],
    case("jpeg lossless sv1 process", GREY8, LOSSLESS_SV1, jpeg("+e1")),
    case("jpeg lossless point transform 2", GREY8, LOSSLESS, jpeg("+el", "+pt", "2")),
    case("jpeg lossless point transform 3 12-bit", GREY12, LOSSLESS, jpeg("+el", "+sv", "4", "+pt", "3")),
    case("jpeg lossless 12-bit", GREY12, LOSSLESS_SV1, jpeg("+e1")),
    case("jpeg lossless signed 12-bit", SIGNED12, LOSSLESS_SV1, jpeg("+e1")),
    case("jpeg lossless signed 16-bit", SIGNED16, LOSSLESS, jpeg("+el", "+sv", "5")),
    case("jpeg lossless rgb", RGB8, LOSSLESS_SV1, jpeg("+e1")),
    case("jpeg lossless rgb by plane", source(9, 7, samples=3, planar=1), LOSSLESS_SV1, jpeg("+e1")),
    case("jpeg lossless rgb 16-bit", RGB16, LOSSLESS, jpeg("+el", "+sv", "7")),
    case("jpeg lossless ybr_full", source(9, 11, samples=3, photometric="YBR_FULL"), LOSSLESS_SV1, jpeg("+e1")),
    case("jpeg lossless 1x1", ONE, LOSSLESS_SV1, jpeg("+e1")),
    case("jpeg lossless 1x1 rgb", ONE_RGB, LOSSLESS_SV1, jpeg("+e1")),
    case("jpeg lossless frames", MULTI8, LOSSLESS_SV1, jpeg("+e1")),
    case("jpeg lossless frames no offset table", MULTI8, LOSSLESS_SV1, jpeg("+e1", "-ot")),
    case("jpeg lossless frames in fragments", MULTI8, LOSSLESS_SV1, jpeg("+e1", "+fs", "1")),
    case("jpeg lossless frames in fragments no offset table", MULTI8, LOSSLESS_SV1, jpeg("+e1", "+fs", "1", "-ot")),
    # JPEG baseline and extended.
    case("jpeg baseline grey", GREY8, BASELINE, jpeg("+eb")),
    case("jpeg baseline grey q50", BIG8, BASELINE, jpeg("+eb", "+q", "50")),
    case("jpeg baseline ybr_full_422", RGB8, BASELINE, jpeg("+eb")),
    case("jpeg baseline ybr_full", RGB8, BASELINE, jpeg("+eb", "+s4")),
    case("jpeg baseline ybr_full 4:2:2", RGB8, BASELINE, jpeg("+eb", "+n2")),
    case("jpeg baseline ybr_full 4:1:1", RGB8, BASELINE, jpeg("+eb", "+n1")),
    case("jpeg baseline rgb", RGB8, BASELINE, jpeg("+eb", "+cr")),
    case("jpeg baseline 1x1", ONE, BASELINE, jpeg("+eb")),
    case("jpeg baseline 1x1 ybr", ONE_RGB, BASELINE, jpeg("+eb")),
    case("jpeg baseline frames", MULTI_RGB, BASELINE, jpeg("+eb")),
    case("jpeg baseline frames no offset table", MULTI_RGB, BASELINE, jpeg("+eb", "-ot")),
    case("jpeg extended 8-bit", GREY8, EXTENDED, jpeg("+ee")),
    case("jpeg extended 12-bit", GREY12, EXTENDED, jpeg("+ee")),
    case("jpeg extended 12-bit restarts", GREY12, EXTENDED, jpeg("+ee"), restarts(3)),
    case("jpeg extended 12-bit ybr_full_422", RGB12, EXTENDED, jpeg("+ee")),
    case("jpeg extended 12-bit ybr_full 4:1:1", RGB12, EXTENDED, jpeg("+ee", "+n1")),
    case("jpeg extended 12-bit rgb", RGB12, EXTENDED, jpeg("+ee", "+cr")),
    case("jpeg extended 12-bit ybr restarts", RGB12, EXTENDED, jpeg("+ee"), restarts(2)),
    case("jpeg spectral selection 12-bit", GREY12, SPECTRAL, jpeg("+es")),
    case("jpeg spectral selection 12-bit ybr_full", RGB12, SPECTRAL, jpeg("+es", "+s4")),
    case("jpeg spectral selection 12-bit ybr restarts", RGB12, SPECTRAL, jpeg("+es"), restarts(1)),
    case("jpeg progressive 12-bit", GREY12, PROGRESSIVE, jpeg("+ep")),
    case("jpeg progressive 12-bit restarts", GREY12, PROGRESSIVE, jpeg("+ep"), restarts(5)),
    case("jpeg progressive 12-bit ybr", RGB12, PROGRESSIVE, jpeg("+ep")),
    case("jpeg progressive 12-bit rgb", RGB12, PROGRESSIVE, jpeg("+ep", "+cr")),
    case("jpeg progressive 12-bit ybr 4:1:1 restarts", RGB12, PROGRESSIVE, jpeg("+ep", "+np"), restarts(2)),
    case("jpeg progressive 12-bit frames", source(24, 20, samples=3, bits=16, stored=12, frames=3), PROGRESSIVE,
         jpeg("+ep")),
    case("jpeg spectral selection", GREY8, SPECTRAL, jpeg("+es")),
    case("jpeg progressive", GREY8, PROGRESSIVE, jpeg("+ep")),
    case("jpeg progressive ybr", RGB8, PROGRESSIVE, jpeg("+ep")),
    # Its coefficients, 2 bytes a sample, are more than the frame and 64 MB.
    case("jpeg progressive 8192 x 8192", source(8192, 8192), PROGRESSIVE, jpeg("+ep")),
    # JPEG-LS.
    case("jpeg-ls grey", GREY8, LS_LOSSLESS, jpegls()),
    case("jpeg-ls 12-bit", GREY12, LS_LOSSLESS, jpegls()),
    case("jpeg-ls 16-bit", GREY16, LS_LOSSLESS, jpegls()),
    case("jpeg-ls signed 16-bit", SIGNED16, LS_LOSSLESS, jpegls()),
    case("jpeg-ls rgb line interleave", RGB8, LS_LOSSLESS, jpegls("+il")),
    case("jpeg-ls rgb sample interleave", RGB8, LS_LOSSLESS, jpegls("+is")),
    case("jpeg-ls rgb no interleave", RGB8, LS_LOSSLESS, jpegls("+in")),
    case("jpeg-ls rgb 16-bit line interleave", RGB16, LS_LOSSLESS, jpegls("+il")),
    case("jpeg-ls rgb 16-bit no interleave", RGB16, LS_LOSSLESS, jpegls("+in"), gdcm_reference=True),
    case("jpeg-ls near-lossless", GREY8, LS_NEAR, jpegls("+en")),
    case("jpeg-ls near-lossless 12-bit deviation 5", GREY12, LS_NEAR, jpegls("+en", "+md", "5")),
    case("jpeg-ls near-lossless rgb", RGB8, LS_NEAR, jpegls("+en", "+is")),
    case("jpeg-ls near-lossless rgb line interleave", RGB8, LS_NEAR, jpegls("+en", "+il")),
    case("jpeg-ls zero padding", GREY12, LS_LOSSLESS, jpegls("+pz")),
    case("jpeg-ls zero padding rgb", RGB8, LS_LOSSLESS, jpegls("+pz", "+is")),
    case("jpeg-ls 1x1", ONE, LS_LOSSLESS, jpegls()),
    case("jpeg-ls 1x1 rgb", ONE_RGB, LS_LOSSLESS, jpegls("+in")),
    case("jpeg-ls frames", MULTI_RGB, LS_LOSSLESS, jpegls("+is")),
    case("jpeg-ls frames no offset table", MULTI8, LS_LOSSLESS, jpegls("-ot")),
    case("jpeg-ls frames in fragments", MULTI8, LS_LOSSLESS, jpegls("+fs", "1")),
    case("jpeg-ls gdcm rgb", RGB8, LS_LOSSLESS, gdcm("-L")),
    case("jpeg-ls gdcm near-lossless", GREY16, LS_NEAR, gdcm("-L", "-Y", "-e", "3")),
    # RLE.
    case("rle grey", GREY8, RLE, rle()),
    case("rle 12-bit", GREY12, RLE, rle()),
    case("rle signed 16-bit", SIGNED16, RLE, rle()),
    case("rle rgb", RGB8, RLE, rle()),
    case("rle rgb by plane", source(7, 9, samples=3, planar=1), RLE, rle()),
    case("rle rgb 16-bit", RGB16, RLE, rle()),
    case("rle ybr_full", source(9, 11, samples=3, photometric="YBR_FULL"), RLE, rle()),
    case("rle 1x1", ONE, RLE, rle()),
    case("rle frames", MULTI_RGB, RLE, rle()),
    case("rle frames no offset table", MULTI8, RLE, rle("-ot")),
    case("rle gdcm", GREY16, RLE, gdcm("-R")),
    # JPEG 2000.
    case("j2k lossless grey", GREY8, J2K_LOSSLESS, gdcm("--j2k")),
    case("j2k lossless 12-bit", GREY12, J2K_LOSSLESS, gdcm("--j2k")),
    case("j2k lossless 16-bit", GREY16, J2K_LOSSLESS, gdcm("--j2k")),
    case("j2k lossless signed 12-bit", SIGNED12, J2K_LOSSLESS, gdcm("--j2k")),
    case("j2k lossless signed 16-bit", SIGNED16, J2K_LOSSLESS, gdcm("--j2k")),
    case("j2k lossless rgb", RGB8, J2K_LOSSLESS, gdcm("--j2k")),
    case("j2k lossless 2 resolutions", BIG8, J2K_LOSSLESS, gdcm("--j2k", "-n", "2")),
    case("j2k lossless tiles", BIG8, J2K_LOSSLESS, gdcm("--j2k", "-t", "32,16")),
    case("j2k lossless frames", MULTI8, J2K_LOSSLESS, gdcm("--j2k")),
    case("j2k lossless in fragments", BIG8, J2K_LOSSLESS, gdcm("--j2k"), gdcm("-S", "512")),
    case("j2k lossless code blocks of 4 x 4", source(1024, 1024), J2K_LOSSLESS, j2k_code_blocks(4)),
    case("j2k quality 30 12-bit", GREY12, J2K, gdcm("--j2k", "-Y", "-q", "30")),
    case("j2k rate 10", BIG8, J2K, gdcm("--j2k", "-Y", "-r", "10")),
    case("j2k irreversible rgb", RGB8, J2K, gdcm("--j2k", "-Y", "--irreversible")),
    case("j2k irreversible signed 16-bit", SIGNED16, J2K, gdcm("--j2k", "-Y", "--irreversible", "-q", "40")),
    # JPEG XL, against libjxl's djxl (no DICOM toolkit of Debian 12 decodes it).
    jxl_case("jxl lossless grey", GREY8, JXL_LOSSLESS, "-d", "0"),
    jxl_case("jxl lossless 12-bit", GREY12, JXL_LOSSLESS, "-d", "0"),
    jxl_case("jxl lossless 16-bit", GREY16, JXL_LOSSLESS, "-d", "0"),
    jxl_case("jxl lossless rgb", RGB8, JXL_LOSSLESS, "-d", "0"),
    jxl_case("jxl lossless rgb 16-bit", RGB16, JXL_LOSSLESS, "-d", "0"),
    jxl_case("jxl lossless frames", MULTI8, JXL_LOSSLESS, "-d", "0"),
    jxl_case("jxl lossless 1x1", ONE, JXL_LOSSLESS, "-d", "0"),
    jxl_case("jxl lossy grey", BIG8, JXL, "-d", "1"),
    jxl_case("jxl lossy 12-bit", GREY12, JXL, "-d", "1"),
    jxl_case("jxl lossy 16-bit", GREY16, JXL, "-d", "2"),
    jxl_case("jxl lossy rgb", RGB8, JXL, "-d", "1"),
    jxl_case("jxl lossy rgb frames", MULTI_RGB, JXL, "-d", "1.5"),
    case("jxl recompressed jpeg", BIG8, JXL_RECOMPRESSION, jpeg("+eb"), jxl_from_jpeg, reference=djxl_samples),
    case("jxl recompressed jpeg ybr", RGB8, JXL_RECOMPRESSION, jpeg("+eb"), jxl_from_jpeg, reference=djxl_samples),
    # High-Throughput JPEG 2000, which neither toolkit writes or reads:
    # OpenJPH encodes, OpenJPEG's own opj_decompress is the reference.
    htj2k_case("htj2k lossless grey", GREY8, HTJ2K_LOSSLESS, "-reversible", "true"),
    htj2k_case("htj2k lossless 12-bit", GREY12, HTJ2K_LOSSLESS, "-reversible", "true"),
    htj2k_case("htj2k lossless 16-bit", GREY16, HTJ2K_LOSSLESS, "-reversible", "true"),
    htj2k_case("htj2k lossless signed 12-bit", SIGNED12, HTJ2K_LOSSLESS, "-reversible", "true"),
    htj2k_case("htj2k lossless signed 16-bit", SIGNED16, HTJ2K_LOSSLESS, "-reversible", "true"),
    htj2k_case("htj2k lossless rgb", RGB8, HTJ2K_LOSSLESS, "-reversible", "true"),
    htj2k_case("htj2k lossless rgb 16-bit", RGB16, HTJ2K_LOSSLESS, "-reversible", "true"),
    htj2k_case("htj2k lossless 1x1", ONE, HTJ2K_LOSSLESS, "-reversible", "true", "-num_decomps", "0"),
    htj2k_case("htj2k lossless tiles", BIG8, HTJ2K_LOSSLESS, "-reversible", "true", "-tile_size", "{32,16}"),
    case("htj2k lossless frames in fragments no offset table", MULTI8, HTJ2K_LOSSLESS,
         htj2k(HTJ2K_LOSSLESS, "-reversible", "true"), in_fragments(3), reference=opj_samples),
    htj2k_case("htj2k rpcl", BIG8, HTJ2K_RPCL, "-reversible", "true", "-prog_order", "RPCL"),
    htj2k_case("htj2k irreversible 12-bit", GREY12, HTJ2K, "-reversible", "false", "-qstep", "0.002"),
    htj2k_case("htj2k irreversible signed 16-bit", SIGNED16, HTJ2K, "-reversible", "false"),
    htj2k_case("htj2k irreversible rgb", RGB8, HTJ2K, "-reversible", "false", "-qstep", "0.01"),
    htj2k_case("htj2k irreversible rgb frames", MULTI_RGB, HTJ2K, "-reversible", "false"),
]


def reference_command(c):
    """The reference decoder of the case, to be given IN OUT."""
    if c.gdcm_reference or c.syntax in (J2K_LOSSLESS, J2K):
        return ["gdcmconv", "--quiet", "--raw"]
    if c.syntax in (LOSSLESS, LOSSLESS_SV1):
        return ["dcmdjpeg", "+cn"]
    if c.syntax in (BASELINE, EXTENDED, SPECTRAL, PROGRESSIVE):
        return ["dcmdjpeg"]
    if c.syntax in (LS_LOSSLESS, LS_NEAR):
        return ["dcmdjpls"]
    return ["dcmdrle"]


def write_source(src, seed, path):
    """Writes `src` as a plain file; returns its samples (frames, rows,
    columns, samples)."""
    rng = np.random.default_rng(seed)
    low, high = (-(1 << src.stored - 1), 1 << src.stored - 1) if src.signed else (0, 1 << src.stored)
    y, x = np.mgrid[0:src.rows, 0:src.columns]
    ramp = (x * 37 + y * 11) % (high - low) + low
    shape = (src.frames, src.rows, src.columns, src.samples)
    noise = rng.integers(-12, 13, size=shape) + np.arange(src.frames)[:, None, None, None] * 5
    samples = np.clip(ramp[None, :, :, None] + noise, low, high - 1)
    kind = ("<i%d" if src.signed else "<u%d") % (src.bits // 8)
    samples = samples.astype(kind)
    stored = samples.transpose(0, 3, 1, 2) if src.planar else samples

    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = "1.2.840.10008.5.1.4.1.1.7"
    meta.MediaStorageSOPInstanceUID = generate_uid()
    meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds = Dataset()
    ds.file_meta = meta
    ds.SOPClassUID = meta.MediaStorageSOPClassUID
    ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
    ds.StudyInstanceUID, ds.SeriesInstanceUID = generate_uid(), generate_uid()
    ds.Modality = "OT"
    ds.Rows, ds.Columns, ds.SamplesPerPixel = src.rows, src.columns, src.samples
    ds.BitsAllocated, ds.BitsStored, ds.HighBit = src.bits, src.stored, src.stored - 1
    ds.PixelRepresentation = int(src.signed)
    ds.PhotometricInterpretation = src.photometric
    if src.samples == 3:
        ds.PlanarConfiguration = src.planar
    if src.frames > 1:
        ds.NumberOfFrames = src.frames
    ds.PixelData = stored.tobytes()
    ds["PixelData"].VR = "OW" if src.bits == 16 else "OB"
    ds.is_little_endian, ds.is_implicit_VR = True, False
    ds.save_as(path, write_like_original=False)
    return samples


def within_stored(samples, src):
    """Samples as values of `src.stored` bits, sign-extended when signed."""
    v = samples.astype(np.int64) & ((1 << src.stored) - 1)
    if src.signed:
        v = np.where(v >= 1 << src.stored - 1, v - (1 << src.stored), v)
    return v


def difference(actual, expected):
    """None when equal, else where and by how much they differ."""
    if actual.shape != expected.shape:
        return "%d samples where %d are expected" % (actual.size, expected.size)
    wrong = np.argwhere(actual != expected)
    if not len(wrong):
        return None
    at = tuple(wrong[0])
    return "%d of %d samples differ, by up to %d; first at (frame, row, column, sample) %s: %d, not %d" % (
        len(wrong), actual.size, np.abs(actual - expected).max(), at, actual[at], expected[at])


def run(argv):
    """Runs a command; its stdout, or an exception naming it and its stderr."""
    done = subprocess.run(argv, capture_output=True)
    if done.returncode != 0:
        raise RuntimeError("%s: status %d: %s" % (" ".join(argv), done.returncode,
                                                  done.stderr.decode("shift_jis", "replace").strip()))
    return done.stdout


def frames_of(path, src):
    """The samples of a plain file, (frames, rows, columns, samples)."""
    ds = pydicom.dcmread(path)
    pixels = ds.pixel_array.reshape(src.frames, src.rows, src.columns, src.samples)
    if ds.PhotometricInterpretation == "YBR_FULL":
        pixels = ybr_full_to_rgb(pixels)
    return pixels


def is_lossless(c):
    """Whether the case's samples must come back as they were: a lossless
    syntax without a point transform, which drops low bits."""
    return c.syntax not in LOSSY and not any(not callable(step) and "+pt" in step for step in c.steps)


def check(c, folder):
    """(fault of the setting or None, fault of the pixel source or None)."""
    plain = os.path.join(folder, "plain.dcm")
    samples = write_source(c.source, zlib.crc32(c.name.encode()), plain)
    try:
        path = plain
        for i, step in enumerate(c.steps):
            out = os.path.join(folder, "encoded-%d.dcm" % i)
            if callable(step):
                step(path, out)
            else:
                run(list(step) + [path, out])
            path = out
        syntax = pydicom.dcmread(path, stop_before_pixels=True).file_meta.TransferSyntaxUID
        if syntax != c.syntax:
            return "encoded as %s, not %s" % (syntax, c.syntax), None
        if c.reference:
            expected = within_stored(c.reference(path, c.source, folder), c.source)
        else:
            decoded = os.path.join(folder, "reference.dcm")
            run(reference_command(c) + [path, decoded])
            expected = within_stored(frames_of(decoded, c.source), c.source)
    except RuntimeError as e:
        return str(e), None
    if is_lossless(c):
        plain_samples = within_stored(frames_of(plain, c.source), c.source)
        wrong = difference(expected, plain_samples)
        if wrong:
            return "the reference does not give back the plain samples: " + wrong, None
    try:
        raw = run([RAW_FRAMES, path])
    except RuntimeError as e:
        return None, str(e)
    kind = "<i2" if c.source.bits == 16 else "u1"
    actual = np.frombuffer(raw, dtype=kind)
    if actual.size == expected.size:
        actual = actual.reshape(expected.shape)
    return None, difference(within_stored(actual, c.source), expected)


class CodecConformance(unittest.TestCase):
    def test_cases(self):
        names = [c.name for c in CASES]
        self.assertEqual(len(names), len(set(names)), "case names repeat")
        with tempfile.TemporaryDirectory() as scratch:
            folders = [os.path.join(scratch, "case-%d" % i) for i in range(len(CASES))]
            for f in folders:
                os.mkdir(f)
            with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
                outcomes = list(pool.map(check, CASES, folders))
        for c, (setting, fault) in zip(CASES, outcomes):
            with self.subTest(c.name):
                self.assertIsNone(setting, "the case's files: %s" % setting)
                self.assertIsNone(fault)


def main():
    global RAW_FRAMES
    if pydicom is None:
        sys.exit("FAIL: python3-pydicom and python3-numpy are needed (Debian packages)")
    for uid, name in NEWER_SYNTAXES.items():
        pydicom.uid.UID_dictionary.setdefault(uid, (name, "Transfer Syntax", "", "", ""))
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip().splitlines()[-1])
    RAW_FRAMES = sys.argv.pop()
    unittest.main(verbosity=2)  # exits with 1 on a failure


if __name__ == "__main__":
    main()
