#!/bin/bash
# Builds the decoding benchmark in Release and runs it on 96 frames of
# 512 x 512 compressed into each transfer syntax the viewer decodes (by
# gdcmconv; JPEG baseline and 12-bit JPEG extended and progressive, grey
# and RGB, by dcmcjpeg), beside the time a frame of gdcmconv --raw and of
# dcmtk's decompressor for the codec (dcmdrle, dcmdjpeg, dcmdjpls; dcmtk
# has none for JPEG 2000) for decompressing the same file (the best of
# three runs, the whole program's time over the frames):
#   bash bench/decode.sh
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/release_build.sh" decode_bench make_files
inputs=$(mktemp -d)
trap 'rm -rf "$inputs"' EXIT
"$build/bench/make_files" "$inputs" cine16.dcm cine8.dcm cine16rgb.dcm
cd "$inputs"
gdcmconv --rle cine16.dcm rle.dcm
gdcmconv --jpeg cine16.dcm jpeg_lossless.dcm
dcmcjpeg -q +eb cine8.dcm jpeg_baseline.dcm
dcmcjpeg -q +ee cine16.dcm jpeg_extended.dcm
dcmcjpeg -q +ep cine16.dcm jpeg_progressive12.dcm
dcmcjpeg -q +ee cine16rgb.dcm jpeg_extended_rgb12.dcm
dcmcjpeg -q +ep cine16rgb.dcm jpeg_progressive_rgb12.dcm
gdcmconv --jpegls cine16.dcm jpeg_ls.dcm
gdcmconv --j2k cine16.dcm jpeg2000.dcm
files=(rle.dcm jpeg_lossless.dcm jpeg_baseline.dcm jpeg_extended.dcm jpeg_progressive12.dcm jpeg_ls.dcm jpeg2000.dcm)
rgb12=(jpeg_extended_rgb12.dcm jpeg_progressive_rgb12.dcm)  # which gdcmconv does not decode
echo "vesk:"
"$build/bench/decode_bench" "${files[@]}" "${rgb12[@]}"
# The best of three runs of a decompressing program, a line a file.
peer() {
  local program=$1
  shift
  for f in "$@"; do
    best=
    for _ in 1 2 3; do
      start=$(date +%s%N)
      $program "$f" raw.dcm
      took=$(( $(date +%s%N) - start ))
      [ -z "$best" ] || [ "$took" -lt "$best" ] && best=$took
    done
    awk -v f="$f" -v ns="$best" 'BEGIN { printf "%-26s %7.2f ms a frame\n", f, ns / 96 / 1e6 }'
  done
}
echo "gdcmconv --raw:"
peer "gdcmconv --raw" "${files[@]}" 2>/dev/null  # its 12-bit JPEG warns of the precision
echo "dcmtk:"
peer dcmdrle rle.dcm
peer dcmdjpeg jpeg_lossless.dcm jpeg_baseline.dcm jpeg_extended.dcm jpeg_progressive12.dcm
peer "dcmdjpeg -q" "${rgb12[@]}"  # it warns of 12-bit YCbCr in 16 bits
peer dcmdjpls jpeg_ls.dcm
