# The grabber's page in a real browser (headless Chromium): it loads and shows the newest picture, and
# its own script shows the "stopped" note once the browser's clock passes two periods after the picture.
set -u
TALVEN=$1
TALVIEW=$2
source "$(dirname "$0")/e2e_lib.sh"
e2e_setup grab_page
trap e2e_cleanup EXIT
cd "$E2E_WORK" || e2e_fail "no work directory"
command -v chromium >/dev/null || e2e_fail "chromium is missing (scripts/install-deps.sh installs it)"
: "$TALVIEW"

# Chromium on a page for some milliseconds of its own virtual time (timers run, the clock moves on,
# nothing waits in real time), then its DOM on standard output, or a screenshot with --screenshot=FILE.
browsers=0
browse() {
  local budget_ms=$1 page=$2
  shift 2
  browsers=$((browsers + 1))
  timeout 90 chromium --headless --no-sandbox --disable-gpu --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --user-data-dir="$E2E_WORK/profile-$browsers" \
    --virtual-time-budget="$budget_ms" "$@" "file://$E2E_WORK/$page" 2>>"$E2E_ARTIFACTS/chromium.log"
}
stopped_shown() { grep -q '<p id="stopped">' "$1"; }
stopped_hidden() { grep -q '<p id="stopped" hidden' "$1"; }
# "#RRGGBB count" lines of an image's colours.
colours() { /usr/bin/convert "$1" -format %c histogram:info: | sed -n 's/^ *\([0-9]*\):.*\(#[0-9A-F]\{6\}\).*/\2 \1/p'; }

# A recording's pictures are named by its own time, which is long past: the note shows at once.
mkdir old
"$TALVEN" --headless --input demo --clock "2024-03-01 10:00:00" --frames 1300 --grab old --grab-every 1 \
  --grab-keep 4 >"$E2E_ARTIFACTS/old.log" 2>&1 || e2e_fail "the batch run ended with $?"
browse 1000 old/index.html --dump-dom >"$E2E_ARTIFACTS/old.html" || e2e_fail "chromium ended with $?"
stopped_shown "$E2E_ARTIFACTS/old.html" || e2e_fail "no stopped note on a page of 2024"
grep -o 'href="2024[0-9-]*Z.png"' "$E2E_ARTIFACTS/old.html" | paste -sd' ' >links.txt
[ "$(cat links.txt)" = 'href="20240301-1010Z.png" href="20240301-1009Z.png" href="20240301-1008Z.png" href="20240301-1007Z.png"' ] ||
  e2e_fail "kept pictures, newest first: $(cat links.txt)"
if grep -Eq '(src|href)="[a-z]+:' old/index.html; then e2e_fail "the page reaches outside its directory"; fi

# A picture taken a minute or so ago, with a period of a minute. Between 15 and 45 seconds into the
# minute, so that it is between 75 and 105 seconds old when the browser opens it: the page's reload
# (a period on, as the next picture is late) comes after its two periods are up.
second=$(($(date -u +%s) % 60))
if [ "$second" -lt 15 ]; then sleep $((15 - second)); elif [ "$second" -gt 45 ]; then sleep $((75 - second)); fi
now=$(date -u +%s)
taken=$((now - now % 60 - 60))
mkdir fresh
"$TALVEN" --headless --input demo --clock "$(date -u -d "@$((taken - 30))" '+%Y-%m-%d %H:%M:%S')" --frames 120 \
  --grab fresh --grab-every 1 >"$E2E_ARTIFACTS/fresh.log" 2>&1 || e2e_fail "the fresh run ended with $?"
name=$(date -u -d "@$taken" +%Y%m%d-%H%MZ.png)
[ -f "fresh/$name" ] || e2e_fail "no fresh/$name: $(ls fresh)"
cp "fresh/$name" "$E2E_ARTIFACTS/"

browse 1000 fresh/index.html --dump-dom >"$E2E_ARTIFACTS/fresh.html" || e2e_fail "chromium ended with $?"
stopped_hidden "$E2E_ARTIFACTS/fresh.html" || e2e_fail "a fresh page says the grabber stopped"
grep -q "<img id=\"newest\" src=\"$name\"" "$E2E_ARTIFACTS/fresh.html" || e2e_fail "the page does not show $name"

# The picture is on the page as it is, pixel for pixel: every one of its colours that the page itself
# does not use is there as often as in the picture.
browse 1000 fresh/index.html --window-size=900,1000 --screenshot="$E2E_ARTIFACTS/page.png" ||
  e2e_fail "chromium ended with $?"
colours "fresh/$name" | grep -Ev '^#(000000|FFFFFF|555555|AAAAAA) ' | sort >picture-colours.txt
colours "$E2E_ARTIFACTS/page.png" | sort >page-colours.txt
[ "$(wc -l <picture-colours.txt)" -ge 3 ] || e2e_fail "the picture has too few colours: $(cat picture-colours.txt)"
missing=$(comm -23 picture-colours.txt page-colours.txt)
[ -z "$missing" ] || e2e_fail "the page's screenshot lacks pixels of the picture: $missing"

# The same page left open while its clock passes two periods after the picture: the note appears.
age=$(($(date -u +%s) - taken))
budget_ms=$(((120 - age + 10) * 1000))
browse "$budget_ms" fresh/index.html --dump-dom >"$E2E_ARTIFACTS/fresh-later.html" || e2e_fail "chromium ended with $?"
stopped_shown "$E2E_ARTIFACTS/fresh-later.html" ||
  e2e_fail "no stopped note ${budget_ms} ms after opening a page $age s old, with a period of a minute"
echo PASS
