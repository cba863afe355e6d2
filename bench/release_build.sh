# Sourced by the codec benchmarks: builds TARGET... in Release into
# $build, and sets pin to taskset's command for the CPU list the benchmark
# was given (none: every CPU) and work to a scratch folder removed at exit.
#   source bench/release_build.sh TARGET... -- [CPU LIST]
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build-release
targets=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do targets+=("$1"); shift; done
[ $# -gt 0 ] && shift
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" $(printf -- '--target %s ' "${targets[@]}") >/dev/null
pin=()
[ $# -gt 0 ] && pin=(taskset -c "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
