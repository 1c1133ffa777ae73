# The display goes away under a running window (its X server ends): the program ends at once with one
# line on standard error naming the display, and a non-zero exit code; it neither hangs nor spins. Once
# for each program, talven in its frame cycle and talview waiting for a key at its prompt.
set -u
TALVEN=$1
TALVIEW=$2
source "$(dirname "$0")/e2e_lib.sh"
e2e_setup display_loss
trap e2e_cleanup EXIT

printf 'A.GIF\r\n' >"$E2E_WORK/TLV.PIC"
for program in talven talview; do
  av_start || e2e_fail "no display or sound server"
  display=$DISPLAY
  if [ "$program" = talven ]; then
    e2e_start "$TALVEN" --input tone:1000
  else
    e2e_start "$TALVIEW"
  fi
  e2e_find_window "$program"
  e2e_wait_drawn "$program.png" 10
  kill "$AV_XVFB_PID"
  e2e_wait_exit 5
  av_stop
  [ "$E2E_EXIT_CODE" -ne 0 ] || e2e_fail "$program: exit code 0 after losing the display"
  errors=$E2E_ARTIFACTS/$program.stderr.log
  [ "$(wc -l <"$errors")" -eq 1 ] || e2e_fail "$program: standard error is not one line: $(cat "$errors")"
  grep -q "^$program: the display $display went away" "$errors" ||
    e2e_fail "$program: standard error does not name the display: $(cat "$errors")"
  echo "$program: '$(cat "$errors")', exit code $E2E_EXIT_CODE"
done
echo "PASS"
