# A quit request from outside (SIGINT, SIGTERM, SIGHUP, or the window's close button) ends either
# program from wherever it waits, headless or with a window, as Alt-X (Esc in the viewer) ends it: exit
# code 0 within a few seconds, --screenshot and --state-dump written, no picture saved and no temporary
# file left behind. One row per case: the signal, how the program runs, where it waits, and the keys
# (a script's keys, headless) that take it there. A second signal, and each wait on its own, are in
# tests/platform/host_link/quit_request_test.cpp.
set -u
TALVEN=$1
TALVIEW=$2
source "$(dirname "$0")/e2e_lib.sh"
e2e_setup quit_request
trap e2e_cleanup EXIT
CLOSE_WINDOW=$(dirname "$TALVEN")/tests/close_window
[ -x "$CLOSE_WINDOW" ] || e2e_fail "no $CLOSE_WINDOW: build the close_window target"

readonly CASES=(
  # signal mode     program wait                 keys
  "TERM   headless  talven  frame-cycle          -"
  "INT    headless  talven  child-program        alt+minus"
  "HUP    window    talven  frame-cycle          -"
  "TERM   window    talven  f7-name-prompt       F7 a b"
  "INT    window    talven  f4-hour-entry        F1 F4 5"
  "HUP    window    talven  utilities-menu       F1"
  "TERM   window    talven  f2-area-selection    F2"
  "INT    window    talven  page-full-prompt     F1 F3 F5"
  "HUP    window    talven  child-program        alt+minus"
  "TERM   window    talview name-prompt          a"
  "INT    window    talview picture-end-prompt   a Return"
  "HUP    window    talview abort-delay          Escape"
  "close  window    talven  f7-name-prompt       F7 a b"
  "close  window    talview name-prompt          a"
)
# How long after its keys each wait is certainly reached: keys are handled once per frame (half a
# second), and F5 in 640x480 leaves a few frames to the page-full prompt.
settle_seconds() {
  case $1 in
    frame-cycle) echo 1 ;;
    page-full-prompt) echo 5 ;;
    *) echo 2 ;;
  esac
}

av_start || e2e_fail "no display or sound server"

# What the programs find in their directory: a picture talven saved, its listing, and an auxiliary
# program (Alt-minus) that sleeps.
(cd "$E2E_WORK" && printf '1 key F7\n2 type a\n3 key Enter\n' >save.script &&
  "$TALVEN" --headless --input tone:1000 --frames 5 --script save.script) >/dev/null 2>&1 ||
  e2e_fail "talven did not save the viewer's picture"
rm "$E2E_WORK/save.script"
printf 'A.GIF\r\n' >"$E2E_WORK/TLV.PIC"
export XDG_DATA_HOME=$E2E_WORK/data
mkdir -p "$XDG_DATA_HOME/talven/drive_c/kovra"
printf '#!/bin/sh\nexec sleep 60\n' >"$XDG_DATA_HOME/talven/drive_c/kovra/vek"
chmod +x "$XDG_DATA_HOME/talven/drive_c/kovra/vek"
readonly FILES_BEFORE="A.GIF TLV.PIC data"

for row in "${CASES[@]}"; do
  read -r signal mode program wait keys <<<"$row"
  name=$signal-$mode-$program-$wait
  binary=$TALVEN
  [ "$program" = talview ] && binary=$TALVIEW
  arguments=(--screenshot "$E2E_ARTIFACTS/$name.png" --state-dump "$E2E_ARTIFACTS/$name.txt")
  [ "$program" = talven ] && arguments+=(--input tone:1000)
  if [ "$mode" = headless ]; then
    frame=2
    : >"$E2E_ARTIFACTS/$name.script"
    for key in $keys; do
      [ "$key" = - ] || echo "$frame key $key" >>"$E2E_ARTIFACTS/$name.script"
      frame=$((frame + 1))
    done
    arguments+=(--headless --script "$E2E_ARTIFACTS/$name.script")
  fi
  # A shell starts background jobs with SIGINT ignored (nohup, SIGHUP), and an ignored signal stays
  # ignored: the program starts with every signal's default.
  e2e_start env --default-signal "$binary" "${arguments[@]}"
  if [ "$mode" = window ]; then
    e2e_find_window "$program"
    e2e_wait_drawn "$name-start.png" 10
    [ "$keys" = - ] || e2e_keys $keys
  fi
  sleep "$(settle_seconds "$wait")"
  kill -0 "$E2E_PROGRAM_PID" 2>/dev/null || e2e_fail "$name: the program ended before the request"
  if [ "$signal" = close ]; then
    "$CLOSE_WINDOW" "$E2E_WINDOW" || e2e_fail "$name: could not close the window"
  else
    kill -s "$signal" "$E2E_PROGRAM_PID"
  fi
  e2e_wait_exit 3
  [ "$E2E_EXIT_CODE" -eq 0 ] || e2e_fail "$name: exit code $E2E_EXIT_CODE, expected 0"
  [ -s "$E2E_ARTIFACTS/$name.png" ] || e2e_fail "$name: no --screenshot"
  grep -q '^frames=' "$E2E_ARTIFACTS/$name.txt" || e2e_fail "$name: no --state-dump"
  files=$(cd "$E2E_WORK" && echo *)
  [ "$files" = "$FILES_BEFORE" ] || e2e_fail "$name: the directory holds $files"
  echo "$name: ended with 0"
done
echo "PASS"
