# The pointer in a real window at scale 2: a left click on the column of a live 1000 Hz tone shows
# "Freq:" with that column's frequency, exactly as the headless program draws it for the same column;
# the window's own arrow is the only pointer (shown over the window, no arrow drawn into the picture);
# with --no-mouse the window's arrow is hidden.
set -u
TALVEN=$1
TALVIEW=$2
source "$(dirname "$0")/e2e_lib.sh"
e2e_setup pointer_readout
trap e2e_cleanup EXIT

readonly WAIT_FRAMES_S=1.5          # readouts are served while a frame waits for its half
readonly READOUT_REGION=150x19+490+20  # the "Freq:" and "Offset:" lines, in screen pixels
readonly CLICK_ROW=150              # a screen row inside the waterfall
readonly QUIET_X=100 QUIET_Y=200    # a place without signal, where a drawn arrow would show

# The window's picture back at the program's 640x350 pixels (nearest neighbour), as a PNG.
to_screen_pixels() {
  /usr/bin/convert "$E2E_ARTIFACTS/$1" -sample '640x350!' "$E2E_ARTIFACTS/$2"
}

# Column of the strongest levels summed over the waterfall rows 61..80 of a 640x350 picture (the middle
# of a run of equally strong columns). Colours go back to level classes by the program's level colours.
# Summed, not the top level of any row: a minute label written into those rows ("0120Z", at the left
# edge) is bright in a few rows only, the tone in all of them.
strongest_column() {
  /usr/bin/convert "$E2E_ARTIFACTS/$1" -crop 640x20+0+61 +repage -depth 8 ppm:- | python3 -c '
import os, sys
palette = [int(colour, 16) for colour in os.environ["E2E_PALETTE"].split()]
level_colours = [0, 8, 1, 9, 3, 11, 7, 6, 5, 13, 2, 10, 12, 4, 14, 15]
class_of = {palette[colour]: level for level, colour in enumerate(level_colours)}
data = sys.stdin.buffer.read()
fields, pos = [], 0
while len(fields) < 4:
    while data[pos:pos + 1].isspace(): pos += 1
    end = pos
    while not data[end:end + 1].isspace(): end += 1
    fields.append(data[pos:end]); pos = end
pixels = data[pos + 1:]
width, height = int(fields[1]), int(fields[2])
def level(x, y):
    at = (y * width + x) * 3
    return class_of.get(pixels[at] << 16 | pixels[at + 1] << 8 | pixels[at + 2], 0)
strength = [sum(level(x, y) for y in range(height)) for x in range(width)]
top = max(strength)
columns = [x for x in range(width) if strength[x] == top]
print(columns[len(columns) // 2])'
}

# Where the program's screen pixel (x, y) of 640x350 lies in the window: the middle of its block.
window_point() {
  local x=$1 y=$2 width height scale shown_x shown_y
  read -r width height <<<"$(e2e_window_size)"
  scale=$((width / 640 < height / 480 ? width / 640 : height / 480))
  shown_x=$(((width - 640 * scale) / 2))
  shown_y=$(((height - 480 * scale) / 2))
  echo "$((shown_x + (2 * x + 1) * 640 * scale / 1280)) $((shown_y + (2 * y + 1) * 480 * scale / 700))"
}

# Opaque pixels of the X pointer's image where the pointer is now (0: hidden).
pointer_pixels() {
  python3 - <<'PY'
import ctypes
x11 = ctypes.CDLL("libX11.so.6")
xfixes = ctypes.CDLL("libXfixes.so.3")
class CursorImage(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                ("height", ctypes.c_ushort), ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong))]
x11.XOpenDisplay.restype = ctypes.c_void_p
xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(CursorImage)
xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
display = x11.XOpenDisplay(None)
image = xfixes.XFixesGetCursorImage(display).contents
print(sum(1 for i in range(image.width * image.height) if image.pixels[i] >> 24))
PY
}

AV_SCREEN=1600x1200x24 av_start || e2e_fail "no display or sound server"
av_play_tone 1000 60

e2e_start "$TALVEN" --scale 2
e2e_find_window talven
e2e_wait_drawn start.png 10
sleep 6  # some rows of the tone
xdotool windowfocus --sync "$E2E_WINDOW"
e2e_screenshot tone.png >/dev/null
to_screen_pixels tone.png tone-640.png
column=$(strongest_column tone-640.png)
echo "tone column $column"
# 1000 Hz is bin 500, drawn at column round((500 - 125) * 640 / 651) = 369.
[ "$column" -ge 367 ] && [ "$column" -le 371 ] || e2e_fail "the tone is drawn at column $column, not near 369"

read -r click_x click_y <<<"$(window_point "$column" "$CLICK_ROW")"
xdotool mousemove --window "$E2E_WINDOW" "$click_x" "$click_y" click 1
sleep "$WAIT_FRAMES_S"
read -r quiet_x quiet_y <<<"$(window_point "$QUIET_X" "$QUIET_Y")"
xdotool mousemove --window "$E2E_WINDOW" "$quiet_x" "$quiet_y"
sleep "$WAIT_FRAMES_S"
e2e_screenshot clicked.png >/dev/null
to_screen_pixels clicked.png clicked-640.png
shown_pointer=$(pointer_pixels)

# The same click in a headless run draws the expected readout.
printf '0 mouse %d %d\n1 press left\n2 release left\n' "$column" "$CLICK_ROW" >"$E2E_WORK/click.txt"
"$TALVEN" --headless --input tone:1000 --frames 4 --script "$E2E_WORK/click.txt" \
  --screenshot "$E2E_ARTIFACTS/expected.png" >/dev/null || e2e_fail "the headless run failed"
[ "$(e2e_region_difference expected.png clicked-640.png "$READOUT_REGION")" -eq 0 ] \
  || e2e_fail "the readout differs from the headless one for column $column (see clicked-640.png)"
[ "$(e2e_region_difference expected.png start.png "$READOUT_REGION")" -ne 0 ] \
  || e2e_fail "the readout lines do not show the click"

[ "$shown_pointer" -gt 0 ] || e2e_fail "no pointer is shown over the window"
white=$(/usr/bin/convert "$E2E_ARTIFACTS/clicked-640.png" -crop "24x24+$((QUIET_X - 4))+$((QUIET_Y - 4))" +repage \
  -fill black +opaque white -fill white -opaque white -format '%[fx:int(mean*w*h+0.5)]' info:)
[ "$white" -eq 0 ] || e2e_fail "an arrow is drawn into the picture beside the window's pointer"

e2e_keys alt+x
e2e_wait_exit 5
[ "$E2E_EXIT_CODE" -eq 0 ] || e2e_fail "exit code $E2E_EXIT_CODE after Alt-X, expected 0"

# Without a mouse driver the window's arrow stays hidden.
e2e_start "$TALVEN" --scale 2 --no-mouse
e2e_find_window talven
e2e_wait_drawn no-mouse.png 10
xdotool windowfocus --sync "$E2E_WINDOW"
xdotool mousemove --window "$E2E_WINDOW" "$quiet_x" "$quiet_y"
sleep "$WAIT_FRAMES_S"
[ "$(pointer_pixels)" -eq 0 ] || e2e_fail "with --no-mouse the window still shows its pointer"
e2e_keys alt+x
e2e_wait_exit 5
[ "$E2E_EXIT_CODE" -eq 0 ] || e2e_fail "exit code $E2E_EXIT_CODE after Alt-X with --no-mouse, expected 0"
echo "PASS"
