#!/bin/bash
# Builds the conversion benchmark in Release and runs it on one core.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build-release
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target convert_bench
exec taskset -c 0 "$build/bench/convert_bench" "$@"
