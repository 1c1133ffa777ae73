#!/usr/bin/env bash
# Builds the two programs as a distribution would: a plain configure with its own build type and no
# preset (here Release, CMake's -O3), where warnings stay warnings. A compiler's false warning at flags
# the project does not choose must not stop a packager's build. The build directory (build-plain/ or
# $TALVEN_PLAIN_BUILD_DIR) is kept between runs, and ccache is used when it is there, so a second run
# costs little.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${TALVEN_PLAIN_BUILD_DIR:-$root/build-plain}"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$root"
fi
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DTALVEN_BUILD_TESTS=OFF -DTALVEN_BUILD_BENCH=OFF \
  "${launcher[@]}" >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target talven talview talgrab
"$build_dir/talven" --version | grep -qx "talven [0-9.]*" || {
  echo "check-plain-build: the plain Release build's talven does not run" >&2
  exit 1
}
echo "check-plain-build: a plain Release configure builds the programs"
