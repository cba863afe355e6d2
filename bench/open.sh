#!/bin/bash
# Builds the open benchmark in Release and runs it on a private X server: for
# the 300 MB multi-frame file and the 4096 x 4096 16-bit image, File Open to
# the end of the first paint and the viewer's peak resident size, median of
# RUNS fresh processes (5 by default); then, for 96 frames of 512 x 512 as
# JPEG baseline (dcmcjpeg), JPEG lossless, JPEG 2000 (gdcmconv) and
# uncompressed, Page Down to the end of the paint of the next frame, the
# median of 95 steps:
#   bash bench/open.sh [RUNS]
set -euo pipefail
runs=${1:-5}
source "$(dirname "${BASH_SOURCE[0]}")/release_build.sh" open_bench make_files
inputs=$(mktemp -d)
display=:$((100 + RANDOM % 400))
Xvfb "$display" -screen 0 1600x1200x24 -dpi 96 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$inputs"' EXIT
"$build/bench/make_files" "$inputs" multiframe.dcm ct_explicit.dcm cine8.dcm cine16.dcm
dcmcjpeg -q +eb "$inputs/cine8.dcm" "$inputs/cine_jpeg_baseline.dcm"
gdcmconv --jpeg "$inputs/cine16.dcm" "$inputs/cine_jpeg_lossless.dcm"
gdcmconv --j2k "$inputs/cine16.dcm" "$inputs/cine_jpeg2000.dcm"
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
for name in multiframe.dcm ct_explicit.dcm; do
  for _ in $(seq "$runs"); do
    DISPLAY=$display "$build/bench/open_bench" "$inputs/$name"
  done | sort -n | awk -v name="$name" -v runs="$runs" '
    { line[NR] = $0 }
    END { print name " (median of " runs "): " line[int((NR + 1) / 2)] }'
done
for name in cine_jpeg_baseline.dcm cine_jpeg_lossless.dcm cine_jpeg2000.dcm cine16.dcm; do
  echo "$name: $(DISPLAY=$display "$build/bench/open_bench" "$inputs/$name" 95 | tail -1)"
done
