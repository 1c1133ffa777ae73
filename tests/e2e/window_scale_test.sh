# A --scale larger than the screen (1024x768 here) gives a warning and the largest scale that fits:
# the whole window, title bar side included, is on the screen.
set -u
TALVEN=$1
TALVIEW=$2
source "$(dirname "$0")/e2e_lib.sh"
e2e_setup window_scale
trap e2e_cleanup EXIT

av_start || e2e_fail "no display or sound server"
e2e_start "$TALVEN" --scale 9 --input tone:1000
e2e_find_window talven
e2e_wait_drawn start.png 10
eval "$(xdotool getwindowgeometry --shell "$E2E_WINDOW")"
echo "window at $X,$Y, $WIDTH x $HEIGHT"
[ "$WIDTH" -le 1024 ] && [ "$HEIGHT" -le 768 ] || e2e_fail "the window is $WIDTH x $HEIGHT, larger than the screen"
[ "$X" -ge 0 ] && [ "$Y" -ge 0 ] || e2e_fail "the window's top left is off the screen at $X,$Y"
grep -q -- '--scale 9 does not fit the 1024x768 desktop; using --scale 1' "$E2E_ARTIFACTS/talven.stderr.log" \
  || e2e_fail "no warning that the scale was reduced"
e2e_keys alt+x
e2e_wait_exit 5
[ "$E2E_EXIT_CODE" -eq 0 ] || e2e_fail "exit code $E2E_EXIT_CODE after Alt-X, expected 0"
echo "PASS"
