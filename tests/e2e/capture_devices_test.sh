# The capture devices as the sound server offers them: --list-inputs shows the default (a monitor
# source here) and every device --input can name; a name the server does not offer is a bad option
# naming those it does; a monitor can be named; without a server there are none.
set -u
TALVEN=$1
TALVIEW=$2
source "$(dirname "$0")/e2e_lib.sh"
e2e_setup capture_devices
trap e2e_cleanup EXIT

av_start || e2e_fail "no display or sound server"
cd "$E2E_WORK" || e2e_fail "no working directory"

"$TALVEN" --list-inputs >"$E2E_ARTIFACTS/list.stdout.log" 2>&1 || e2e_fail "--list-inputs failed"
grep -qx 'default (Monitor of Null Output)' "$E2E_ARTIFACTS/list.stdout.log" \
  || e2e_fail "the default input is not listed with what it is"
grep -qx 'Monitor of Null Output' "$E2E_ARTIFACTS/list.stdout.log" || e2e_fail "the monitor is not listed by name"

"$TALVEN" --input "No Such Mic" >"$E2E_ARTIFACTS/bad.stdout.log" 2>"$E2E_ARTIFACTS/bad.stderr.log"
exit_code=$?
[ "$exit_code" -eq 2 ] || e2e_fail "a device that does not exist gave exit code $exit_code, expected 2"
grep -q "no capture device named 'No Such Mic'; the capture devices are 'Monitor of Null Output'" \
  "$E2E_ARTIFACTS/bad.stderr.log" || e2e_fail "the refusal does not name the devices"
[ ! -s "$E2E_ARTIFACTS/bad.stdout.log" ] || e2e_fail "the program started although the device does not exist"

timeout 20 "$TALVEN" --input "Monitor of Null Output" --frames 2 >"$E2E_ARTIFACTS/monitor.stdout.log" \
  2>"$E2E_ARTIFACTS/monitor.stderr.log"
exit_code=$?
[ "$exit_code" -eq 0 ] || e2e_fail "the monitor named with --input gave exit code $exit_code"

env PULSE_SERVER="unix:$E2E_WORK/no-such-server" "$TALVEN" --list-inputs >"$E2E_ARTIFACTS/none.stdout.log" 2>&1
exit_code=$?
[ "$exit_code" -eq 1 ] || e2e_fail "--list-inputs without any device gave exit code $exit_code, expected 1"
grep -q '^no capture devices found' "$E2E_ARTIFACTS/none.stdout.log" \
  || e2e_fail "without a sound server: $(cat "$E2E_ARTIFACTS/none.stdout.log")"
echo "PASS"
