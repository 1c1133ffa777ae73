# The sound server goes away under a running window and comes back: the program keeps running and
# drawing, says once that the input was lost, opens it again by itself, and the tone played after the
# restart (at another frequency, so that nothing left over can pass for it) is seen as the strongest
# frequency.
set -u
TALVEN=$1
TALVIEW=$2
source "$(dirname "$0")/e2e_lib.sh"
e2e_setup sound_server_restart
trap e2e_cleanup EXIT

readonly TONE_HZ=1000
readonly SECOND_TONE_HZ=1200
readonly FRAME_LOG=$E2E_ARTIFACTS/frames.log

# Frames logged from the given frame on whose strongest frequency is the given one (within a bin).
tone_frames_after() {
  awk -v first="$1" -v hz="$2" '$2 >= first && $3 >= hz - 2 && $3 <= hz + 2' "$FRAME_LOG" | wc -l
}
last_frame() { tail -1 "$FRAME_LOG" | awk '{print $2}'; }

# Waits up to the given seconds for the given number of frames of a tone from the given frame on.
wait_tone_frames() {
  local first=$1 hz=$2 wanted=$3 seconds=$4 _
  for _ in $(seq $((seconds * 4))); do
    [ "$(tone_frames_after "$first" "$hz")" -ge "$wanted" ] && return 0
    sleep 0.25
  done
  return 1
}

av_start || e2e_fail "no display or sound server"
e2e_start "$TALVEN" --log-frames "$FRAME_LOG"
e2e_find_window talven
e2e_wait_drawn start.png 10

av_play_tone "$TONE_HZ" 5
wait_tone_frames 0 "$TONE_HZ" 3 10 || e2e_fail "the tone was not seen before the restart"
wait "$AV_TONE_PID" 2>/dev/null
AV_TONE_PID=""

# The server dies as a crashed one would, and stays away for a few seconds.
av_kill_pulse
frames_before=$(last_frame)
sleep 4
kill -0 "$E2E_PROGRAM_PID" 2>/dev/null || e2e_fail "the program ended when the sound server went away"
frames_without=$(( $(last_frame) - frames_before ))
[ "$frames_without" -ge 5 ] || e2e_fail "only $frames_without frames in 4 s without a sound server"
grep -q 'sound input lost' "$E2E_ARTIFACTS/talven.stderr.log" \
  || e2e_fail "no line said that the sound input was lost"
e2e_screenshot without-server.png >/dev/null

av_start_pulse pulse2.log || e2e_fail "PulseAudio did not start again"
restarted_at=$(last_frame)
av_play_tone "$SECOND_TONE_HZ" 10
wait_tone_frames "$restarted_at" "$SECOND_TONE_HZ" 3 15 || e2e_fail "the tone was not seen again after the restart"
grep -q 'sound input back' "$E2E_ARTIFACTS/talven.stderr.log" \
  || e2e_fail "no line said that the sound input was back"
e2e_screenshot after-restart.png >/dev/null
lost_lines=$(grep -c 'sound input lost' "$E2E_ARTIFACTS/talven.stderr.log")
[ "$lost_lines" -eq 1 ] || e2e_fail "$lost_lines lines about the lost input, expected one"

e2e_keys alt+x
e2e_wait_exit 5
[ "$E2E_EXIT_CODE" -eq 0 ] || e2e_fail "exit code $E2E_EXIT_CODE after Alt-X, expected 0"
echo "PASS: $frames_without frames without a server;" \
  "$(tone_frames_after "$restarted_at" "$SECOND_TONE_HZ") frames of the second tone after the restart"
