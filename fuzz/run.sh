#!/bin/bash
# Builds the fuzz targets with clang and runs them, all at once, for the
# given number of seconds each (60 by default):
#   bash fuzz/run.sh [SECONDS] [TARGET...]
# Targets: load_dump load_syntax pixel_source load_image load_truncate buffer_reader rle_decode codec_decode jpeg_lossless_decode jpeg_extended_decode.
# Seeds: the bundled sample and the DICOM files of Debian's python3-pydicom, and the
# committed corpus fuzz/corpus/TARGET/ of the targets that have one. Findings go to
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

workers=$(( $(nproc) / ${#targets[@]} ))
((workers >= 1)) || workers=1
pids=()
for t in "${targets[@]}"; do
  dir=$build/findings/$t
  mkdir -p "$dir/corpus"
  target_seeds=("$seeds")
  [ "$t" = load_syntax ] && target_seeds=("$syntax_seeds")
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
