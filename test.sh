#!/usr/bin/env bash
# Installs what is missing, builds, checks formatting and lint, runs the tests under the sanitizers,
# checks that a plain Release configure without the presets builds the programs, then runs every test: unit and headless tests, then the end-to-end tests with a real window (Xvfb)
# and a real sound server (PulseAudio), and checks the install tree and the Debian package. Each step's
# wall time is printed as it ends. ./test.sh --quick installs, builds and runs the unit and headless tests
# only.
set -euo pipefail
usage() {
  echo "usage: $0 [--quick]" >&2
  exit 2
}
quick=false
case "$#:${1:-}" in
  0:) ;;
  1:--quick) quick=true ;;
  *) usage ;;
esac
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build_dir="${TALVEN_BUILD_DIR:-$root/build}"
started=$SECONDS
step() {
  local name=$1 began=$SECONDS
  shift
  "$@"
  echo "test.sh: $name took $((SECONDS - began)) s (total $((SECONDS - started)) s)"
}
if $quick; then
  step "installing dependencies" "$root/scripts/install-deps.sh" --unit-tests
  step "building" "$root/scripts/build.sh" --tests
  (cd "$build_dir" && step "unit and headless tests" ctest --output-on-failure -j"$(nproc)" -LE e2e)
  echo "test.sh: quick run passed in $((SECONDS - started)) s"
  exit 0
fi
step "installing dependencies" "$root/scripts/install-deps.sh"
step "building" "$root/scripts/build.sh"
step "checking the format" "$root/scripts/check-format.sh"
step "checking the installation" "$root/scripts/check-install.sh" "$build_dir"

# Lint and the sanitizer runs need the processors; the tests below mostly wait on real time (the
# end-to-end tests play sound and watch a window). So the two run beside the tests and beside each other
# (each has stretches on one processor), at the lowest priority, which leaves the tests' timing as it
# would be on an idle machine.
logs=$(mktemp -d /tmp/talven-test-logs.XXXXXX)
(step "linting" nice -n 19 "$root/scripts/check-tidy.sh" "$build_dir") >"$logs/lint.log" 2>&1 &
lint=$!
(step "sanitizer runs" nice -n 19 "$root/scripts/test-sanitizers.sh") >"$logs/sanitizers.log" 2>&1 &
sanitizers=$!
(step "thread sanitizer runs" nice -n 19 "$root/scripts/test-tsan.sh") >"$logs/tsan.log" 2>&1 &
tsan=$!
(step "a plain Release build" nice -n 19 "$root/scripts/check-plain-build.sh") >"$logs/plain.log" 2>&1 &
plain=$!
# When a test fails, the script ends at once and takes the background work down with it.
stop_tree() {
  local pid=$1 child
  for child in $(cat /proc/"$pid"/task/*/children 2>/dev/null); do stop_tree "$child"; done
  kill "$pid" 2>/dev/null || true
}
trap 'stop_tree "$lint"; stop_tree "$sanitizers"; stop_tree "$tsan"; stop_tree "$plain"; rm -rf "$logs"' EXIT

(
  cd "$build_dir"
  step "unit and headless tests" ctest --output-on-failure -j"$(nproc)" -LE e2e
  step "end-to-end tests" ctest --output-on-failure -L e2e
)
# A background step's whole log when it failed; its summary when it passed.
failed=()
for job in lint sanitizers tsan plain; do
  pid=${!job}
  if wait "$pid"; then
    grep -E "^test\.sh: |tests passed|runs clean|^check-plain-build: " "$logs/$job.log" || true
  else
    cat "$logs/$job.log"
    failed+=("$job")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "test.sh: failed: ${failed[*]}" >&2
  exit 1
fi
echo "test.sh: all passed in $((SECONDS - started)) s"
