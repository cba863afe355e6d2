#!/bin/bash
# Builds the JPEG XL benchmark in Release and runs it on frames of 512 x 512,
# 16-bit grey and 8-bit colour, that cjxl makes lossless (-d 0) and lossy
# (-d 1), beside djxl's time for the same file to a PNM (the whole
# program's, the best of five runs):
#   bash bench/jpegxl.sh [taskset's CPU list, e.g. 0 for one CPU]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/release_build.sh" jpegxl_bench
pin=()
[ $# -gt 0 ] && pin=(taskset -c "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 - "$work" <<'PY'
import sys
import numpy as np
work = sys.argv[1]
y, x = np.mgrid[0:512, 0:512]
noise = np.random.default_rng(1).integers(0, 64, (512, 512))
grey = ((x * 97 + y * 41) % 60000 + noise * 50).clip(0, 65535).astype(">u2")
open(work + "/grey16.pgm", "wb").write(b"P5\n512 512\n65535\n" + grey.tobytes())
rgb = np.stack([(x + y) % 256, (x * 3 + noise) % 256, (y * 5) % 256], -1).astype("u1")
open(work + "/rgb8.ppm", "wb").write(b"P6\n512 512\n255\n" + rgb.tobytes())
PY
best_of_five() {
  local best=
  for _ in 1 2 3 4 5; do
    local start end
    start=$(date +%s%N)
    "${pin[@]}" "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    local ms=$(((end - start) / 1000))
    [ -z "$best" ] || ((ms < best)) || continue
    best=$ms
  done
  printf "%d.%03d ms" $((best / 1000)) $((best % 1000))
}
printf "%-22s %-44s %s\n" frame vesk djxl
for image in grey16.pgm rgb8.ppm; do
  for distance in 0 1; do
    name=${image%.*}-d$distance
    cjxl "$work/$image" "$work/$name.jxl" -d "$distance" --quiet 2>/dev/null
    if [ "$image" = grey16.pgm ]; then layout=(512 512 1 16); else layout=(512 512 3 8); fi
    ours=$("${pin[@]}" "$build/bench/jpegxl_bench" "${layout[@]}" "$work/$name.jxl" 20)
    theirs=$(best_of_five djxl "$work/$name.jxl" "$work/$name.out.${image##*.}")
    printf "%-22s %-44s %s\n" "$name ($(stat -c %s "$work/$name.jxl") B)" "$ours" "$theirs"
  done
done
