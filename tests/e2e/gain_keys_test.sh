# Typed keys reach the program as the BIOS would report them: "+" (Shift with "=" on the main
# keyboard, or keypad plus) raises the gain shown in the top area, "-" lowers it again.
set -u
TALVEN=$1
TALVIEW=$2
source "$(dirname "$0")/e2e_lib.sh"
e2e_setup gain_keys
trap e2e_cleanup EXIT

# The gain figure ("[+/-] to change color level  150") in a 640x480 window.
readonly GAIN_REGION=110x24+360+38
readonly FRAME_WAIT_S=1.5  # keys are handled once per frame, about every half second

av_start || e2e_fail "no display or sound server"
e2e_start "$TALVEN" --input tone:1000
e2e_find_window talven
e2e_wait_drawn start.png 10
sleep "$FRAME_WAIT_S"
e2e_screenshot start.png >/dev/null

e2e_keys plus
sleep "$FRAME_WAIT_S"
e2e_screenshot raised.png >/dev/null
[ "$(e2e_region_difference start.png raised.png "$GAIN_REGION")" -gt 0 ] \
  || e2e_fail "the gain figure did not change after '+'"

e2e_keys minus
sleep "$FRAME_WAIT_S"
e2e_screenshot lowered.png >/dev/null
[ "$(e2e_region_difference start.png lowered.png "$GAIN_REGION")" -eq 0 ] \
  || e2e_fail "'-' did not bring the gain figure back"

e2e_keys KP_Add
sleep "$FRAME_WAIT_S"
e2e_screenshot keypad.png >/dev/null
[ "$(e2e_region_difference raised.png keypad.png "$GAIN_REGION")" -eq 0 ] \
  || e2e_fail "keypad plus did not raise the gain as '+' did"

e2e_keys alt+x
e2e_wait_exit 5
[ "$E2E_EXIT_CODE" -eq 0 ] || e2e_fail "exit code $E2E_EXIT_CODE after Alt-X, expected 0"
echo "PASS"
