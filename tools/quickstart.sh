#!/bin/bash
# Sets up a Debian 12 machine for this project, builds it, and then either
# dumps the bundled sample and, with a display, opens it in the viewer (run),
# or runs the whole test suite (test).
# Works as root or as a user with sudo; installs only what is missing.
set -euo pipefail

mode=${1:-run}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build

build_packages=(cmake g++ make pkg-config libwxgtk3.2-dev libgtk-3-dev libjpeg62-turbo-dev libcharls-dev libopenjp2-7-dev libjxl-dev zlib1g-dev libpng-dev libfontconfig-dev fonts-ipafont-gothic)
test_packages=(libgtest-dev libbenchmark-dev python3 python3-pydicom python3-numpy dcmtk libgdcm-tools libopenjp2-tools openjph-tools libjxl-tools
               xvfb openbox xdotool imagemagick x11-utils dbus-daemon valgrind time strace clang libclang-rt-14-dev
               dpkg-dev groff-base desktop-file-utils shared-mime-info libglib2.0-bin python3-gi gir1.2-gtk-3.0)

case $mode in
  run) packages=("${build_packages[@]}") ;;
  test) packages=("${build_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 run|test" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  "${as_root[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

testing=OFF
[ "$mode" = test ] && testing=ON
cmake -S "$root" -B "$build" -DBUILD_TESTING=$testing >/dev/null
cmake --build "$build" -j "$(nproc)"

case $mode in
  run)
    "$build/dump/vesk_dump" "$root/samples/phantom.dcm"
    if [ -n "${DISPLAY:-}" ]; then "$build/viewer/vesk_viewer" "$root/samples/phantom.dcm"; fi
    ;;
  test)
    (cd "$build" && ctest --output-on-failure -j "$(nproc)")
    # The whole suite again with AddressSanitizer and UndefinedBehaviorSanitizer;
    # the toolkit's own allocations are not ours to check for leaks.
    sanitized=$root/build-asan
    cmake -S "$root" -B "$sanitized" -DCMAKE_BUILD_TYPE=Debug -DVESK_SANITIZE=ON -DBUILD_TESTING=ON >/dev/null
    cmake --build "$sanitized" -j "$(nproc)"
    (cd "$sanitized" && ctest --output-on-failure -j "$(nproc)")
    # The installed libraries as the other toolchain and an optimised build
    # make them: Release with GCC (optimised across files) and with Clang,
    # each installed and packaged, its consumer built by the other compiler.
    for compiler in g++ clang++; do
      other=clang++ name=gcc
      [ "$compiler" = g++ ] || other=g++ name=clang
      release=$root/build-release-$name
      cmake -S "$root" -B "$release" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=$compiler -DBUILD_TESTING=OFF >/dev/null
      cmake --build "$release" -j "$(nproc)"
      libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$release/CMakeCache.txt")
      version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$release/CMakeCache.txt")
      for check in install package; do
        /usr/bin/python3 "$root/tests/install_test.py" $check --build "$release" --source "$root" --libdir "$libdir" \
          --build-type Release --viewer 1 --version "$version" --consumer-cxx $other
      done
    done
    # A short run of every fuzz target.
    bash "$root/fuzz/run.sh" 60
    ;;
esac
