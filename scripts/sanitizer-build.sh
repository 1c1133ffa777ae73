#!/usr/bin/env bash
# Configures the sanitizers preset (CMakePresets.json) into build-sanitizers/ (or
# $TALVEN_SANITIZER_BUILD_DIR): clang, AddressSanitizer, UndefinedBehaviorSanitizer and libFuzzer's
# coverage in every target, and builds the targets given. One build serves the tests under the
# sanitizers and the decoder's fuzzer. The library is optimised lightly, with line tables only: the
# reports still name file and line. Unoptimised, the capture queue's race test runs for minutes beside
# lint. The test files, compiled once and run once, are not optimised, and share one precompiled
# GoogleTest header.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${TALVEN_SANITIZER_BUILD_DIR:-$root/build-sanitizers}"
clang_cxx="$(command -v clang++ || command -v clang++-14)"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# A directory configured before with another compiler is started afresh.
if [ -f "$build_dir/CMakeCache.txt" ] && ! grep -q "^CMAKE_CXX_COMPILER:[A-Z]*=$clang_cxx\$" "$build_dir/CMakeCache.txt"; then
  rm -rf "$build_dir"
fi
cmake -S "$root" -B "$build_dir" --preset sanitizers -DCMAKE_CXX_COMPILER="$clang_cxx" "${launcher[@]}" >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target "$@"
