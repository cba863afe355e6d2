#!/bin/bash
# Builds the repaint benchmark in Release and runs it on a private X server.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/release_build.sh" repaint_bench
display=:$((100 + RANDOM % 400))
Xvfb "$display" -screen 0 1600x1200x24 -dpi 96 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null' EXIT
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
DISPLAY=$display "$build/bench/repaint_bench"
