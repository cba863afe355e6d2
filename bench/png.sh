#!/bin/bash
# vesk_png next to dcmtk's dcm2pnm, median wall time of RUNS runs (11 by
# default) and peak RSS: a 4096 x 4096 16-bit image to a 256 x 256
# thumbnail, frame 300 of the 300 MB multi-frame file and the last frame
# of a 2.1 GB one (sparse) at 1:1, and the
# start of vesk_png alone (needs dcmtk and GNU time):
#   bash bench/png.sh [RUNS]
set -euo pipefail
runs=${1:-11}
source "$(dirname "${BASH_SOURCE[0]}")/release_build.sh" vesk_png make_files
inputs=$(mktemp -d)
trap 'rm -rf "$inputs"' EXIT
"$build/bench/make_files" "$inputs" ct_explicit.dcm multiframe.dcm multiframe_2g.dcm

# Median milliseconds of `runs` runs of the command.
median_ms() {
  for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    echo $(( ($(date +%s%N) - start) / 1000 ))
  done | sort -n | awk '{ t[NR] = $1 } END { printf "%.1f", t[int((NR + 1) / 2)] / 1000 }'
}
peak_mb() {
  /usr/bin/time -f "%M" -o "$inputs/rss" "$@" >/dev/null 2>&1
  awk '{ printf "%.1f", $1 / 1024 }' "$inputs/rss"
}
compare() {
  local what=$1; shift
  local ours=("$@")
  local theirs=("${PEER[@]}")
  local a b
  a=$(median_ms "${ours[@]}")
  b=$(median_ms "${theirs[@]}")
  printf '%-34s vesk_png %7s ms (%s MB)   dcm2pnm %7s ms (%s MB)   ratio %s\n' "$what" "$a" "$(peak_mb "${ours[@]}")" \
    "$b" "$(peak_mb "${theirs[@]}")" "$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", a / b }')"
}
PEER=(dcm2pnm -q +Sxv 256 +on "$inputs/ct_explicit.dcm" "$inputs/peer.png")
compare "4096x4096 16-bit to 256x256" "$build/png/vesk_png" --size 256 "$inputs/ct_explicit.dcm" "$inputs/ours.png"
PEER=(dcm2pnm -q +F 301 +on "$inputs/multiframe.dcm" "$inputs/peer.png")
compare "frame 300 of 600 (512x512 16-bit)" "$build/png/vesk_png" --frame 300 "$inputs/multiframe.dcm" "$inputs/ours.png"
PEER=(dcm2pnm -q +F 2049 +on "$inputs/multiframe_2g.dcm" "$inputs/peer.png")
compare "frame 2048 of 2049 (1024x1024, 2.1 GB)" "$build/png/vesk_png" --frame 2048 "$inputs/multiframe_2g.dcm" \
  "$inputs/ours.png"
echo "vesk_png --version alone (process start): $(median_ms "$build/png/vesk_png" --version) ms"
