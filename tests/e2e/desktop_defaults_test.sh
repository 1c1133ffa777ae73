# What a desktop user gets from the built programs, run headless: saved GIF files carry the display
# colours (none with --gif-no-palette); the PC's clock runs on UTC, so a picture's date stamp is the
# same in every time zone, and follows the zone with --local-time; the options file gives what the
# command line does not; --directory and --in-pictures choose where pictures go; talview views the
# pictures named on its command line; talven --help lists the keys and the mouse.
set -u
TALVEN=$1
TALVIEW=$2
source "$(dirname "$0")/e2e_lib.sh"
e2e_setup desktop_defaults
trap e2e_cleanup EXIT
GIF_DECODER=$(dirname "$TALVEN")/tests/gif_colour_numbers
[ -x "$GIF_DECODER" ] || e2e_fail "no $GIF_DECODER: build the gif_colour_numbers target"
cd "$E2E_WORK" || e2e_fail "no work directory"
printf '2 key F7\n3 type shot\n4 key Enter\n' >save.script

# save DIR TZ [OPTION...]: a 700 Hz run in DIR that saves SHOT.GIF with F7.
save() {
  local dir=$1 zone=$2
  shift 2
  mkdir -p "$dir"
  (cd "$dir" && TZ=$zone "$TALVEN" --headless --input tone:700 --frames 8 --script "$E2E_WORK/save.script" "$@") \
    >>"$E2E_ARTIFACTS/runs.log" 2>&1 || e2e_fail "talven $* ended with $?"
}
colour_table() {
  [ -s "$1" ] || e2e_fail "no $1"
  [ $(($(od -An -tu1 -j10 -N1 "$1") & 128)) -ne 0 ]
}
# The colour numbers of the date stamp ("Mmm dd yyyy", written in white over the top area).
stamp() {
  "$GIF_DECODER" "$1" | python3 -c '
import sys
header, pixels = sys.stdin.buffer.read().split(b"\n", 1)
width = int(header.split()[0])
print(bytes(pixels[y * width + x] for y in range(45, 53) for x in range(35, 123)).hex())'
}

save table UTC0
colour_table table/SHOT.GIF || e2e_fail "a GIF saved without options has no colour table"
save bare UTC0 --gif-no-palette
! colour_table bare/SHOT.GIF || e2e_fail "a GIF saved with --gif-no-palette has a colour table"
save named UTC0 --gif-palette --utc
colour_table named/SHOT.GIF || e2e_fail "--gif-palette --utc"

# Fourteen hours east and twelve west of UTC are always on different dates.
save east AAA-14
save west BBB+12
[ "$(stamp east/SHOT.GIF)" = "$(stamp west/SHOT.GIF)" ] || e2e_fail "the date stamp follows the time zone by default"
save east-local AAA-14 --local-time
save west-local BBB+12 --local-time
[ "$(stamp east-local/SHOT.GIF)" != "$(stamp west-local/SHOT.GIF)" ] \
  || e2e_fail "the date stamp is the same fourteen hours east and twelve west with --local-time"

# The options file, and the command line over it.
mkdir -p "$XDG_CONFIG_HOME/talven"
printf '# the station\n--input tone:1000\n--gif-no-palette\n' >"$XDG_CONFIG_HOME/talven/options"
"$TALVEN" --headless --frames 6 --state-dump kept.txt >>"$E2E_ARTIFACTS/runs.log" 2>&1 || e2e_fail "run with options file"
grep -qx 'MaxFreqText=1000' kept.txt || e2e_fail "the options file's input was not used: $(cat kept.txt)"
save over UTC0
! colour_table over/SHOT.GIF || e2e_fail "the options file's --gif-no-palette was not used"
printf -- '--bogus\n' >"$XDG_CONFIG_HOME/talven/options"
"$TALVEN" --headless --frames 1 >bad.log 2>&1
code=$?
[ "$code" -eq 2 ] || e2e_fail "a bad options file gave exit code $code, expected 2"
grep -q "$XDG_CONFIG_HOME/talven/options:1: .*--bogus" bad.log || e2e_fail "the bad line was not named: $(cat bad.log)"
rm "$XDG_CONFIG_HOME/talven/options"

# Where the pictures go.
mkdir station
save elsewhere UTC0 --directory "$E2E_WORK/station"
[ -s station/SHOT.GIF ] && [ ! -e elsewhere/SHOT.GIF ] || e2e_fail "--directory: not saved in the directory given"
mkdir -p home/Bilder
printf 'XDG_PICTURES_DIR="$HOME/Bilder"\n' >"$XDG_CONFIG_HOME/user-dirs.dirs"
HOME=$E2E_WORK/home save desktop UTC0 --in-pictures
[ -s home/Bilder/SHOT.GIF ] || e2e_fail "--in-pictures: not saved in the pictures directory"
rm home/Bilder/SHOT.GIF station/SHOT.GIF
HOME=$E2E_WORK/home save chosen UTC0 --in-pictures --directory "$E2E_WORK/station"
[ -s station/SHOT.GIF ] && [ ! -e home/Bilder/SHOT.GIF ] || e2e_fail "--directory does not win over --in-pictures"

# talview views the pictures named, wherever they are, without a list file.
printf '0 key Esc\n' >esc.script
"$TALVIEW" --headless --script esc.script "$E2E_WORK/table/SHOT.GIF" "$E2E_WORK/named/SHOT.GIF" >alike.log 2>&1
code=$?
[ "$code" -eq 2 ] && grep -q 'alike' alike.log || e2e_fail "two pictures named alike: exit code $code, $(cat alike.log)"
"$TALVIEW" --headless --script esc.script --screenshot list.png "$E2E_WORK/table/SHOT.GIF" >view.log 2>&1 \
  || e2e_fail "talview SHOT.GIF ended with $?: $(cat view.log)"
cp list.png "$E2E_ARTIFACTS/"
"$TALVIEW" --headless --script esc.script "$E2E_WORK/nothere.gif" >missing.log 2>&1
code=$?
[ "$code" -eq 2 ] && grep -q nothere.gif missing.log || e2e_fail "a missing picture: exit code $code, $(cat missing.log)"

"$TALVEN" --help | grep -q 'Alt-=.*900 Hz' || e2e_fail "--help does not list the keys"
"$TALVEN" --help | grep -q 'right click' || e2e_fail "--help does not list the mouse actions"
echo PASS
