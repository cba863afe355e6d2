"""The images the window tests open, and the picture each must give.

The files are written with pydicom from sample arrays made here; the
expected pictures are computed from the same arrays with numpy, so nothing
of the program takes part in what a test expects. The files of
write_pixel_layouts are the exception: the viewer must show them as
vesk_png writes them, whose pictures the pictures test holds to pydicom's
decoding.
"""

import os
import shutil
import struct
import subprocess
import zlib

import numpy as np

# Debian's python3-pydicom test files.
PYDICOM_FILES = "/usr/lib/python3/dist-packages/pydicom/data/test_files/"

# What tags.dcm holds for the tag window: a name in UTF-8 (ISO_IR 192), and
# the Referenced SOP Instance UIDs of the two items of its Referenced Image
# Sequence, the second item holding a sequence of its own.
TAGS_PATIENT_NAME = "Yamada^Tarou=山田^太郎"
TAGS_REFERENCED = ("1.2.826.0.1.3680043.2.1143.7.1", "1.2.826.0.1.3680043.2.1143.7.2")


class Image:
    """One test file: its path, its samples, and how the viewer must show it.

    samples: rows x columns (grey) or rows x columns x 3 (colour by pixel)
    integer sample values as stored. centre, width: the window the file
    asks for, in stored units (see stored_window); nega: MONOCHROME1.
    bits_stored and signed give the panel's slider range. rescale: the
    file's (slope, intercept), None without rescale elements. message: for
    a file the viewer must refuse, the text it shows."""

    def __init__(self, path, samples=None, centre=128, width=256, nega=False, bits_stored=8, signed=False,
                 message=None, rescale=None):
        self.path = path
        self.samples = samples
        self.centre, self.width, self.nega = centre, width, nega
        self.bits_stored, self.signed = bits_stored, signed
        self.message = message
        self.rescale = rescale

    @property
    def rows(self):
        return self.samples.shape[0]

    @property
    def columns(self):
        return self.samples.shape[1]

    def slider_range(self):
        """(minimum, maximum) of the centre slider; the width slider runs
        from 0 to maximum - minimum."""
        p = 1 << min(max(self.bits_stored, 1), 16)
        return (-(p // 2), p // 2 - 1) if self.signed else (0, p - 1)

    def settled_window(self):
        """The window in force once the panel's timer has looked at the
        sliders after the file was opened: the file's values, each kept
        within its slider's range."""
        return self.held(self.centre, self.width)

    def held(self, centre, width):
        """A window in stored units as the panel's timer holds it: each
        value kept within its slider's range."""
        low, high = self.slider_range()
        return min(max(centre, low), high), min(max(width, 0), high - low)

    def stored(self, centre, width):
        """A window in the file's units (modality units where it rescales)
        in stored units."""
        return stored_window(centre, width, *(self.rescale or (None, None)))

    def auto_window(self):
        """The automatic window of the samples, in stored units: in the
        file's units centre (lowest + highest + 1) / 2 and width
        highest - lowest + 1."""
        slope, intercept = self.rescale or (1, 0)
        low, high = sorted(float(v) * slope + intercept for v in (self.samples.min(), self.samples.max()))
        return self.stored((low + high + 1) / 2, high - low + 1)

    def picture(self, centre, width, nega):
        """rows x columns x RGB as it must appear on the screen."""
        mapped = map_through_window(self.samples, centre, width, nega)
        if mapped.ndim == 2:
            return np.repeat(mapped[:, :, None], 3, axis=2)
        return mapped


def stored_window(centre, width, slope=None, intercept=None):
    """The file's Window Center and Width (in modality units) as the
    display takes them, in stored units: centre (c - b) / m, width w / |m|,
    each truncated toward zero, where m is the Rescale Slope (1 when
    missing or zero) and b the Rescale Intercept (0 when missing)."""
    m = slope if slope else 1
    b = intercept or 0
    return int((centre - b) / m), int(width / abs(m))


def map_through_window(values, centre, width, nega):
    """Sample values to display levels 0..255 for a window centre and width,
    inverted when nega is set.

    Width > 0: half = width // 2, the window holds centre - half to
    centre + half; inside it level (v - low) * 255 // width, below it 0,
    above it 255 (the other way round for nega, where a level inside is
    255 minus the plain one). Width <= 0: the window is the single value 0,
    whose level is 0 with or without nega."""
    v = np.asarray(values, dtype=np.int64)
    if width > 0:
        half = width // 2
        low, high = centre - half, centre + half
        inside = (np.clip(v, low, high) - low) * 255 // width
    else:
        low = high = 0
        inside = np.zeros_like(v)
    if nega:
        if width > 0:
            inside = 255 - inside
        out = np.where(v > high, 0, np.where(v < low, 255, inside))
    else:
        out = np.where(v < low, 0, np.where(v > high, 255, inside))
    return out.astype(np.uint8)


def _data_set(sop_class, instance, syntax=None):
    """An empty data set with its file meta information: the SOP class and
    instance, and transfer syntax `syntax` (explicit VR little endian by
    default); one newer than Debian 12's pydicom is made known to it as a
    compressed syntax."""
    import pydicom
    from pydicom.dataset import Dataset, FileMetaDataset
    from pydicom.uid import ExplicitVRLittleEndian

    if syntax and syntax not in pydicom.uid.UID_dictionary:
        pydicom.uid.UID_dictionary[syntax] = (syntax, "Transfer Syntax", "", "", "")
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = sop_class
    meta.MediaStorageSOPInstanceUID = instance
    meta.TransferSyntaxUID = syntax or ExplicitVRLittleEndian
    ds = Dataset()
    ds.file_meta = meta
    ds.preamble = b"\0" * 128
    return ds


def _save(ds, path):
    """Writes `ds` as a file, with preamble and file meta information, its
    data set in explicit VR little endian."""
    ds.is_little_endian = True
    ds.is_implicit_VR = False
    try:
        ds.save_as(path, enforce_file_format=True)
    except TypeError:  # pydicom before 3
        ds.save_as(path, write_like_original=False)


def _write(path, rows, columns, pixel_bytes, bits_allocated, bits_stored, samples_per_pixel, photometric,
           pixel_representation=0, extra=(), drop=(), rle_frames=None, syntax=None):
    """rle_frames: the frames of compressed pixel data, encapsulated instead
    of pixel_bytes, of transfer syntax `syntax` (RLE Lossless by default)."""
    from pydicom.encaps import encapsulate
    from pydicom.uid import RLELossless

    ds = _data_set("1.2.840.10008.5.1.4.1.1.7",
                   "1.2.826.0.1.3680043.2.1143.9." + str(zlib.crc32(os.path.basename(path).encode())),
                   (syntax or RLELossless) if rle_frames else None)
    ds.SOPClassUID = ds.file_meta.MediaStorageSOPClassUID
    ds.SOPInstanceUID = ds.file_meta.MediaStorageSOPInstanceUID
    ds.Modality = "OT"
    ds.SamplesPerPixel = samples_per_pixel
    ds.PhotometricInterpretation = photometric
    if samples_per_pixel == 3:
        ds.PlanarConfiguration = 0
    ds.Rows = rows
    ds.Columns = columns
    ds.BitsAllocated = bits_allocated
    ds.BitsStored = bits_stored
    ds.HighBit = bits_stored - 1
    ds.PixelRepresentation = pixel_representation
    for keyword, value in extra:
        setattr(ds, keyword, value)
    for keyword in drop:
        delattr(ds, keyword)
    # Values of odd length (1-bit frames) get their padding byte.
    if rle_frames:
        ds.PixelData = encapsulate(rle_frames)
        ds["PixelData"].VR = "OB"
        ds["PixelData"].is_undefined_length = True
    else:
        ds.PixelData = pixel_bytes + b"\0" * (len(pixel_bytes) % 2)
        ds["PixelData"].VR = "OB" if bits_allocated == 8 else "OW"
    _save(ds, path)


def _pgm(path, samples, bits, scale_to_16=False):
    """A 16-bit PGM of maxval 2^bits - 1; with scale_to_16 its samples at
    16-bit range, as cjxl 0.7 reads those of fewer than 16 bits."""
    maxval = (1 << bits) - 1
    values = (samples * 65535 + maxval // 2) // maxval if scale_to_16 else samples
    with open(path, "wb") as f:
        f.write(b"P5\n%d %d\n%d\n" % (samples.shape[1], samples.shape[0], maxval) + values.astype(">u2").tobytes())


def _encoded(command, codestream):
    """The codestream a command writes, None when its program is missing or fails."""
    if not shutil.which(command[0]) or subprocess.run(command, capture_output=True).returncode != 0:
        return None
    with open(codestream, "rb") as f:
        return f.read()


def _ojph_frame(samples, bits, stem):
    _pgm(stem + ".pgm", samples, bits)
    return _encoded(["ojph_compress", "-i", stem + ".pgm", "-o", stem + ".j2c", "-reversible", "true"], stem + ".j2c")


def _cjxl_frame(samples, bits, stem):
    _pgm(stem + ".pgm", samples, bits, scale_to_16=True)
    return _encoded(["cjxl", stem + ".pgm", stem + ".jxl", "-d", "0", "--quiet"], stem + ".jxl")


def _referenced_images():
    """The items of tags.dcm's Referenced Image Sequence."""
    from pydicom.dataset import Dataset

    items = []
    for uid in TAGS_REFERENCED:
        item = Dataset()
        item.ReferencedSOPClassUID = "1.2.840.10008.5.1.4.1.1.7"
        item.ReferencedSOPInstanceUID = uid
        items.append(item)
    code = Dataset()
    code.CodeValue = "121311"
    code.CodingSchemeDesignator = "DCM"
    code.CodeMeaning = "Localizer"
    items[1].PurposeOfReferenceCodeSequence = [code]
    return items


def rle_grey8(samples):
    """An RLE Lossless frame of 8-bit grey samples: one segment, each row
    as literal runs of at most 128 bytes."""
    segment = bytearray()
    for row in samples.astype(np.uint8):
        data = row.tobytes()
        for start in range(0, len(data), 128):
            run = data[start:start + 128]
            segment += bytes([len(run) - 1]) + run
    segment += b"\0" * (len(segment) % 2)
    return struct.pack("<16I", 1, 64, *([0] * 14)) + bytes(segment)


def write_images(folder):
    """Writes every test file into folder; returns them by name."""
    rng = np.random.default_rng(20240611)
    images = {}

    # 8 bits unsigned without window elements: the default window 128/256.
    # 65 columns: rows of 195 bytes, padded to 196 in the bitmap.
    grey = rng.integers(0, 256, size=(47, 65), dtype=np.int64)
    grey[0, :4] = [0, 1, 255, 128]  # the ends of the range in the first row
    path = os.path.join(folder, "grey8.dcm")
    _write(path, 47, 65, grey.astype(np.uint8).tobytes(), 8, 8, 1, "MONOCHROME2")
    images["grey8"] = Image(path, grey, 128, 256, False, 8, False)

    # 16 bits signed, CT-like, with two values per window element.
    ct = rng.integers(-1100, 1600, size=(48, 64), dtype=np.int64)
    ct[0, :6] = [-32768, 32767, -160, 240, 40, -161]
    path = os.path.join(folder, "ct16.dcm")
    _write(path, 48, 64, ct.astype("<i2").tobytes(), 16, 16, 1, "MONOCHROME2", 1,
           extra=(("WindowCenter", ["40", "80"]), ("WindowWidth", ["400", "800"]),
                  ("RescaleIntercept", "0"), ("RescaleSlope", "1")))
    images["ct16"] = Image(path, ct, 40, 400, False, 16, True)

    # Window values at the ends of what the panel's labels show: a width of
    # 2^31 - 1 and a negative centre, on a signed range from -32768.
    path = os.path.join(folder, "extremes.dcm")
    _write(path, 48, 64, ct.astype("<i2").tobytes(), 16, 16, 1, "MONOCHROME2", 1,
           extra=(("WindowCenter", "-1000"), ("WindowWidth", "2147483647")))
    images["extremes"] = Image(path, ct, -1000, 2147483647, False, 16, True)

    # 8-bit colour by pixel, red, green, blue.
    colour = rng.integers(0, 256, size=(45, 63, 3), dtype=np.int64)
    colour[0, 0] = [255, 0, 0]
    colour[0, 1] = [0, 255, 0]
    colour[0, 2] = [0, 0, 255]
    path = os.path.join(folder, "colour.dcm")
    _write(path, 45, 63, colour.astype(np.uint8).tobytes(), 8, 8, 3, "RGB",
           extra=(("WindowCenter", "120"), ("WindowWidth", "200")))
    images["colour"] = Image(path, colour, 120, 200, False, 8, False)

    # MONOCHROME1: high values dark; 12 of 16 bits stored.
    mono1 = rng.integers(0, 4096, size=(40, 61), dtype=np.int64)
    path = os.path.join(folder, "mono1.dcm")
    _write(path, 40, 61, mono1.astype("<u2").tobytes(), 16, 12, 1, "MONOCHROME1",
           extra=(("WindowCenter", "1500"), ("WindowWidth", "1000")))
    images["mono1"] = Image(path, mono1, 1500, 1000, True, 12, False)

    # Larger than the view once the frame is made small.
    large = rng.integers(0, 256, size=(499, 601), dtype=np.int64)
    path = os.path.join(folder, "large.dcm")
    _write(path, 499, 601, large.astype(np.uint8).tobytes(), 8, 8, 1, "MONOCHROME2",
           extra=(("WindowCenter", "100"), ("WindowWidth", "150")))
    images["large"] = Image(path, large, 100, 150, False, 8, False)

    # No Pixel Representation: the viewer cannot show it.
    path = os.path.join(folder, "no_representation.dcm")
    _write(path, 47, 65, grey.astype(np.uint8).tobytes(), 8, 8, 1, "MONOCHROME2",
           drop=("PixelRepresentation",))
    images["missing_tag"] = Image(path, message="表示に必要なタグが見つかりません")

    # 32 bits allocated: read, but the conversion refuses it.
    wide = rng.integers(0, 1 << 31, size=(48, 64), dtype=np.int64)
    path = os.path.join(folder, "bits32.dcm")
    _write(path, 48, 64, wide.astype("<u4").tobytes(), 32, 32, 1, "MONOCHROME2")
    refusal = "CDIBitsConverterはallocate_bitsが8,16以外のデータはサポートしてません"
    images["bits32"] = Image(path, wide, 128, 256, False, 32, False, message=refusal)
    # Three frames of 8-bit grey, each its own noise: paging shows which.
    stack = rng.integers(0, 256, size=(3, 30, 41), dtype=np.int64)
    path = os.path.join(folder, "frames.dcm")
    _write(path, 30, 41, stack.astype(np.uint8).tobytes(), 8, 8, 1, "MONOCHROME2", extra=(("NumberOfFrames", "3"),))
    images["frames"] = [Image(path, frame, 128, 256, False, 8, False) for frame in stack]

    path = os.path.join(folder, "tags.dcm")
    _write(path, 47, 65, grey.astype(np.uint8).tobytes(), 8, 8, 1, "MONOCHROME2",
           extra=(("SpecificCharacterSet", "ISO_IR 192"), ("PatientName", TAGS_PATIENT_NAME),
                  ("ReferencedImageSequence", _referenced_images())))
    images["tags"] = Image(path, grey, 128, 256, False, 8, False)

    # Nine RLE frames, the even-numbered ones cut short: paging meets a
    # frame that cannot be decoded between two that can.
    stack = rng.integers(0, 256, size=(9, 30, 41), dtype=np.int64)
    encoded = [rle_grey8(frame) for frame in stack]
    encoded = [data[:80] if i % 2 else data for i, data in enumerate(encoded)]
    path = os.path.join(folder, "broken_frames.dcm")
    _write(path, 30, 41, None, 8, 8, 1, "MONOCHROME2", extra=(("NumberOfFrames", "9"),), rle_frames=encoded)
    undecodable = "圧縮された画素データを展開できません"
    images["broken_frames"] = [Image(path, frame, 128, 256, False, 8, False, message=undecodable) for frame in stack]

    # The same with only the first of three frames cut short: the file
    # opens on the second.
    stack = rng.integers(0, 256, size=(3, 30, 41), dtype=np.int64)
    encoded = [rle_grey8(frame) for frame in stack]
    encoded[0] = encoded[0][:80]
    path = os.path.join(folder, "broken_first.dcm")
    _write(path, 30, 41, None, 8, 8, 1, "MONOCHROME2", extra=(("NumberOfFrames", "3"),), rle_frames=encoded)
    images["broken_first"] = [Image(path, frame, 128, 256, False, 8, False, message=undecodable) for frame in stack]

    # Fifteen frames of 32 bits allocated: refused as the single frame is.
    wide = rng.integers(0, 1 << 31, size=(15, 6, 7), dtype=np.int64)
    path = os.path.join(folder, "bits32_frames.dcm")
    _write(path, 6, 7, wide.astype("<u4").tobytes(), 32, 32, 1, "MONOCHROME2", extra=(("NumberOfFrames", "15"),))
    images["bits32_frames"] = Image(path, message=refusal)

    # A CT of 12 unsigned bits stored 1024 above its Hounsfield units, with
    # two named windows in HU; its smallest and largest samples set. Its
    # twins hold the same samples without window elements: one without a
    # rescale, one (not CT) with slope 2.
    ct12 = rng.integers(100, 3001, size=(40, 50), dtype=np.int64)
    ct12[0, :2] = [100, 3000]
    path = os.path.join(folder, "ct12.dcm")
    _write(path, 40, 50, ct12.astype("<u2").tobytes(), 16, 12, 1, "MONOCHROME2",
           extra=(("Modality", "CT"), ("WindowCenter", ["40", "-600"]), ("WindowWidth", ["400", "1500"]),
                  ("WindowCenterWidthExplanation", ["SOFT", "LUNG"]), ("RescaleIntercept", "-1024"),
                  ("RescaleSlope", "1")))
    images["ct12"] = Image(path, ct12, *stored_window(40, 400, 1, -1024), False, 12, False, rescale=(1, -1024))
    path = os.path.join(folder, "ct12_plain.dcm")
    _write(path, 40, 50, ct12.astype("<u2").tobytes(), 16, 12, 1, "MONOCHROME2")
    images["ct12_plain"] = Image(path, ct12, 128, 256, False, 12, False)
    # The same samples as High-Throughput JPEG 2000 (OpenJPH's encoder) and
    # as JPEG XL (libjxl's), lossless, where their encoders are installed.
    for name, syntax, encode in (("htj2k", "1.2.840.10008.1.2.4.201", _ojph_frame),
                                 ("jxl", "1.2.840.10008.1.2.4.110", _cjxl_frame)):
        frame = encode(ct12, 12, os.path.join(folder, name))
        if frame:
            path = os.path.join(folder, "ct12_%s.dcm" % name)
            _write(path, 40, 50, None, 16, 12, 1, "MONOCHROME2", rle_frames=[frame], syntax=syntax)
            images["ct12_" + name] = Image(path, ct12, 128, 256, False, 12, False)
    path = os.path.join(folder, "ct12_scaled.dcm")
    _write(path, 40, 50, ct12.astype("<u2").tobytes(), 16, 12, 1, "MONOCHROME2",
           extra=(("RescaleIntercept", "-1024"), ("RescaleSlope", "2")))
    # The default window stands for none: it is not taken through the rescale.
    images["ct12_scaled"] = Image(path, ct12, 128, 256, False, 12, False, rescale=(2, -1024))

    # RLE Lossless from Debian's pydicom test files, its samples from the
    # uncompressed twin.
    data = PYDICOM_FILES
    if os.path.exists(data + "MR_small_RLE.dcm"):
        import pydicom
        twin = pydicom.dcmread(data + "MR_small.dcm")
        images["rle"] = Image(data + "MR_small_RLE.dcm", twin.pixel_array.astype(np.int64), 600, 1600, False, 16,
                              True)
        images["jpeg2000"] = Image(data + "MR_small_jp2klossless.dcm", twin.pixel_array.astype(np.int64), 600, 1600,
                                   False, 16, True)
        # Two frames of RGB, decoded by pydicom's own RLE handler.
        two = pydicom.dcmread(data + "SC_rgb_rle_2frame.dcm")
        images["rle_frames"] = [Image(data + "SC_rgb_rle_2frame.dcm", frame.astype(np.int64)) for frame in
                                two.pixel_array]
        del pydicom

    # Two frames larger than the view, with the patient, study and series
    # elements the information over the picture shows, the names and the
    # study's description in ISO 2022 IR 87 (kanji and hiragana). The
    # frames are the same picture, so that paging changes the frame's line
    # alone.
    frame = rng.integers(0, 256, size=(499, 601), dtype=np.int64)
    stack = np.stack([frame, frame])
    path = os.path.join(folder, "info.dcm")
    _write(path, 499, 601, stack.astype(np.uint8).tobytes(), 8, 8, 1, "MONOCHROME2",
           extra=(("NumberOfFrames", "2"), ("SpecificCharacterSet", ["", "ISO 2022 IR 87"]),
                  ("PatientName", "Yamada^Tarou=山田^太郎=やまだ^たろう"), ("PatientID", "P-0042"),
                  ("PatientBirthDate", "19700131"), ("PatientSex", "M"), ("StudyDate", "20240131"),
                  ("StudyTime", "123456"), ("StudyDescription", "胸部 CT"), ("InstitutionName", "Vesk Hospital"),
                  ("Modality", "MR"), ("SeriesNumber", "3"), ("SeriesDescription", "AX T2"),
                  ("InstanceNumber", "12"), ("SliceLocation", "-12.5"), ("SliceThickness", "5"),
                  ("WindowCenter", "100"), ("WindowWidth", "150")))
    images["info"] = [Image(path, frame, 100, 150, False, 8, False) for frame in stack]
    return images


def _palette(entries, first, bits, rng):
    """The elements of red, green and blue tables of `entries` entries
    mapping indexes from `first` on, each table its own noise: 16 bits an
    entry in words, or 8 bits an entry in bytes."""
    elements = []
    for colour in ("Red", "Green", "Blue"):
        values = rng.integers(0, 1 << bits, size=entries)
        data = values.astype("<u2" if bits == 16 else np.uint8).tobytes()
        elements.append((colour + "PaletteColorLookupTableDescriptor", [entries, first, bits]))
        elements.append((colour + "PaletteColorLookupTableData", data + b"\0" * (len(data) % 2)))
    return elements


def write_pixel_layouts(folder):
    """Files in the layouts that the pixel source turns into display
    samples (palettes, YCbCr, colour by plane, 1-bit, big endian), as
    (name, path): written here where Debian's pydicom files lack one, with
    odd widths so that the bitmap's rows are padded; the expected pictures
    are vesk_png's."""
    rng = np.random.default_rng(20240612)
    cases = []

    def add(name, *args, **kwargs):
        path = os.path.join(folder, name + ".dcm")
        _write(path, *args, **kwargs)
        cases.append((name, path))

    rows, columns = 29, 37
    # 8-bit indexes into 201 byte entries, 16-bit ones into 300 word
    # entries from 100 on: indexes outside a table take its first or last
    # entry.
    indexes = rng.integers(0, 256, size=(rows, columns), dtype=np.uint8)
    add("palette8", rows, columns, indexes.tobytes(), 8, 8, 1, "PALETTE COLOR", extra=_palette(201, 0, 8, rng))
    indexes = rng.integers(0, 500, size=(rows, columns)).astype("<u2")
    add("palette16", rows, columns, indexes.tobytes(), 16, 16, 1, "PALETTE COLOR",
        extra=_palette(300, 100, 16, rng))
    ybr = rng.integers(0, 256, size=(rows, columns, 3), dtype=np.uint8)
    add("ybr_full", rows, columns, ybr.tobytes(), 8, 8, 3, "YBR_FULL")
    planes = rng.integers(0, 256, size=(3, rows, columns), dtype=np.uint8)
    add("rgb_by_plane", rows, columns, planes.tobytes(), 8, 8, 3, "RGB", extra=(("PlanarConfiguration", 1),))
    # 1 bit a pixel, 37 to a row: rows start within a byte. MONOCHROME1
    # shows it with Nega.
    bits = rng.integers(0, 2, size=rows * columns, dtype=np.uint8)
    add("one_bit", rows, columns, np.packbits(bits, bitorder="little").tobytes(), 1, 1, 1, "MONOCHROME1")

    for name, file in (("ybr_full_422", "SC_ybr_full_422_uncompressed.dcm"),
                       ("big_endian_rgb_by_plane", "ExplVR_BigEnd.dcm"),
                       ("one_bit_512", "liver_1frame.dcm"),
                       ("big_endian_grey16", "MR_small_bigendian.dcm")):
        cases.append((name, PYDICOM_FILES + file))
    return cases


# Explicit VR little endian: the VRs with a 4-byte length after 2 reserved bytes.
_LONG_VRS = {b"OB", b"OW", b"OF", b"OD", b"OL", b"OV", b"SQ", b"UT", b"UN", b"UC", b"UR", b"SV", b"UV"}


def read_explicit_little_endian(path):
    """The top-level elements of a DICOM file in explicit VR little endian
    with defined lengths, by (group, element): value bytes. Enough for the
    bundled sample."""
    with open(path, "rb") as f:
        data = f.read()
    if data[128:132] != b"DICM":
        raise ValueError("%s: no DICM prefix" % path)
    position, elements = 132, {}
    while position + 8 <= len(data):
        group, element = struct.unpack_from("<HH", data, position)
        vr = data[position + 4:position + 6]
        if vr in _LONG_VRS:
            length = struct.unpack_from("<I", data, position + 8)[0]
            position += 12
        else:
            length = struct.unpack_from("<H", data, position + 6)[0]
            position += 8
        if length == 0xFFFFFFFF:
            raise ValueError("%s: undefined length at (%04x,%04x)" % (path, group, element))
        elements[(group, element)] = data[position:position + length]
        position += length
    return elements


def bundled_sample(path):
    """The bundled phantom as an Image, from the file's own bytes."""
    e = read_explicit_little_endian(path)

    def word(tag):
        return struct.unpack_from("<H", e[tag])[0]

    def number(tag):
        """The first value of a decimal string, None without the element."""
        return float(e[tag].decode("ascii").split("\\")[0].strip()) if tag in e else None

    rows, columns = word((0x0028, 0x0010)), word((0x0028, 0x0011))
    if word((0x0028, 0x0100)) != 16 or word((0x0028, 0x0002)) != 1:
        raise ValueError("%s: not one 16-bit sample per pixel" % path)
    # Pixel Representation alone makes the samples signed.
    signed = word((0x0028, 0x0103)) == 1
    samples = np.frombuffer(e[(0x7FE0, 0x0010)], dtype="<i2" if signed else "<u2", count=rows * columns)
    photometric = e.get((0x0028, 0x0004), b"").decode("ascii", errors="replace")
    slope, intercept = number((0x0028, 0x1053)), number((0x0028, 0x1052))
    rescale = (slope or 1, intercept or 0) if slope is not None or intercept is not None else None
    centre, width = stored_window(number((0x0028, 0x1050)), number((0x0028, 0x1051)), slope, intercept)
    return Image(path, samples.reshape(rows, columns).astype(np.int64), centre, width, "MONOCHROME1" in photometric,
                 word((0x0028, 0x0101)), signed, rescale=rescale)


def box_filter(picture, width, height):
    """rows x columns x RGB scaled down to height x width x RGB: each pixel
    the mean, rounded, of the pixels of its cell, cell i of a side covering
    [i * n // out, (i + 1) * n // out)."""
    rows, columns = picture.shape[:2]
    ys = [i * rows // height for i in range(height + 1)]
    xs = [i * columns // width for i in range(width + 1)]
    sums = np.add.reduceat(np.add.reduceat(picture.astype(np.int64), ys[:-1], axis=0), xs[:-1], axis=1)
    counts = np.diff(ys)[:, None] * np.diff(xs)[None, :]
    return ((sums + counts[:, :, None] // 2) // counts[:, :, None]).astype(np.uint8)


def halved(picture, times):
    """The picture at 1 / 2^times: box-filtered from its rows and columns
    that fill whole cells."""
    rows, columns = picture.shape[:2]
    f = 1 << times
    return box_filter(picture[:rows // f * f, :columns // f * f], columns // f, rows // f)


def enlarge(picture, factor):
    """Each pixel a factor x factor square."""
    return np.repeat(np.repeat(picture, factor, axis=0), factor, axis=1)


def fitted_size(columns, rows, width, height):
    """The largest size up to columns x rows of the same aspect, rounded
    down, that fits width x height."""
    if columns <= width and rows <= height:
        return columns, rows
    if columns * height >= rows * width:
        return width, max(1, rows * width // columns)
    return max(1, columns * height // rows), height


class Study:
    """The folders of write_study: slices (Image objects) in slice order,
    and where the folders are."""

    def __init__(self, root):
        self.root = root
        self.folder = os.path.join(root, "study")  # both series and a text file
        self.clean = os.path.join(root, "clean")  # both series alone
        self.more = os.path.join(root, "more")  # both series and two files that are no image
        self.no_images = os.path.join(root, "no_images")
        self.dicomdir = os.path.join(root, "cd", "DICOMDIR")
        self.chest = []  # series 2, CT: five slices
        self.head = []  # series 5, MR: three slices, the second refused
        self.dicomdir_slices = []  # the chest slices the DICOMDIR names


# The chest series' file names, slice by slice: neither their order nor
# their Instance Numbers (counting down) are the slices' order along the
# slice normal, which the viewer must follow.
CHEST_NAMES = ("IM4", "IM1", "IM5", "IM2", "IM3")
CHEST_DESCRIPTION = "胸部 1.25mm"
# Cine Rate of the chest series, images a second.
CHEST_CINE_RATE = 20
REFUSED_MESSAGE = "表示に必要なタグが見つかりません"


def _non_images(folder):
    """A text file and a DICOM file without pixel data (a report)."""
    with open(os.path.join(folder, "notes.txt"), "w") as f:
        f.write("not a DICOM file\n")
    ds = _data_set("1.2.840.10008.5.1.4.1.1.88.11", "1.2.826.0.1.3680043.2.1143.9.77")
    ds.Modality = "SR"
    _save(ds, os.path.join(folder, "report.dcm"))


def _write_dicomdir(path, files):
    """A DICOMDIR naming `files` (paths below its folder, in capitals) in
    one image record each."""
    from pydicom.dataset import Dataset

    ds = _data_set("1.2.840.10008.1.3.10", "1.2.826.0.1.3680043.2.1143.9.88")
    ds.FileSetID = "STUDY"
    records = []
    for name in files:
        record = Dataset()
        record.DirectoryRecordType = "IMAGE"
        record.ReferencedFileID = name.split("/")
        records.append(record)
    ds.DirectoryRecordSequence = records
    _save(ds, path)


def write_study(root):
    """A study of two series in folder study/ of root: five CT slices of
    the chest, each its own noise, written under shuffled names with their
    positions, and in b/ below three MR slices of the head, the second
    without Pixel Representation; and a text file. Beside it: clean/ (the
    same images alone), more/ (with two files that are no image), no_images/
    (those two alone) and cd/, a DICOMDIR naming four of the chest slices
    below it, beside a fifth it does not name."""
    rng = np.random.default_rng(20240613)
    study = Study(root)
    head_folder = os.path.join(study.folder, "b")
    os.makedirs(head_folder)
    study_uid = "1.2.826.0.1.3680043.2.1143.8"
    for k, name in enumerate(CHEST_NAMES):
        samples = rng.integers(0, 256, size=(30, 40), dtype=np.int64)
        path = os.path.join(study.folder, name)
        _write(path, 30, 40, samples.astype(np.uint8).tobytes(), 8, 8, 1, "MONOCHROME2",
               extra=(("SpecificCharacterSet", "ISO_IR 192"), ("Modality", "CT"), ("StudyInstanceUID", study_uid),
                      ("SeriesInstanceUID", study_uid + ".2"), ("SeriesNumber", "2"),
                      ("SeriesDescription", CHEST_DESCRIPTION), ("InstanceNumber", str(5 - k)),
                      ("ImagePositionPatient", ["0", "0", str(2.5 * k)]),
                      ("ImageOrientationPatient", ["1", "0", "0", "0", "1", "0"]),
                      ("CineRate", str(CHEST_CINE_RATE)), ("WindowCenter", "100"), ("WindowWidth", "200")))
        study.chest.append(Image(path, samples, 100, 200, False, 8, False))
    for k, name in enumerate(("b3", "b1", "b2")):
        samples = rng.integers(0, 256, size=(20, 24), dtype=np.int64)
        path = os.path.join(head_folder, name)
        _write(path, 20, 24, samples.astype(np.uint8).tobytes(), 8, 8, 1, "MONOCHROME2",
               extra=(("Modality", "MR"), ("StudyInstanceUID", study_uid), ("SeriesInstanceUID", study_uid + ".5"),
                      ("SeriesNumber", "5"), ("SeriesDescription", "AX T2"),
                      ("ImagePositionPatient", ["0", "0", str(k)]),
                      ("ImageOrientationPatient", ["1", "0", "0", "0", "1", "0"]),
                      ("WindowCenter", "60"), ("WindowWidth", "120")),
               drop=("PixelRepresentation",) if k == 1 else ())
        study.head.append(Image(path, samples, 60, 120, False, 8, False, message=REFUSED_MESSAGE if k == 1 else None))
    with open(os.path.join(study.folder, "notes.txt"), "w") as f:
        f.write("not a DICOM file\n")

    for folder, extra in ((study.clean, False), (study.more, True)):
        os.makedirs(folder)
        for name in CHEST_NAMES:
            os.symlink(os.path.join(study.folder, name), os.path.join(folder, name))
        os.symlink(head_folder, os.path.join(folder, "b"))
        if extra:
            _non_images(folder)
    os.makedirs(study.no_images)
    _non_images(study.no_images)

    images = os.path.join(root, "cd", "DICOM", "ST1")
    os.makedirs(images)
    named = []
    for k, image in enumerate(study.chest):
        name = "IM%d" % (k + 1) if k != 2 else "EXTRA"
        with open(image.path, "rb") as source, open(os.path.join(images, name), "wb") as copy:
            copy.write(source.read())
        if k != 2:
            named.append("DICOM/ST1/" + name)
            study.dicomdir_slices.append(image)
    _write_dicomdir(study.dicomdir, named[::-1])
    return study
