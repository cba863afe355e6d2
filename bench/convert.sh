#!/bin/bash
# Builds the conversion benchmark in Release and runs it pinned to one core,
# then on every core the process may use (real time, a memcpy of the same
# bytes beside each):
#   bash bench/convert.sh [BENCHMARK OPTIONS]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/release_build.sh" convert_bench
echo "one core (taskset -c 0):"
taskset -c 0 "$build/bench/convert_bench" "$@"
echo "every core ($(nproc)):"
"$build/bench/convert_bench" "$@"
