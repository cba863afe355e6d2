# Sourced by the benchmarks: builds TARGET... in Release, in $VESK_BENCH_BUILD
# or build-release/, and sets root (the source tree) and build (that folder).
#   source "$(dirname "${BASH_SOURCE[0]}")/release_build.sh" TARGET...
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VESK_BENCH_BUILD:-$root/build-release}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" $(printf -- '--target %s ' "$@") >/dev/null
