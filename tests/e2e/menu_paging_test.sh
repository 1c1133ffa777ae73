# The utilities menu and the waterfall paging in a real window: F1 shows the menu exactly as the
# headless program draws it; while the menu holds the frame cycle the window survives a resize and
# Alt-equals plays the 900 Hz test tone at once; Esc brings the top area back; F5 leads to a page
# change within ten frames; ending the program while the menu is shown works as Alt-X does.
set -u
TALVEN=$1
TALVIEW=$2
source "$(dirname "$0")/e2e_lib.sh"
e2e_setup menu_paging
trap e2e_cleanup EXIT

readonly FRAME_WAIT_S=1.5  # keys are handled once per frame, about every half second

# How many pixels of column X, screen rows Y1..Y2, are not black, in a window screenshot brought back
# to the program's 640x350 screen.
lit_pixels() {
  local shot=$E2E_ARTIFACTS/$1 x=$2 y1=$3 y2=$4
  /usr/bin/convert "$shot" -sample 640x350\! -crop "1x$((y2 - y1 + 1))+$x+$y1" +repage txt:- |
    grep -v '^#' | grep -vc 'black\|#000000'
}

av_start || e2e_fail "no display or sound server"

# The menu as the headless program draws it, for comparison.
printf '2 key F1\n3 shot %s\n4 key Esc\n' "$E2E_ARTIFACTS/reference-menu.png" >"$E2E_WORK/menu.script"
"$TALVEN" --headless --input tone:1000 --frames 6 --script "$E2E_WORK/menu.script" >/dev/null 2>&1 ||
  e2e_fail "the headless program did not run the menu script"
[ -s "$E2E_ARTIFACTS/reference-menu.png" ] || e2e_fail "the script's shot wrote no file"

e2e_start "$TALVEN" --input tone:1000
e2e_find_window talven
e2e_wait_drawn start.png 10
sleep "$FRAME_WAIT_S"
e2e_screenshot start.png >/dev/null

e2e_keys F1
sleep "$FRAME_WAIT_S"
e2e_screenshot menu.png >/dev/null
/usr/bin/convert "$E2E_ARTIFACTS/menu.png" -sample 640x350\! -crop 640x60+0+0 +repage "$E2E_WORK/shown-top.png"
/usr/bin/convert "$E2E_ARTIFACTS/reference-menu.png" -crop 640x60+0+0 +repage "$E2E_WORK/expected-top.png"
difference=$(/usr/bin/compare -metric AE "$E2E_WORK/shown-top.png" "$E2E_WORK/expected-top.png" null: 2>&1)
[ "${difference%% *}" -eq 0 ] || e2e_fail "the menu differs from the headless one in $difference pixels"

# The frame cycle is held, the window is not: it is drawn again at its new size.
xdotool windowsize "$E2E_WINDOW" 800 600
sleep 1
e2e_screenshot resized.png >/dev/null
read -r width height <<<"$(e2e_window_size)"
[ "$width" -eq 800 ] && [ "$height" -eq 600 ] || e2e_fail "window ${width}x${height} after resizing to 800x600"
/usr/bin/convert "$E2E_ARTIFACTS/resized.png" -crop 640x480+80+60 +repage "$E2E_WORK/resized-picture.png"
difference=$(/usr/bin/compare -metric AE "$E2E_WORK/resized-picture.png" "$E2E_ARTIFACTS/menu.png" null: 2>&1)
[ "${difference%% *}" -eq 0 ] || e2e_fail "the resized window does not show the menu ($difference pixels differ)"
xdotool windowsize "$E2E_WINDOW" 640 480
sleep 1

# Keys in the menu are handled at once, without a frame.
e2e_keys alt+equal
sleep 0.3
read -r peak frequency_hz <<<"$(e2e_record_output 500 tone.raw)"
echo "tone in the menu: peak $peak, ${frequency_hz} Hz"
[ "$peak" -gt 1000 ] || e2e_fail "no tone after Alt-equals in the menu (peak $peak)"
[ "$frequency_hz" -ge 880 ] && [ "$frequency_hz" -le 920 ] || e2e_fail "the tone is ${frequency_hz} Hz, expected 900"
e2e_keys alt+equal
sleep 0.3
read -r peak frequency_hz <<<"$(e2e_record_output 300 silence.raw)"
[ "$peak" -lt 100 ] || e2e_fail "the tone goes on after the second Alt-equals (peak $peak)"

e2e_keys Escape
sleep "$FRAME_WAIT_S"
e2e_screenshot closed.png >/dev/null
[ "$(e2e_region_difference start.png closed.png 330x44+140+0)" -eq 0 ] ||
  e2e_fail "the top area is not back after Esc"

# F5: rows 280..289 are drawn in the next ten frames and the pages change; only a page change puts
# rows on the screen rows 330..339 (rows 270..279, which F5 skipped).
[ "$(lit_pixels closed.png 369 330 339)" -eq 0 ] || e2e_fail "rows 270..279 are not empty before F5"
e2e_keys F5
sleep 7
e2e_screenshot paged.png >/dev/null
[ "$(lit_pixels paged.png 369 330 339)" -eq 10 ] || e2e_fail "no page change within ten frames of F5"
[ "$(lit_pixels paged.png 369 70 320)" -eq 0 ] || e2e_fail "the changed page holds rows that were never drawn"

# Ending the program while the menu is shown (SIGTERM, as closing the window) works as Alt-X does.
e2e_keys F1
sleep "$FRAME_WAIT_S"
kill -TERM "$E2E_PROGRAM_PID"
e2e_wait_exit 5
[ "$E2E_EXIT_CODE" -eq 0 ] || e2e_fail "exit code $E2E_EXIT_CODE after closing in the menu, expected 0"
echo "PASS"
