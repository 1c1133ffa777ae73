#!/usr/bin/env bash
# Builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer (scripts/sanitizer-build.sh)
# and runs them, plus a headless run of each program and a short fuzzing run of each fuzz target
# (scripts/fuzz.sh), so memory and arithmetic faults fail the test run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${TALVEN_SANITIZER_BUILD_DIR:-$root/build-sanitizers}"
export TALVEN_SANITIZER_BUILD_DIR="$build_dir"
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fuzz_targets=(gif_decoder input_script picture_list audio_file dos_names options typed_entries)
"$root/scripts/sanitizer-build.sh" talven_tests talven talview "${fuzz_targets[@]/%/_fuzz}"
# In one process rather than one per test: each instrumented process takes long to start, and the
# lint beside this step wants the processors (measured: 41 s against 50 s, a third of the processor time).
(cd "$build_dir/tests" && ./talven_tests --gtest_brief=1)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build_dir/talven" --headless --input demo --frames 20 --screenshot "$work/talven.png" >/dev/null
printf '0 key Esc\n' >"$work/esc.script"
printf 'A.GIF\r\n' >"$work/tlv.PIC"
(cd "$work" && "$build_dir/talview" --headless --script "$work/esc.script" >/dev/null)
# A short fuzzing run of each target (scripts/fuzz.sh runs one for longer): the picture decoder, whose
# inputs are the largest, for 20 seconds, the others for 5. Each starts from its seeds alone, not from
# a corpus grown by long runs, which would take longer than that to read.
for target in "${fuzz_targets[@]}"; do
  seconds=5
  [ "$target" = gif_decoder ] && seconds=20
  TALVEN_FUZZ_BUILT=1 TALVEN_FUZZ_CORPUS="$work/corpus-$target" "$root/scripts/fuzz.sh" "$target" "$seconds" \
    >"$work/fuzz.log" 2>&1 || { tail -40 "$work/fuzz.log"; exit 1; }
done
echo "sanitizer runs clean"
