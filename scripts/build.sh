#!/usr/bin/env bash
# Configures and builds into build/ (or $TALVEN_BUILD_DIR): optimised as RelWithDebInfo is (-O2), but
# without debug information, which costs a fifth of the build's time; configure a build of your own
# with -DCMAKE_BUILD_TYPE=RelWithDebInfo to step through the code. The test files themselves are
# compiled unoptimised, with GoogleTest's header precompiled (tests/CMakeLists.txt), which takes
# two fifths off the build and nothing measurable off the tests' run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${TALVEN_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DTALVEN_QUICK_TEST_BUILD=ON >/dev/null
cmake --build "$build_dir" -j"$(nproc)"
