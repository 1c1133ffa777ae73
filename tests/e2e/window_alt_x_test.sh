# The real program under a real display and sound server: its window appears at a sensible size,
# draws the 1000 Hz tone heard on the default capture device as "Max Freq= 1000", and Alt-X ends it
# with exit code 0.
set -u
TALVEN=$1
TALVIEW=$2
source "$(dirname "$0")/e2e_lib.sh"
e2e_setup window_alt_x
trap e2e_cleanup EXIT

av_start || e2e_fail "no display or sound server"
av_play_tone 1000 60  # the default capture device hears the sink

e2e_start "$TALVEN" --state-dump "$E2E_ARTIFACTS/state.txt"
e2e_find_window talven

read -r width height <<<"$(e2e_window_size)"
echo "window ${width}x${height}"
[ "$width" -ge 640 ] && [ "$height" -ge 480 ] || e2e_fail "window ${width}x${height} is smaller than 640x480"
[ $((width * 3)) -eq $((height * 4)) ] || e2e_fail "window ${width}x${height} is not 4:3"
[ "$(xdotool getwindowname "$E2E_WINDOW")" = talven ] || e2e_fail "window title is not exactly 'talven'"

e2e_wait_drawn running.png 10
sleep 2  # a few waterfall rows for the screenshot
e2e_screenshot running.png >/dev/null

e2e_keys alt+x
e2e_wait_exit 5
[ "$E2E_EXIT_CODE" -eq 0 ] || e2e_fail "exit code $E2E_EXIT_CODE after Alt-X, expected 0"
grep -qx 'MaxFreqText=1000' "$E2E_ARTIFACTS/state.txt" || e2e_fail "state after the tone: $(cat "$E2E_ARTIFACTS/state.txt")"

# What the screen showed: the status box next to "Max Freq=" holds the glyphs of "1000" in yellow,
# the same pixels the program draws for that text.
"$TALVEN" --headless --input tone:1000 --frames 4 --screenshot "$E2E_ARTIFACTS/reference.png" >/dev/null 2>&1 ||
  e2e_fail "no reference screenshot"
/usr/bin/convert "$E2E_ARTIFACTS/running.png" -sample 640x350\! -crop 70x9+570+0 +repage "$E2E_ARTIFACTS/shown.png"
/usr/bin/convert "$E2E_ARTIFACTS/reference.png" -crop 70x9+570+0 +repage "$E2E_ARTIFACTS/expected.png"
difference=$(/usr/bin/compare -metric AE "$E2E_ARTIFACTS/shown.png" "$E2E_ARTIFACTS/expected.png" null: 2>&1)
[ "${difference%% *}" -eq 0 ] || e2e_fail "the Max Freq box differs from \"1000\" in $difference pixels"
echo "PASS"
