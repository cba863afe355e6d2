#!/bin/bash
# Builds the study benchmark in Release and runs it on a private X server,
# on a folder of 1,000 CT slice files of 512 x 512 16-bit (make_files
# ct_series, page cache warm): the time from the folder opened to the first
# image painted (goal 300 ms at most), the median of RUNS fresh processes (5
# by default); then, in one more, Page Down through the series, PAGES pages
# (400 by default) at 20 a second and back to back, each to the end of the
# paint of the next slice (goal: a median of 16 ms at most at 20 a second),
# and the peak resident size:
#   bash bench/study.sh [RUNS] [PAGES]
set -euo pipefail
runs=${1:-5}
pages=${2:-400}
source "$(dirname "${BASH_SOURCE[0]}")/release_build.sh" study_bench make_files
inputs=$(mktemp -d)
display=:$((100 + RANDOM % 400))
Xvfb "$display" -screen 0 1600x1200x24 -dpi 96 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$inputs"' EXIT
"$build/bench/make_files" "$inputs" ct_series
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
for _ in $(seq "$runs"); do
  DISPLAY=$display "$build/bench/study_bench" "$inputs/ct_series"
done | sort -t: -k2 -n | awk -v runs="$runs" '
  { line[NR] = $0 }
  END { print "median of " runs ": " line[int((NR + 1) / 2)] }'
DISPLAY=$display "$build/bench/study_bench" "$inputs/ct_series" "$pages" | tail -2
