#!/usr/bin/env bash
# Configures the release preset (CMakePresets.json) into build/ (or $TALVEN_BUILD_DIR) and builds it:
# -O2 without debug information, which costs a fifth of the build's time; configure a build of your
# own with -DCMAKE_BUILD_TYPE=RelWithDebInfo to step through the code.
#   scripts/build.sh             everything: the programs, the tests and the benchmarks
#   scripts/build.sh --tests     the programs and the tests
#   scripts/build.sh --programs  talven, talview and talgrab with what installing them needs (their manual
#                                pages); a directory configured for the first time leaves the tests and
#                                benchmarks out, and so needs none of their packages
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${TALVEN_BUILD_DIR:-$root/build}"
configure=(cmake -S "$root" -B "$build_dir" --preset release)
targets=()
case "${1:-}" in
  "") configure+=(-DTALVEN_BUILD_TESTS=ON -DTALVEN_BUILD_BENCH=ON) ;;
  --tests)
    configure+=(-DTALVEN_BUILD_TESTS=ON)
    # A directory configured for the first time leaves the benchmarks out, and so needs none of their
    # packages (./test.sh --quick installs only what the tests need).
    [ -f "$build_dir/CMakeCache.txt" ] || configure+=(-DTALVEN_BUILD_BENCH=OFF)
    targets=(--target talven talview talgrab talven_tests talgrab_tests)
    ;;
  --programs)
    [ -f "$build_dir/CMakeCache.txt" ] || configure+=(-DTALVEN_BUILD_TESTS=OFF -DTALVEN_BUILD_BENCH=OFF)
    targets=(--target talven talview talgrab man_pages package_changelog)
    ;;
  *)
    echo "usage: $0 [--tests|--programs]" >&2
    exit 2
    ;;
esac
"${configure[@]}" >/dev/null
cmake --build "$build_dir" -j"$(nproc)" "${targets[@]}"
