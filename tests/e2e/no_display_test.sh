# Without any display the program cannot open its graphics: it ends at its first drawing operation
# with exit code 1 and one line saying that the graphics are not initialised, and standard error says
# that there is no display and that --headless runs without one. Both with SDL's driver named, and
# with every display variable unset (where SDL would otherwise fall back to an invisible driver).
set -u
TALVEN=$1
TALVIEW=$2
source "$(dirname "$0")/e2e_lib.sh"
e2e_setup no_display
trap e2e_cleanup EXIT

# A generated input stands in for the sound card, which is found before the graphics are opened.
run_without_display() {
  local name=$1
  shift
  (cd "$E2E_WORK" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$@" \
    timeout 30 "$TALVEN" --input tone:1000) >"$E2E_ARTIFACTS/$name.stdout.log" \
    2>"$E2E_ARTIFACTS/$name.stderr.log"
  local exit_code=$?
  [ "$exit_code" -eq 1 ] || e2e_fail "$name: exit code $exit_code, expected 1"
  local lines
  lines=$(grep -c . "$E2E_ARTIFACTS/$name.stdout.log")
  [ "$lines" -eq 1 ] || e2e_fail "$name: $lines lines on standard output, expected one"
  grep -qiE 'graphics.*not initiali[sz]ed' "$E2E_ARTIFACTS/$name.stdout.log" \
    || e2e_fail "$name: the line does not say that the graphics are not initialised"
  grep -q 'no display' "$E2E_ARTIFACTS/$name.stderr.log" \
    || e2e_fail "$name: standard error does not say that there is no display"
  grep -q -- '--headless' "$E2E_ARTIFACTS/$name.stderr.log" \
    || e2e_fail "$name: standard error does not point to --headless"
  echo "$name: $(cat "$E2E_ARTIFACTS/$name.stdout.log") / $(cat "$E2E_ARTIFACTS/$name.stderr.log")"
}

run_without_display x11_driver SDL_VIDEODRIVER=x11
run_without_display nothing_set
echo "PASS"
