# The station killed outright (SIGKILL: a crash, an out-of-memory kill, a power cut) inside a period
# loses at most the tenth of the period since its state was last kept: started again within the same
# period it gives one picture with both parts, the stopped stretch hatched and marked between them.
# One-minute periods, so the state is kept every 6 s; the test waits for the start of a minute's
# first half and for that minute's picture: a minute and a half at most.
set -u
TALVEN=$1
TALGRAB=$(dirname "$TALVEN")/talgrab
source "$(dirname "$0")/e2e_lib.sh"
e2e_setup talgrab_crash
trap e2e_cleanup EXIT
station=$E2E_WORK/station
mkdir -p "$station"
unset DISPLAY WAYLAND_DISPLAY
run=("$TALGRAB" --no-options-file --dir "$station" --period 1 --palette grey --input tone:1150)

# Waits up to the given seconds for a file to exist.
wait_file() {
  local file=$1 seconds=$2 _
  for _ in $(seq $((seconds * 20))); do
    [ -e "$file" ] && return 0
    sleep 0.05
  done
  return 1
}

# Early in a minute, so that the kill and the restart fall in the same period on a busy machine.
second=$((10#$(date -u +%S)))
if [ "$second" -lt 2 ] || [ "$second" -gt 30 ]; then sleep $(((62 - second) % 60)); fi
minute=$(date -u +%Y%m%d-%H%M)
e2e_start "${run[@]}"
first_pid=$E2E_PROGRAM_PID
wait_file "$station/.talgrab-state" 10 || e2e_fail "no state kept within a tenth of the period"
# Kept again a tenth later (replaced whole: a new file), with some seconds of the first part.
first_state=$(stat -c %i "$station/.talgrab-state")
for _ in $(seq 200); do
  [ "$(stat -c %i "$station/.talgrab-state")" != "$first_state" ] && break
  sleep 0.05
done
[ "$(stat -c %i "$station/.talgrab-state")" != "$first_state" ] || e2e_fail "the state was not kept again"
sleep 2
kill -KILL "$first_pid"
wait "$first_pid" 2>/dev/null
sleep 3
[ "$(date -u +%Y%m%d-%H%M)" = "$minute" ] || e2e_fail "the machine was too slow to restart within the minute"
mv "$E2E_ARTIFACTS/talgrab.stderr.log" "$E2E_ARTIFACTS/first.stderr.log"
e2e_start "${run[@]}"
picture=$station/${minute}Z.png
wait_file "$picture" 75 || e2e_fail "no picture of the period $minute"
sleep 0.5
kill -TERM "$E2E_PROGRAM_PID"
e2e_wait_exit 3
[ "$E2E_EXIT_CODE" -eq 0 ] || e2e_fail "SIGTERM ended it with exit code $E2E_EXIT_CODE"
cp "$picture" "$E2E_ARTIFACTS/"
grep -v "^talgrab: " "$E2E_ARTIFACTS"/*.stderr.log && e2e_fail "a line without the program's name"

# The columns with data, from the gap marks (the only red in the grey palette) under the time axis,
# and whether the tone lights each of them: two stretches, the second up to the period's end.
/usr/bin/python3 - "$picture" <<'PYTHON' >"$E2E_ARTIFACTS/columns.log" || e2e_fail "the picture: $(cat "$E2E_ARTIFACTS/columns.log")"
import sys
from PIL import Image
image = Image.open(sys.argv[1]).convert("RGB")
width, height = image.size
pixel = image.load()
mark_rows = [y for y in range(height) if any(pixel[x, y] == (220, 40, 40) for x in range(width))]
axis_y = mark_rows[0] - 1
axis = [x for x in range(width) if pixel[x, axis_y] == (150, 150, 150)]
left = axis[0] + 1  # the frequency axis's foot, then the time axis under the data
top = axis_y
while pixel[left - 1, top - 1] == (150, 150, 150):
    top -= 1
data = "".join("." if pixel[left + column, mark_rows[0]] == (220, 40, 40) else
               ("#" if max(pixel[left + column, y][0] for y in range(top, axis_y)) > 200 else "?")
               for column in range(60))
print(data)
stretches = [part for part in data.replace("?", "#").split(".") if part]
assert "?" not in data, "a column with data but without the tone"
assert len(stretches) == 2, "not two stretches of data"
assert len(stretches[0]) >= 4, "the part before the kill was not kept"
assert data.endswith("##"), "the restarted part does not reach the period's end"
assert data.strip(".").count(".") >= 3, "no stopped stretch between the parts"
PYTHON
exit 0
