# Stored pictures end to end: F7 saves the screen under a typed name; F1 and F8 hide the window and
# start the viewer, which lists the picture; the name typed into it shows the picture as saved; Esc
# leaves the viewer and the spectrogram's window comes back, drawing again; Alt-X ends it with exit
# code 0.
set -u
TALVEN=$1
TALVIEW=$2
source "$(dirname "$0")/e2e_lib.sh"
e2e_setup stored_pictures
trap e2e_cleanup EXIT

visible_window() {
  xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1
}

av_start || e2e_fail "no display or sound server"
av_play_tone 1000 120

e2e_start "$TALVEN"
e2e_find_window talven
TALVEN_WINDOW=$E2E_WINDOW
e2e_wait_drawn running.png 10
sleep 2  # a few waterfall rows for the picture

e2e_keys F7
sleep 0.5
e2e_keys S H O T 1 Return
for _ in $(seq 40); do [ -s "$E2E_WORK/SHOT1.GIF" ] && break; sleep 0.25; done
[ -s "$E2E_WORK/SHOT1.GIF" ] || e2e_fail "F7 saved no SHOT1.GIF; the directory holds: $(ls "$E2E_WORK")"
sleep 1

e2e_keys F1
sleep 0.5
e2e_keys F8
e2e_find_window talview
for _ in $(seq 40); do [ -z "$(visible_window talven)" ] && break; sleep 0.25; done
[ -z "$(visible_window talven)" ] || e2e_fail "the spectrogram's window stayed visible while the viewer ran"
grep -q "SHOT1.GIF" "$E2E_WORK/TLV.PIC" || e2e_fail "the picture list does not name SHOT1.GIF: $(cat "$E2E_WORK/TLV.PIC")"
e2e_wait_drawn list.png 10
sleep 0.5

e2e_keys s h o t 1 Return
sleep 3
e2e_screenshot picture.png >/dev/null
# The picture as shown equals the saved file, apart from the bottom rows where the viewer asks for a
# key. The file's colour numbers are those of the standard palette, whatever its colour table says.
python3 - "$E2E_WORK/SHOT1.GIF" "$E2E_WORK/standard.gif" <<'PY'
import os, sys
data = bytearray(open(sys.argv[1], "rb").read())
palette = [int(colour, 16) for colour in os.environ["E2E_PALETTE"].split()]
table = b"".join(colour.to_bytes(3, "big") for colour in palette)
if data[10] & 0x80:  # a global colour table of its own: its first 16 entries
    data[13:13 + len(table)] = table
else:  # none: the 16 entries put in
    data[10] = (data[10] & 0x78) | 0x80 | 3
    data[13:13] = table
open(sys.argv[2], "wb").write(data)
PY
/usr/bin/convert "$E2E_ARTIFACTS/picture.png" -sample 640x350\! -crop 640x340+0+0 +repage \
  "$E2E_ARTIFACTS/shown.png"
/usr/bin/convert "$E2E_WORK/standard.gif" -crop 640x340+0+0 +repage "$E2E_ARTIFACTS/saved.png"
difference=$(/usr/bin/compare -metric AE "$E2E_ARTIFACTS/shown.png" "$E2E_ARTIFACTS/saved.png" null: 2>&1)
echo "picture differs from the saved file in ${difference%% *} pixels"
[ "${difference%% *}" -eq 0 ] || e2e_fail "the picture shown differs from SHOT1.GIF in $difference pixels"

e2e_keys space  # back to the list
sleep 1
e2e_keys Escape  # "ABORTing task..." for 5 s, then the viewer ends
for _ in $(seq 60); do [ -n "$(visible_window talven)" ] && break; sleep 0.25; done
[ -n "$(visible_window talven)" ] || e2e_fail "the spectrogram's window did not come back after the viewer"
E2E_WINDOW=$TALVEN_WINDOW
kill -0 "$E2E_PROGRAM_PID" 2>/dev/null || e2e_fail "talven ended with the viewer"
sleep 2
e2e_wait_drawn back.png 10

e2e_keys alt+x
e2e_wait_exit 10
[ "$E2E_EXIT_CODE" -eq 0 ] || e2e_fail "exit code $E2E_EXIT_CODE after Alt-X, expected 0"
echo "PASS"
