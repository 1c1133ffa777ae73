# Without any display the program cannot open its graphics: it ends at its first drawing operation
# with exit code 1 and one line saying that the graphics are not initialised.
set -u
TALVEN=$1
TALVIEW=$2
source "$(dirname "$0")/e2e_lib.sh"
e2e_setup no_display
trap e2e_cleanup EXIT

# A generated input stands in for the sound card, which is found before the graphics are opened.
(cd "$E2E_WORK" && exec env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 \
  timeout 30 "$TALVEN" --input tone:1000) >"$E2E_ARTIFACTS/talven.stdout.log" \
  2>"$E2E_ARTIFACTS/talven.stderr.log"
exit_code=$?
[ "$exit_code" -eq 1 ] || e2e_fail "exit code $exit_code, expected 1"
lines=$(grep -c . "$E2E_ARTIFACTS/talven.stdout.log")
[ "$lines" -eq 1 ] || e2e_fail "$lines lines on standard output, expected one"
grep -qiE 'graphics.*not initiali[sz]ed' "$E2E_ARTIFACTS/talven.stdout.log" \
  || e2e_fail "the line does not say that the graphics are not initialised"
echo "PASS: $(cat "$E2E_ARTIFACTS/talven.stdout.log")"
