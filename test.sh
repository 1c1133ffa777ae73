#!/usr/bin/env bash
# Installs what is missing, builds, checks formatting and lint, runs the tests under the sanitizers,
# then runs every test: unit and headless tests, then the end-to-end tests with a real window (Xvfb)
# and a real sound server (PulseAudio). Each step's wall time is printed as it ends.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build_dir="${TALVEN_BUILD_DIR:-$root/build}"
started=$SECONDS
step() {
  local name=$1 began=$SECONDS
  shift
  "$@"
  echo "test.sh: $name took $((SECONDS - began)) s (total $((SECONDS - started)) s)"
}
step "installing dependencies" "$root/scripts/install-deps.sh"
step "building" "$root/scripts/build.sh"
step "checking the format" "$root/scripts/check-format.sh"
step "linting" "$root/scripts/check-tidy.sh" "$build_dir"
step "sanitizer runs" "$root/scripts/test-sanitizers.sh"
cd "$build_dir"
step "unit and headless tests" ctest --output-on-failure -j"$(nproc)" -LE e2e
step "end-to-end tests" ctest --output-on-failure -L e2e
