#!/bin/bash
# Builds the fuzz targets with clang and runs them, all at once, for the
# given number of seconds each (60 by default):
#   bash fuzz/run.sh [SECONDS] [TARGET...]
# Targets: load_dump load_syntax pixel_source load_image load_truncate buffer_reader rle_decode codec_decode jpeg_lossless_decode jpeg_extended_decode.
# Seeds: the bundled sample and the DICOM files of Debian's python3-pydicom. Findings go to
# build-fuzz/findings/TARGET/; the run fails if there is any.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
shift || true
targets=("$@")
((${#targets[@]})) || targets=(load_dump load_syntax pixel_source load_image load_truncate buffer_reader rle_decode codec_decode jpeg_lossless_decode jpeg_extended_decode)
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

# jpeg_extended_decode takes a frame behind two bytes that choose its size:
# dcmcjpeg's 12-bit frames of small images (those bytes of their size).
frame_seeds=$build/seeds-jpeg12
rm -rf "$frame_seeds" && mkdir -p "$frame_seeds"
if command -v dcmcjpeg >/dev/null; then
  for size in "16 16 90" "23 9 50" "64 40 100"; do
    set -- $size
    python3 - "$1" "$2" "$frame_seeds/in.dcm" <<'PY'
import struct, sys
columns, rows, path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
def element(group, number, vr, value):
    if len(value) % 2: value += b"\0" if vr == b"UI" else b" "
    if vr in (b"OB", b"OW"):
        return struct.pack("<HH2sHI", group, number, vr, 0, len(value)) + value
    return struct.pack("<HH2sH", group, number, vr, len(value)) + value
us = lambda v: struct.pack("<H", v)
meta = element(2, 0x10, b"UI", b"1.2.840.10008.1.2.1")
samples = b"".join(us((x * 97 + y * 61 + (x * y) % 13 * 40) % 4096) for y in range(rows) for x in range(columns))
data = (element(0x28, 2, b"US", us(1)) + element(0x28, 4, b"CS", b"MONOCHROME2") + element(0x28, 0x10, b"US", us(rows))
        + element(0x28, 0x11, b"US", us(columns)) + element(0x28, 0x100, b"US", us(16))
        + element(0x28, 0x101, b"US", us(12)) + element(0x28, 0x102, b"US", us(11))
        + element(0x28, 0x103, b"US", us(0)) + element(0x7FE0, 0x10, b"OW", samples))
open(path, "wb").write(b"\0" * 128 + b"DICM" + element(2, 0, b"UL", struct.pack("<I", len(meta))) + meta + data)
PY
    dcmcjpeg -q +ee +q "$3" "$frame_seeds/in.dcm" "$frame_seeds/out.dcm"
    python3 - "$1" "$2" "$frame_seeds/out.dcm" "$frame_seeds/seed-$1x$2" <<'PY'
import sys
columns, rows, path, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4]
raw = open(path, "rb").read()
start = raw.index(b"\xff\xd8\xff")
open(out, "wb").write(bytes([columns - 1, rows - 1]) + raw[start:raw.index(b"\xff\xd9", start) + 2])
PY
  done
  rm -f "$frame_seeds/in.dcm" "$frame_seeds/out.dcm"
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

workers=$(( $(nproc) / ${#targets[@]} ))
((workers >= 1)) || workers=1
pids=()
for t in "${targets[@]}"; do
  dir=$build/findings/$t
  mkdir -p "$dir/corpus"
  target_seeds=$seeds
  [ "$t" = load_syntax ] && target_seeds=$syntax_seeds
  [ "$t" = jpeg_extended_decode ] && target_seeds=$frame_seeds
  (cd "$dir" && "$build/fuzz/fuzz_$t" -fork="$workers" -max_total_time="$seconds" -max_len=262144 \
     -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$dir/" corpus "$target_seeds" > log.txt 2>&1) &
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
