#!/bin/bash
# Builds the tag window benchmark in Release and runs it on a private X
# server, on the structured report of about 205,000 elements that make_files
# writes.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/release_build.sh" tags_bench make_files
inputs=$(mktemp -d)
display=:$((100 + RANDOM % 400))
Xvfb "$display" -screen 0 1600x1200x24 -dpi 96 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$inputs"' EXIT
"$build/bench/make_files" "$inputs" sr_explicit.dcm
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
DISPLAY=$display "$build/bench/tags_bench" "$inputs/sr_explicit.dcm"
