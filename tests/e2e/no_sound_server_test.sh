# Without a reachable sound server there is no usable input: the card counts as missing, the program
# says so in one line and ends with exit code 0, before it opens any window.
set -u
TALVEN=$1
TALVIEW=$2
source "$(dirname "$0")/e2e_lib.sh"
e2e_setup no_sound_server
trap e2e_cleanup EXIT

(cd "$E2E_WORK" && exec env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=pulseaudio \
  PULSE_SERVER="unix:$E2E_WORK/no-such-server" XDG_RUNTIME_DIR="$E2E_WORK" \
  timeout 30 "$TALVEN") >"$E2E_ARTIFACTS/talven.stdout.log" 2>"$E2E_ARTIFACTS/talven.stderr.log"
exit_code=$?
[ "$exit_code" -eq 0 ] || e2e_fail "exit code $exit_code, expected 0"
[ "$(cat "$E2E_ARTIFACTS/talven.stdout.log")" = "Sound Blaster not found!" ] \
  || e2e_fail "standard output: $(cat "$E2E_ARTIFACTS/talven.stdout.log")"
echo "PASS"
