# Keys reach the program as their labels say on other keyboard layouts: the '+' key raises the gain
# with or without Shift (US '=' key unshifted, German '+' key unshifted and shifted), and Alt-X on a
# Cyrillic layout is the key in the X position.
set -u
TALVEN=$1
TALVIEW=$2
source "$(dirname "$0")/e2e_lib.sh"
e2e_setup keyboard_layouts
trap e2e_cleanup EXIT

readonly FRAME_WAIT_S=1.2  # keys are handled once per frame, about every half second

av_start || e2e_fail "no display or sound server"
command -v setxkbmap >/dev/null || e2e_fail "setxkbmap is missing"

e2e_start "$TALVEN" --input tone:1000 --state-dump "$E2E_ARTIFACTS/state.txt"
e2e_find_window talven
e2e_wait_drawn start.png 10

setxkbmap us || e2e_fail "cannot set the US layout"
e2e_keys equal
sleep "$FRAME_WAIT_S"
setxkbmap de || e2e_fail "cannot set the German layout"
e2e_keys plus
sleep "$FRAME_WAIT_S"
e2e_keys asterisk  # Shift with the '+' key
sleep "$FRAME_WAIT_S"
setxkbmap ru || e2e_fail "cannot set the Russian layout"
e2e_keys alt+Cyrillic_che
e2e_wait_exit 5
[ "$E2E_EXIT_CODE" -eq 0 ] || e2e_fail "exit code $E2E_EXIT_CODE after Alt-X on the Russian layout"
# Three raises of 15 from the start value 150.
grep -qx 'Gain=195' "$E2E_ARTIFACTS/state.txt" || e2e_fail "state after the keys: $(cat "$E2E_ARTIFACTS/state.txt")"
echo "PASS"
