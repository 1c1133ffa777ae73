# F1 then F3 switches the window's picture to 640x480 and a second F1 F3 back to 640x350; the window
# keeps its 4:3 size. On a display without 640x480 (--ega) the switch says so and stays in 640x350.
set -u
TALVEN=$1
TALVIEW=$2
source "$(dirname "$0")/e2e_lib.sh"
e2e_setup display_mode_switch
trap e2e_cleanup EXIT

readonly SWITCH_WAIT_S=2  # keys are handled once per frame, about every half second

# Whether the window pixel at (x, y) is the yellow of the axis ticks (0xFFFF55).
is_yellow() {
  local file=$E2E_ARTIFACTS/$1 x=$2 y=$3 pixel
  pixel=$(/usr/bin/convert "$file" -format "%[hex:u.p{$x,$y}]" info: 2>/dev/null)
  [ "${pixel:0:6}" = "FFFF55" ]
}

# The axis tick at 1300 Hz (column 516) spans screen rows 55..59. In 640x480 the window (640x480 at
# scale 1 on this desktop) shows it at those rows; in 640x350 the picture is stretched to 4:3, the tick
# lands at window rows 75..82 and row 57 is empty. (The ticks at the left end can be covered by a minute
# label written in the first rows after the switch.)
expect_mode() {
  local file=$1 mode=$2
  if [ "$mode" = 480 ]; then
    is_yellow "$file" 516 57 || e2e_fail "$file: no axis tick at row 57, not the 640x480 picture"
    is_yellow "$file" 516 79 && e2e_fail "$file: an axis tick at row 79, not the 640x480 picture"
  else
    is_yellow "$file" 516 79 || e2e_fail "$file: no axis tick at row 79, not the 640x350 picture"
    is_yellow "$file" 516 57 && e2e_fail "$file: an axis tick at row 57, not the 640x350 picture"
  fi
  return 0
}

av_start || e2e_fail "no display or sound server"
e2e_start "$TALVEN" --input tone:1000 --scale 1
e2e_find_window talven
e2e_wait_drawn start.png 10
sleep "$SWITCH_WAIT_S"
e2e_screenshot start.png >/dev/null
start_size=$(e2e_window_size)
[ "$start_size" = "640 480" ] || e2e_fail "window is $start_size, expected 640 480"
expect_mode start.png 350

e2e_keys F1 F3
sleep "$SWITCH_WAIT_S"
e2e_screenshot hires.png >/dev/null
expect_mode hires.png 480
[ "$(e2e_window_size)" = "$start_size" ] || e2e_fail "the window changed size in 640x480"
# The waterfall runs on below row 350 of the old mode: rows are drawn into the new, taller screen.
sleep 3
e2e_screenshot hires_later.png >/dev/null
[ "$(e2e_region_difference hires.png hires_later.png 640x100+0+60)" -gt 0 ] \
  || e2e_fail "the waterfall did not move after the switch"

e2e_keys F1 F3
sleep "$SWITCH_WAIT_S"
e2e_screenshot back.png >/dev/null
expect_mode back.png 350
[ "$(e2e_window_size)" = "$start_size" ] || e2e_fail "the window changed size back in 640x350"

e2e_keys alt+x
e2e_wait_exit 5
[ "$E2E_EXIT_CODE" -eq 0 ] || e2e_fail "exit code $E2E_EXIT_CODE after Alt-X, expected 0"

# Without 640x480: the message in yellow and grey, then 640x350 again about 20 seconds later.
e2e_start "$TALVEN" --input tone:1000 --scale 1 --ega
e2e_find_window talven
e2e_wait_drawn ega_start.png 10
sleep "$SWITCH_WAIT_S"
e2e_keys F1 F3
sleep "$SWITCH_WAIT_S"
e2e_screenshot ega_message.png >/dev/null
# Yellow text in the rows of the first line (screen rows 174.. stretched to window rows 238..),
# nothing yellow at the top where the top area was.
yellow_rows=$(/usr/bin/convert "$E2E_ARTIFACTS/ega_message.png" -fill black +opaque "#FFFF55" -trim \
  -format "%w %h %X %Y" info: 2>/dev/null)
read -r width height left top <<<"$yellow_rows"
[ "${top#+}" -ge 230 ] && [ "${top#+}" -le 245 ] || e2e_fail "no yellow message line near row 238 ($yellow_rows)"
[ "${left#+}" -ge 200 ] || e2e_fail "the message starts left of x 200 ($yellow_rows)"
[ $(( ${left#+} + width )) -lt 639 ] || e2e_fail "the message runs to the screen's edge ($yellow_rows)"
[ "$height" -ge 12 ] || e2e_fail "the message is too small to read ($yellow_rows)"
sleep 21
e2e_screenshot ega_after.png >/dev/null
expect_mode ega_after.png 350
e2e_keys alt+x
e2e_wait_exit 5
[ "$E2E_EXIT_CODE" -eq 0 ] || e2e_fail "exit code $E2E_EXIT_CODE after Alt-X with --ega, expected 0"
echo "PASS"
