#!/bin/bash
# Builds the HTJ2K benchmark in Release and runs it on 16-bit grey frames of
# 512 x 512 and 4096 x 4096 (12 bits stored) that OpenJPH's ojph_compress
# makes lossless and lossy, in a process of its own size and in one that
# holds 1 GB more, beside opj_decompress's time for the same codestream to a
# PGM file (the whole program's, the best of three runs):
#   bash bench/htj2k.sh [taskset's CPU list, e.g. 0 for one CPU]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/release_build.sh" htj2k_bench
pin=()
[ $# -gt 0 ] && pin=(taskset -c "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 - "$work" <<'PY'
import sys
import numpy as np
work = sys.argv[1]
for n in (512, 4096):
    y, x = np.mgrid[0:n, 0:n]
    noise = np.random.default_rng(n).normal(0, 20, (n, n))
    grey = (2048 + 1000 * np.sin(x / 50) * np.cos(y / 70) + noise).clip(0, 4095).astype(">u2")
    open("%s/grey%d.pgm" % (work, n), "wb").write(b"P5\n%d %d\n4095\n" % (n, n) + grey.tobytes())
PY
best_of_three() {
  local best=
  for _ in 1 2 3; do
    local start end
    start=$(date +%s%N)
    "${pin[@]}" "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    local us=$(((end - start) / 1000))
    [ -z "$best" ] || ((us < best)) || continue
    best=$us
  done
  printf "%d.%03d ms" $((best / 1000)) $((best % 1000))
}
printf "%-30s %-66s %-66s %s\n" frame "vesk" "vesk, 1 GB more resident" opj_decompress
for n in 512 4096; do
  for mode in lossless lossy; do
    name=grey$n-$mode
    if [ $mode = lossless ]; then options=(-reversible true); else options=(-reversible false -qstep 0.001); fi
    ojph_compress -i "$work/grey$n.pgm" -o "$work/$name.j2c" "${options[@]}" >/dev/null
    reps=20
    [ $n = 4096 ] && reps=5
    ours=$("${pin[@]}" "$build/bench/htj2k_bench" $n $n 1 16 "$work/$name.j2c" 0 $reps)
    held=$("${pin[@]}" "$build/bench/htj2k_bench" $n $n 1 16 "$work/$name.j2c" 1024 $reps)
    theirs=$(best_of_three opj_decompress -i "$work/$name.j2c" -o "$work/$name.out.pgm")
    printf "%-30s %-66s %-66s %s\n" "$name ($(stat -c %s "$work/$name.j2c") B)" "$ours" "$held" "$theirs"
  done
done
