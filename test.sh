#!/usr/bin/env bash
# Installs what is missing, builds, checks formatting and lint, runs the tests under the sanitizers,
# then runs every test: unit and headless tests, then the end-to-end tests with a real window (Xvfb)
# and a real sound server (PulseAudio).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build_dir="${TALVEN_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
"$root/scripts/check-format.sh"
"$root/scripts/check-tidy.sh" "$build_dir"
"$root/scripts/test-sanitizers.sh"
cd "$build_dir"
ctest --output-on-failure -j"$(nproc)" -LE e2e
ctest --output-on-failure -L e2e
