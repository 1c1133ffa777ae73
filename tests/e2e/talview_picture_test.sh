# The real viewer under a real display: started in a directory with a listing and a picture written by
# Pillow, it shows the list, takes the name typed on the keyboard, and shows the picture exactly in
# the standard 16 colours; a key returns to the list and Esc ends it with exit code 0.
set -u
TALVEN=$1
TALVIEW=$2
source "$(dirname "$0")/e2e_lib.sh"
e2e_setup talview_picture
trap e2e_cleanup EXIT

# A 640x350 picture of colours 0 to 15 (bands, a diagonal and noise), and what the screen should
# show for it: each pixel in the standard EGA/VGA colour of its number.
/usr/bin/python3 - "$E2E_WORK/Pic1.gif" "$E2E_ARTIFACTS/expected.png" <<'PY' || e2e_fail "no test picture"
import os, random, sys
from PIL import Image
ega = [int(colour, 16) for colour in os.environ["E2E_PALETTE"].split()]
rng = random.Random(5)
pixels = []
for y in range(350):
    for x in range(640):
        value = (x // 40 + y // 50) % 16
        if abs(x - 2 * y) < 3:
            value = 15
        if rng.random() < 0.05:
            value = rng.randrange(16)
        pixels.append(value)
picture = Image.new("P", (640, 350))
picture.putpalette([c for i in range(256) for c in ((i * 7) % 256, (i * 13) % 256, (i * 29) % 256)])
picture.putdata(pixels)
picture.save(sys.argv[1])
assert open(sys.argv[1], "rb").read(6) == b"GIF87a"
shown = Image.new("RGB", (640, 350))
shown.putdata([((ega[v] >> 16) & 255, (ega[v] >> 8) & 255, ega[v] & 255) for v in pixels])
shown.save(sys.argv[2])
PY
printf '\r\n Volume in drive C has no label\r\n Directory of C:\\TALVEN\r\n\r\nPIC1.GIF\r\n        1 file(s)\r\n' \
  >"$E2E_WORK/tlv.PIC"

av_start || e2e_fail "no display or sound server"
e2e_start "$TALVIEW"
e2e_find_window talview
e2e_wait_drawn list.png 10

e2e_keys p i c 1 Return
sleep 2  # the picture is drawn in well under a second; the prompt starts blinking
e2e_screenshot picture.png >/dev/null
/usr/bin/convert "$E2E_ARTIFACTS/picture.png" -sample 640x350\! "$E2E_ARTIFACTS/shown.png"
# Everything above the end-of-picture prompt in the bottom-left corner is the picture.
difference=$(e2e_region_difference shown.png expected.png 640x341+0+0)
[ "$difference" -eq 0 ] || e2e_fail "the picture differs from Pillow's file in $difference pixels"
difference=$(e2e_region_difference shown.png expected.png 455x9+185+341)
[ "$difference" -eq 0 ] || e2e_fail "the bottom right of the picture differs in $difference pixels"

e2e_keys space  # ends the end-of-picture prompt within its one-second blink
sleep 1.5
e2e_keys Escape
e2e_wait_exit 12
[ "$E2E_EXIT_CODE" -eq 0 ] || e2e_fail "exit code $E2E_EXIT_CODE after Esc, expected 0"
echo "PASS"
