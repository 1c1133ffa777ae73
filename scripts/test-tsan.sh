#!/usr/bin/env bash
# Builds the tests and talven with ThreadSanitizer (clang, in build-tsan/ or $TALVEN_TSAN_BUILD_DIR)
# and runs what has threads: the tests of the capture queue, the live input (with a device thread of
# its own, lost and reopened) and the child programs' wait, then talven in a window on a private
# display and sound server, capturing through the pulse host and through SDL's, each while the sound
# server is killed and started again, with the speaker's test tone sounding through the restart.
# Any race report fails the step.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${TALVEN_TSAN_BUILD_DIR:-$root/build-tsan}"
clang_cxx="$(command -v clang++ || command -v clang++-14)"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
if [ -f "$build_dir/CMakeCache.txt" ] && ! grep -q "^CMAKE_CXX_COMPILER:[A-Z]*=$clang_cxx\$" "$build_dir/CMakeCache.txt"; then
  rm -rf "$build_dir"
fi
# Lightly optimised, with line tables, as the other sanitizer build: reports name file and line.
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Tsan -DCMAKE_CXX_COMPILER="$clang_cxx" "${launcher[@]}" \
  -DTALVEN_BUILD_BENCH=OFF -DTALVEN_QUICK_TEST_BUILD=ON -DTALVEN_WARNINGS_AS_ERRORS=ON \
  -DCMAKE_CXX_FLAGS_TSAN="-O1 -gline-tables-only" \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target talven_thread_tests talven
export TSAN_OPTIONS="halt_on_error=0 exitcode=66 second_deadlock_stack=1 suppressions=$root/scripts/tsan-suppressions.txt"

(cd "$build_dir/tests" && ./talven_thread_tests --gtest_brief=1)

# shellcheck source=av-env.sh
source "$root/scripts/av-env.sh"
work=$(mktemp -d /tmp/talven-tsan.XXXXXX)
program=""
finish() {
  if [ -n "$program" ]; then kill "$program" 2>/dev/null || true; fi
  # Whatever of the display and sound server is already gone, the rest is stopped.
  if [ -n "$AV_DIR" ]; then av_stop || true; fi
  rm -rf "$work"
}
trap finish EXIT
av_start

# Runs talven for the given frames (a frame is half a second) with the environment given first; three
# seconds in, the test tone starts, then the sound server is killed and started again.
live_run() {
  local name=$1 frames=$2 window status
  shift 2
  (cd "$work" && exec env "$@" "$build_dir/talven" --frames "$frames") >"$work/$name.out" 2>"$work/$name.err" &
  program=$!
  window=$(timeout 30 xdotool search --sync --name '^talven' | head -1)
  sleep 3
  xdotool windowfocus --sync "$window" key alt+equal
  sleep 2
  av_kill_pulse
  sleep 2
  av_start_pulse "pulse-$name.log"
  status=0
  wait "$program" || status=$?
  program=""
  # The input must have been lost and opened again, or the run proved little.
  if [ "$status" -ne 0 ] || grep -q 'ThreadSanitizer' "$work/$name.err" ||
    ! grep -q 'sound input back' "$work/$name.err"; then
    echo "test-tsan: talven with $name capture: exit code $status" >&2
    cat "$work/$name.err" >&2
    return 1
  fi
  echo "test-tsan: talven with $name capture ran clean through a restart of the sound server"
}
live_run pulse 30 SDL_AUDIODRIVER=pulseaudio
# A first driver that is not pulse's makes talven capture through SDL, which then falls to pulse.
live_run sdl 30 SDL_AUDIODRIVER=dsp,pulseaudio
echo "thread sanitizer runs clean"
