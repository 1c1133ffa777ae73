# The station on a live input without a display: a sound server missing at the start is waited for
# with one line and taken up when it comes; a server that dies is one line and is taken up again when
# it is back; SIGTERM ends it within two seconds keeping the period in the state file, which the next
# start takes up; a second station on the same directory is refused; neither SDL nor libpulse nor an X
# library is ever loaded (the station speaks to the sound server itself).
set -u
TALVEN=$1
TALGRAB=$(dirname "$TALVEN")/talgrab
source "$(dirname "$0")/e2e_lib.sh"
e2e_setup talgrab_live
trap e2e_cleanup EXIT

# A sound server's surroundings, the server not started yet.
AV_DIR=$(mktemp -d /tmp/av.XXXXXX)
export XDG_RUNTIME_DIR=$AV_DIR/xdg HOME=$AV_DIR/home
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$HOME" "$E2E_WORK/station"
unset DISPLAY WAYLAND_DISPLAY
log=$E2E_ARTIFACTS/talgrab.stderr.log

# Waits up to the given seconds for a line of the log to match.
wait_line() {
  local pattern=$1 seconds=$2 _
  for _ in $(seq $((seconds * 20))); do
    grep -q "$pattern" "$log" && return 0
    sleep 0.05
  done
  return 1
}

e2e_start "$TALGRAB" --no-options-file --dir "$E2E_WORK/station" --period 1 --title "TEST"
wait_line "^talgrab: waiting for the default capture device" 5 || e2e_fail "no line about the missing input"
av_start_pulse pulse.log || e2e_fail "no sound server"
av_play_tone 1150 30
wait_line "^talgrab: the default capture device is back" 6 || e2e_fail "the input was not taken up"
grep -q "libSDL" "/proc/$E2E_PROGRAM_PID/maps" && e2e_fail "SDL is loaded"
grep -E -q "libpulse|libX11|libxcb" "/proc/$E2E_PROGRAM_PID/maps" && e2e_fail "libpulse or an X library is loaded"

# A second station on the same directory.
"$TALGRAB" --no-options-file --dir "$E2E_WORK/station" --input tone:1000 >/dev/null 2>"$E2E_ARTIFACTS/second.log"
[ $? -eq 2 ] || e2e_fail "a second station on the directory was not refused with exit code 2"
grep -q "^talgrab: .* is in use by another grabber" "$E2E_ARTIFACTS/second.log" || e2e_fail "the refusal's line"

av_kill_pulse
wait_line "^talgrab: the default capture device was lost" 4 || e2e_fail "no line about the lost input"
av_start_pulse pulse2.log || e2e_fail "the sound server did not start again"
av_play_tone 1150 30
sleep 1
[ "$(grep -c "is back" "$log")" -eq 2 ] || wait_line "^talgrab: the default capture device is back" 6
[ "$(grep -c "is back" "$log")" -eq 2 ] || e2e_fail "the input was not taken up again"
sleep 3

started=$(date +%s%N)
kill -TERM "$E2E_PROGRAM_PID"
e2e_wait_exit 3
stopped_ms=$((($(date +%s%N) - started) / 1000000))
echo "stopped in $stopped_ms ms" >"$E2E_ARTIFACTS/stop.log"
[ "$E2E_EXIT_CODE" -eq 0 ] || e2e_fail "SIGTERM ended it with exit code $E2E_EXIT_CODE"
[ "$stopped_ms" -lt 2000 ] || e2e_fail "SIGTERM took $stopped_ms ms"
grep -q "^talgrab: stopped by SIGTERM" "$log" || e2e_fail "no line for the stop"
grep -v "^talgrab: " "$log" && e2e_fail "a line without the program's name"
# The period is kept, unless it ended just now (then it was written as a picture).
if [ ! -s "$E2E_WORK/station/.talgrab-state" ]; then
  ls "$E2E_WORK/station"/*Z.png >/dev/null 2>&1 || e2e_fail "neither the state nor a picture was kept"
fi
exit 0
