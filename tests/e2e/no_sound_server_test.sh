# Without a reachable sound server there is no usable input: the card counts as missing, the program
# says so in one line and ends with exit code 0, before it opens any window. With SDL left to choose its
# audio driver it falls back to ALSA, whose library would print its own errors first: only our line
# comes (ALSA is given a configuration without any device, so a machine's sound card changes nothing).
set -u
TALVEN=$1
TALVIEW=$2
source "$(dirname "$0")/e2e_lib.sh"
e2e_setup no_sound_server
trap e2e_cleanup EXIT

: >"$E2E_WORK/no-devices.conf"
for driver in pulseaudio default; do
  driver_setting=(SDL_AUDIODRIVER=pulseaudio)
  [ "$driver" = default ] && driver_setting=(-u SDL_AUDIODRIVER ALSA_CONFIG_PATH="$E2E_WORK/no-devices.conf")
  (cd "$E2E_WORK" && exec env -u DISPLAY -u WAYLAND_DISPLAY "${driver_setting[@]}" SDL_VIDEODRIVER=x11 \
    PULSE_SERVER="unix:$E2E_WORK/no-such-server" XDG_RUNTIME_DIR="$E2E_WORK" \
    timeout 30 "$TALVEN") >"$E2E_ARTIFACTS/$driver.stdout.log" 2>"$E2E_ARTIFACTS/$driver.stderr.log"
  exit_code=$?
  [ "$exit_code" -eq 0 ] || e2e_fail "$driver: exit code $exit_code, expected 0"
  [ "$(cat "$E2E_ARTIFACTS/$driver.stdout.log")" = "Sound Blaster not found!" ] \
    || e2e_fail "$driver: standard output: $(cat "$E2E_ARTIFACTS/$driver.stdout.log")"
  head -1 "$E2E_ARTIFACTS/$driver.stderr.log" | grep -q '^talven: no sound card: ' \
    || e2e_fail "$driver: standard error does not begin with our line: $(cat "$E2E_ARTIFACTS/$driver.stderr.log")"
  ! grep -v '^talven: ' "$E2E_ARTIFACTS/$driver.stderr.log" \
    || e2e_fail "$driver: lines of the sound library on standard error"
done
echo "PASS"
