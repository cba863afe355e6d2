#!/bin/bash
# Builds the conversion benchmark in Release and runs it pinned to one core,
# then on every core the process may use (real time, a memcpy of the same
# bytes beside each):
#   bash bench/convert.sh [BENCHMARK OPTIONS]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VESK_BENCH_BUILD:-$root/build-release}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target convert_bench >/dev/null
echo "one core (taskset -c 0):"
taskset -c 0 "$build/bench/convert_bench" "$@"
echo "every core ($(nproc)):"
"$build/bench/convert_bench" "$@"
