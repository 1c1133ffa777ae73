# F7 in a real window: the typed name is saved as NAME.GIF in the working directory, and giflib decodes
# it to the colour numbers the window showed during the prompt, pixel for pixel, except the bottom row
# (left black by the save), the abort hint (cleared by Enter) and the date stamp (written just before
# the save, in white over what was there).
set -u
TALVEN=$1
TALVIEW=$2
source "$(dirname "$0")/e2e_lib.sh"
e2e_setup gif_save
trap e2e_cleanup EXIT
GIF_DECODER=$(dirname "$TALVEN")/tests/gif_colour_numbers
[ -x "$GIF_DECODER" ] || e2e_fail "no $GIF_DECODER: build the gif_colour_numbers target"

readonly FRAME_WAIT_S=1.5  # keys are handled once per frame, about every half second

av_start || e2e_fail "no display or sound server"
e2e_start "$TALVEN" --input tone:1000 --scale 1
e2e_find_window talven
e2e_wait_drawn start.png 10
sleep 3  # a few waterfall rows

e2e_keys F7
sleep "$FRAME_WAIT_S"
e2e_keys s h o t
sleep 0.5
e2e_screenshot prompt.png >/dev/null
e2e_keys Return

saved=""
for _ in $(seq 100); do
  saved=$(find "$E2E_WORK" -maxdepth 1 -name 'SHOT.GIF' -size +0)
  [ -n "$saved" ] && break
  sleep 0.1
done
[ -n "$saved" ] || e2e_fail "no SHOT.GIF in the working directory after Enter: $(ls "$E2E_WORK")"
sleep 0.5
"$GIF_DECODER" "$saved" >"$E2E_ARTIFACTS/shot.indices" || e2e_fail "giflib could not decode SHOT.GIF"
cp "$saved" "$E2E_ARTIFACTS/"
/usr/bin/convert "$E2E_ARTIFACTS/prompt.png" -depth 8 rgb:"$E2E_ARTIFACTS/prompt.rgb" \
  || e2e_fail "could not read the screenshot"
size=$(/usr/bin/identify -format '%w %h' "$E2E_ARTIFACTS/prompt.png")

python3 - "$E2E_ARTIFACTS/shot.indices" "$E2E_ARTIFACTS/prompt.rgb" $size <<'PY' || e2e_fail "the file differs from the window"
import os, sys
indices_path, rgb_path, window_w, window_h = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
data = open(indices_path, "rb").read()
header, pixels = data.split(b"\n", 1)
width, height = map(int, header.split())
assert (width, height) == (640, 350), f"image is {width}x{height}, expected 640x350"
assert len(pixels) == width * height
palette = [int(colour, 16) for colour in os.environ["E2E_PALETTE"].split()]
colour_of = {rgb: number for number, rgb in enumerate(palette)}
rgb = open(rgb_path, "rb").read()
# The 640x350 screen is shown 4:3 in a 640x480 window: window row y shows screen row
# floor((2y + 1) * 350 / 960), column x screen column x.
assert (window_w, window_h) == (640, 480), f"window is {window_w}x{window_h}, expected 640x480"

def in_box(x, y, box):
    return box[0] <= x <= box[2] and box[1] <= y <= box[3]

HINT = (343, 23, 455, 31)
STAMP = (35, 45, 35 + 8 * 11 - 1, 52)  # "Mmm dd yyyy" at most
mismatches, stamp_white, rows = 0, 0, set()
for y in range(window_h):
    row = (2 * y + 1) * 350 // 960
    if row == 349:
        continue
    rows.add(row)
    for x in range(width):
        offset = 3 * (y * window_w + x)
        shown = colour_of.get(int.from_bytes(rgb[offset:offset + 3], "big"))
        saved = pixels[row * width + x]
        if in_box(x, row, HINT):
            ok = saved == 0
        elif in_box(x, row, STAMP):
            ok = saved in (shown, 15)
            stamp_white += saved == 15 and shown != 15
        else:
            ok = saved == shown
        if not ok:
            mismatches += 1
            if mismatches <= 5:
                print(f"screen ({x}, {row}): window {shown}, file {saved}")
assert len(rows) == 349, f"{len(rows)} screen rows compared"
assert all(p == 0 for p in pixels[349 * width:]), "the bottom row of the file is not black"
assert stamp_white > 20, "no date stamp in the file"
assert mismatches == 0, f"{mismatches} pixels differ"
PY

e2e_keys alt+x
e2e_wait_exit 5
[ "$E2E_EXIT_CODE" -eq 0 ] || e2e_fail "exit code $E2E_EXIT_CODE after Alt-X, expected 0"
echo "PASS"
