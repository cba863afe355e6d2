#!/bin/bash
# Builds the fuzz targets with clang and runs them, all at once, for the
# given number of seconds each (60 by default):
#   bash fuzz/run.sh [SECONDS] [TARGET...]
# Targets: load_dump load_syntax pixel_source load_image load_truncate buffer_reader rle_decode codec_decode jpeg_lossless_decode
# jpeg_extended_decode jpeg2000_header htj2k_decode jpegxl_decode text_decode study_keys.
# Seeds: the bundled sample and the DICOM files of Debian's python3-pydicom, and the
# committed corpus fuzz/corpus/TARGET/ of the targets that have one. Findings go to
# build-fuzz/findings/TARGET/; the run fails if there is any.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
shift || true
targets=("$@")
((${#targets[@]})) || targets=(load_dump load_syntax pixel_source load_image load_truncate buffer_reader rle_decode codec_decode jpeg_lossless_decode
                          jpeg_extended_decode jpeg2000_header htj2k_decode jpegxl_decode text_decode study_keys)
build=$root/build-fuzz
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVESK_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" $(printf -- '--target fuzz_%s ' "${targets[@]}") >/dev/null

seeds=$build/seeds
rm -rf "$seeds" && mkdir -p "$seeds"
cp "$root/samples/phantom.dcm" "$seeds/"
data=/usr/lib/python3/dist-packages/pydicom/data
if [ -d "$data" ]; then
  i=0
  while IFS= read -r -d '' f; do cp "$f" "$seeds/seed-$((i++))"; done \
    < <(find "$data" -type f ! -name '*.py' ! -name '*.pyc' ! -name '*.json' ! -name '*.txt' \
          ! -name '*.md' ! -name '*.dump' ! -name '*.gz' ! -name README -print0)
fi

# Progressive JPEG, which no pydicom file holds: dcmcjpeg's file of two
# frames, the same over two fragments a frame without an offset table, and
# a frame of 3 x 3 RGB behind the layout bytes of codec_decode.
if [ -d "$data" ] && command -v dcmcjpeg >/dev/null; then
  dcmdrle "$data/test_files/SC_rgb_rle_2frame.dcm" "$build/plain-2frame.dcm"
  dcmcjpeg +ep "$build/plain-2frame.dcm" "$seeds/progressive-2frame.dcm"
  /usr/bin/python3 "$root/tests/split_fragments.py" "$seeds/progressive-2frame.dcm" "$seeds/progressive-split.dcm" 2
  dcmcjpeg +ep "$data/test_files/SC_rgb_small_odd.dcm" "$build/progressive-3x3.dcm"
  python3 - "$build/progressive-3x3.dcm" "$seeds/progressive-frame" <<'PY'
import sys
raw = open(sys.argv[1], "rb").read()
open(sys.argv[2], "wb").write(b"\x02\x02\x01" + raw[raw.index(b"\xff\xd8"):raw.rindex(b"\xff\xd9") + 2])
PY
fi

# load_syntax takes a data set behind a byte that chooses its syntax: the
# big-endian files' data sets (0), the deflated file's inflated (1) and as
# stored (2).
syntax_seeds=$build/seeds-syntax
rm -rf "$syntax_seeds" && mkdir -p "$syntax_seeds"
if [ -d "$data" ]; then
  python3 - "$data/test_files" "$syntax_seeds" <<'PY'
import os, struct, sys, zlib
source, out = sys.argv[1:]
def data_set(raw):
    at = 132  # past preamble and prefix: the meta group, explicit VR little endian
    while raw[at:at + 2] == b"\x02\x00":
        vr = raw[at + 4:at + 6]
        if vr in (b"OB", b"OW", b"SQ", b"UN", b"UT"):
            at += 12 + struct.unpack("<I", raw[at + 8:at + 12])[0]
        else:
            at += 8 + struct.unpack("<H", raw[at + 6:at + 8])[0]
    return raw[at:]
for i, name in enumerate(["MR_small_bigendian.dcm", "ExplVR_BigEnd.dcm", "rtdose_expb_1frame.dcm"]):
    with open(os.path.join(source, name), "rb") as f:
        open(os.path.join(out, "be-%d" % i), "wb").write(b"\x00" + data_set(f.read()))
with open(os.path.join(source, "image_dfl.dcm"), "rb") as f:
    stream = data_set(f.read())
open(os.path.join(out, "deflated-inflated"), "wb").write(b"\x01" + zlib.decompress(stream, -15))
open(os.path.join(out, "deflated-stream"), "wb").write(b"\x02" + stream)
PY
fi

# jpeg2000_header takes a codestream behind its layout: the first frames of
# the JPEG 2000 files, each behind the layout its SIZ segment gives; those
# of at most 64 x 64 pixels go to codec_decode's seeds too, behind its
# layout bytes.
j2k_seeds=$build/seeds-j2k
rm -rf "$j2k_seeds" && mkdir -p "$j2k_seeds"
if [ -d "$data" ]; then
  python3 - "$data/test_files" "$j2k_seeds" "$seeds" <<'PY'
import os, struct, sys
source, out, codec_out = sys.argv[1:]
for i, name in enumerate(["693_J2KI.dcm", "GDCMJ2K_TextGBR.dcm", "MR_small_jp2klossless.dcm", "SC_rgb_gdcm_KY.dcm"]):
    with open(os.path.join(source, name), "rb") as f:
        raw = f.read()
    at = raw.find(b"\xff\x4f\xff\x51")
    if at < 0:
        continue
    x1, y1, x0, y0 = struct.unpack(">IIII", raw[at + 8:at + 24])
    count, precision = struct.unpack(">H", raw[at + 40:at + 42])[0], (raw[at + 42] & 0x7F) + 1
    columns, rows, colour, wide = x1 - x0, y1 - y0, count == 3, precision > 8
    layout = struct.pack("<HHB", columns - 1, rows - 1, colour | wide << 1)
    open(os.path.join(out, "j2k-%d" % i), "wb").write(layout + raw[at:])
    if columns <= 64 and rows <= 64:
        layout = bytes([columns - 1, rows - 1, colour | 3 << 1 | wide << 3])
        open(os.path.join(codec_out, "codec-j2k-%d" % i), "wb").write(layout + raw[at:])
PY
fi

# HTJ2K codestreams of OpenJPH's encoder (Debian's openjph-tools), behind
# the same layouts (jpeg2000_header's under an HTJ2K syntax) and those of
# htj2k_decode: grey of 8 and 12 bits and RGB, reversible and not.
ht_seeds=$build/seeds-htj2k
rm -rf "$ht_seeds" && mkdir -p "$ht_seeds"
if command -v ojph_compress >/dev/null; then
  python3 - "$build" "$j2k_seeds" "$seeds" "$ht_seeds" <<'PY'
import os, struct, subprocess, sys
work, out, codec_out, ht_out = sys.argv[1:]
for i, (colour, bits, reversible) in enumerate([(0, 8, "true"), (0, 12, "false"), (1, 8, "true")]):
    columns, rows = 24, 17
    wide = bits > 8
    size = 2 if wide else 1
    values = bytes((x * 7 + y * 3) % 251 for y in range(rows) for x in range(columns * (3 if colour else 1))
                   for _ in range(size))
    image = os.path.join(work, "ht-%d.%s" % (i, "ppm" if colour else "pgm"))
    with open(image, "wb") as f:
        f.write(b"P6" if colour else b"P5")
        f.write(b"\n%d %d\n%d\n" % (columns, rows, (1 << bits) - 1) + values)
    codestream = os.path.join(work, "ht-%d.j2c" % i)
    subprocess.run(["ojph_compress", "-i", image, "-o", codestream, "-reversible", reversible],
                   check=True, capture_output=True)
    raw = open(codestream, "rb").read()
    open(os.path.join(out, "htj2k-%d" % i), "wb").write(
        struct.pack("<HHB", columns - 1, rows - 1, colour | wide << 1 | 4) + raw)
    layout = bytes([columns - 1, rows - 1, colour | 3 << 1 | wide << 3])
    open(os.path.join(codec_out, "codec-htj2k-%d" % i), "wb").write(layout + raw)
    open(os.path.join(ht_out, "htj2k-%d" % i), "wb").write(bytes([columns - 1, rows - 1, colour | wide << 1]) + raw)
PY
fi

# jpegxl_decode takes a frame behind layout bytes of its own: cjxl's
# encodings (Debian's libjxl-tools) of images written here.
jxl_seeds=$build/seeds-jxl
rm -rf "$jxl_seeds" && mkdir -p "$jxl_seeds"
if command -v cjxl >/dev/null; then
  /usr/bin/python3 "$root/fuzz/jpegxl_seeds.py" "$jxl_seeds"
fi

# jpeg_extended_decode takes a frame behind its layout bytes: dcmcjpeg's
# 12-bit progressive, spectral selection and colour frames of images
# written here, each also coded again with restart intervals.
extended_seeds=$build/seeds-extended
rm -rf "$extended_seeds" && mkdir -p "$extended_seeds"
if command -v dcmcjpeg >/dev/null; then
  /usr/bin/python3 - "$root" "$build" "$extended_seeds" <<'PY'
import os, subprocess, sys
root, work, out = sys.argv[1:]
sys.path.insert(0, os.path.join(root, "tests"))
import pydicom
from pydicom.encaps import generate_pixel_data_frame
from codec_conformance_test import source, write_source
from jpeg_restarts import with_restarts
kinds = [(1, ["+ep"]), (1, ["+es"]), (3, ["+ee"]), (3, ["+ep", "+n1"]), (3, ["+es", "+s4"]), (3, ["+ep", "+cr"])]
for i, (samples, options) in enumerate(kinds):
    columns, rows = 37, 23
    plain, coded = os.path.join(work, "extended-%d.plain.dcm" % i), os.path.join(work, "extended-%d.dcm" % i)
    write_source(source(rows, columns, samples=samples, bits=16, stored=12), i, plain)
    subprocess.run(["dcmcjpeg", "-q"] + options + [plain, coded], check=True)
    frame = next(generate_pixel_data_frame(pydicom.dcmread(coded).PixelData, 1))
    layout = bytes([columns - 1 | (samples == 3) << 6 | ("+cr" in options) << 7, rows - 1])
    open(os.path.join(out, "extended-%d" % i), "wb").write(layout + frame)
    open(os.path.join(out, "extended-restarts-%d" % i), "wb").write(layout + with_restarts(frame, 2))
PY
fi

# text_decode takes "terms NUL kind value": each text value of the
# character-set files behind its file's (0008,0005).
text_seeds=$build/seeds-text
rm -rf "$text_seeds" && mkdir -p "$text_seeds"
if [ -d "$data" ]; then
  /usr/bin/python3 - "$data/charset_files" "$text_seeds" <<'PY'
import os, sys
import pydicom
source, out = sys.argv[1:]
kinds = {"PN": 2, "LT": 1, "ST": 1, "UT": 1}
n = 0
for name in sorted(os.listdir(source)):
    if not name.endswith(".dcm"):
        continue
    ds = pydicom.dcmread(os.path.join(source, name), force=True, defer_size=None)
    raw = ds.get_item(0x00080005)
    terms = raw.value if raw is not None and isinstance(raw.value, bytes) else b""
    for tag in ds.keys():
        elem = ds.get_item(tag)
        if elem.VR in ("PN", "SH", "LO", "LT", "ST", "UT") and isinstance(elem.value, bytes):
            open(os.path.join(out, "text-%d" % n), "wb").write(terms + b"\0" + bytes([kinds.get(elem.VR, 0)]) + elem.value)
            n += 1
PY
fi

workers=$(( $(nproc) / ${#targets[@]} ))
((workers >= 1)) || workers=1
pids=()
for t in "${targets[@]}"; do
  dir=$build/findings/$t
  mkdir -p "$dir/corpus"
  target_seeds=("$seeds")
  [ "$t" = load_syntax ] && target_seeds=("$syntax_seeds")
  [ "$t" = jpeg2000_header ] && target_seeds=("$j2k_seeds")
  [ "$t" = htj2k_decode ] && target_seeds=("$ht_seeds")
  [ "$t" = jpegxl_decode ] && target_seeds=("$jxl_seeds")
  [ "$t" = text_decode ] && target_seeds=("$text_seeds")
  [ "$t" = jpeg_extended_decode ] && target_seeds+=("$extended_seeds")
  # The committed corpus of the target, in its own input format.
  [ -d "$root/fuzz/corpus/$t" ] && target_seeds+=("$root/fuzz/corpus/$t")
  (cd "$dir" && "$build/fuzz/fuzz_$t" -fork="$workers" -max_total_time="$seconds" -max_len=262144 \
     -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$dir/" corpus "${target_seeds[@]}" > log.txt 2>&1) &
  pids+=($!)
done
status=0
for i in "${!pids[@]}"; do
  t=${targets[$i]}
  if ! wait "${pids[$i]}"; then status=1; fi
  found=$(find "$build/findings/$t" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'timeout-*' -o -name 'oom-*' -o -name 'leak-*' \) | wc -l)
  echo "fuzz_$t: $(grep -o 'exec/s [0-9]*' "$build/findings/$t/log.txt" | tail -n 1), findings: $found"
  ((found == 0)) || status=1
done
exit $status
