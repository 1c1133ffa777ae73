# With a pulse server, capture goes straight to it: the running program records the default source
# as one stream of unsigned 8-bit mono at 8197 Hz under its own name, and plays the tone it hears; a
# source named by the server's own name is taken too. With SDL told to use another driver, the program
# keeps to SDL's capture and no stream of its own shows up.
set -u
TALVEN=$1
TALVIEW=$2
source "$(dirname "$0")/e2e_lib.sh"
e2e_setup pulse_capture
trap e2e_cleanup EXIT

readonly TONE_HZ=1000

# The record streams the server has, one "client/stream sample-spec" line each (the level keeper's
# too). SDL names its streams otherwise ("Audio Stream").
record_streams() {
  pactl list source-outputs | awk -F': ' '
    function flush() { if (spec != "") print client "/" stream " " spec; spec = "" }
    /^Source Output #/ {flush(); client = ""; stream = ""}
    /application.name = / {gsub(/"/, "", $0); sub(/.*application.name = /, ""); client = $0}
    /media.name = / {gsub(/"/, "", $0); sub(/.*media.name = /, ""); stream = $0}
    /Sample Specification:/ {spec = $2}
    END {flush()}'
}

av_start || e2e_fail "no display or sound server"
av_play_tone "$TONE_HZ" 20
e2e_start "$TALVEN" --log-frames "$E2E_ARTIFACTS/frames.log"
e2e_find_window talven
e2e_wait_drawn start.png 10
sleep 2
record_streams >"$E2E_ARTIFACTS/streams.log"
grep -qx 'talven/capture u8 1ch 8197Hz' "$E2E_ARTIFACTS/streams.log" \
  || e2e_fail "no stream of the program's own at u8 1ch 8197Hz: $(cat "$E2E_ARTIFACTS/streams.log")"
[ "$(awk -v hz="$TONE_HZ" '$3 >= hz - 2 && $3 <= hz + 2' "$E2E_ARTIFACTS/frames.log" | wc -l)" -ge 2 ] \
  || e2e_fail "the tone was not seen as the strongest frequency"
e2e_keys alt+x
e2e_wait_exit 5
[ "$E2E_EXIT_CODE" -eq 0 ] || e2e_fail "exit code $E2E_EXIT_CODE after Alt-X, expected 0"

timeout 20 "$TALVEN" --input vsink.monitor --frames 2 >"$E2E_ARTIFACTS/own-name.stdout.log" \
  2>"$E2E_ARTIFACTS/own-name.stderr.log"
exit_code=$?
[ "$exit_code" -eq 0 ] || e2e_fail "the monitor named by the server's own name gave exit code $exit_code"

# An SDL driver chosen by name is kept: SDL's dummy driver captures silence, and the server has no
# stream of the program's while it runs.
e2e_start env SDL_AUDIODRIVER=dummy "$TALVEN" --frames 6
e2e_find_window talven
sleep 1
record_streams >"$E2E_ARTIFACTS/sdl-driver-streams.log"
e2e_wait_exit 10
[ "$E2E_EXIT_CODE" -eq 0 ] || e2e_fail "with SDL_AUDIODRIVER=dummy: exit code $E2E_EXIT_CODE, expected 0"
! grep -q '^talven/capture ' "$E2E_ARTIFACTS/sdl-driver-streams.log" \
  || e2e_fail "with SDL_AUDIODRIVER=dummy the pulse server was used: $(cat "$E2E_ARTIFACTS/sdl-driver-streams.log")"
echo "PASS"
