# Shared steps of the end-to-end tests. Source after setting TALVEN and TALVIEW.
# Each test runs the programs in a fresh working directory and leaves screenshots and logs in
# <build dir>/e2e-artifacts/<test name>/ for inspection.

E2E_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=../../scripts/av-env.sh
source "$E2E_ROOT/scripts/av-env.sh"
# The 16 display colours as 0xRRGGBB, blank-separated, read from the program's own header (the one
# place they are written), for the scripts that turn pictures back into colour numbers.
E2E_PALETTE=$(sed -n '/kStandardPalette = {/,/};/p' "$E2E_ROOT/src/platform/video/video.h" |
  grep -o '0x[0-9A-Fa-f]\{6\}' | tr '\n' ' ')
[ "$(wc -w <<<"$E2E_PALETTE")" -eq 16 ] || {
  echo "FAIL: no 16 colours in src/platform/video/video.h" >&2
  exit 1
}
export E2E_PALETTE

e2e_setup() {
  local name=$1
  E2E_ARTIFACTS=$(cd "$(dirname "$TALVEN")" && pwd)/e2e-artifacts/$name
  rm -rf "$E2E_ARTIFACTS"
  mkdir -p "$E2E_ARTIFACTS"
  E2E_WORK=$(mktemp -d /tmp/talven-e2e.XXXXXX)
  E2E_PROGRAM_PID=""
  # No options file of the user's reaches the programs.
  export XDG_CONFIG_HOME=$E2E_WORK/.config
}

e2e_cleanup() {
  if [ -n "$E2E_PROGRAM_PID" ] && kill -0 "$E2E_PROGRAM_PID" 2>/dev/null; then
    kill "$E2E_PROGRAM_PID" 2>/dev/null
    wait "$E2E_PROGRAM_PID" 2>/dev/null
  fi
  [ -n "${AV_DIR:-}" ] && av_stop
  [ -n "${E2E_WORK:-}" ] && rm -rf "$E2E_WORK"
}

e2e_fail() {
  echo "FAIL: $*" >&2
  for log in "$E2E_ARTIFACTS"/*.log; do
    [ -s "$log" ] || continue
    echo "--- $log" >&2
    tail -20 "$log" >&2
  done
  exit 1
}

# Starts a program in the working directory in the background; its output goes to the artifacts.
e2e_start() {
  local name
  name=$(basename "$1")
  (cd "$E2E_WORK" && exec "$@") >"$E2E_ARTIFACTS/$name.stdout.log" 2>"$E2E_ARTIFACTS/$name.stderr.log" &
  E2E_PROGRAM_PID=$!
}

# Waits up to the given seconds for the started program to end; sets E2E_EXIT_CODE, or fails.
e2e_wait_exit() {
  local seconds=$1 _
  for _ in $(seq $((seconds * 20))); do
    kill -0 "$E2E_PROGRAM_PID" 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 "$E2E_PROGRAM_PID" 2>/dev/null; then
    e2e_fail "the program was still running ${seconds}s later"
  fi
  wait "$E2E_PROGRAM_PID"
  E2E_EXIT_CODE=$?
  E2E_PROGRAM_PID=""
}

# Finds the window whose title starts with the given name; sets E2E_WINDOW.
e2e_find_window() {
  local title=$1
  E2E_WINDOW=$(timeout 15 xdotool search --sync --name "^$title" 2>/dev/null | head -1)
  [ -n "$E2E_WINDOW" ] || e2e_fail "no window titled '$title' appeared"
}

e2e_window_size() {
  xdotool getwindowgeometry --shell "$E2E_WINDOW" | sed -n 's/^\(WIDTH\|HEIGHT\)=//p' | paste -sd' '
}

# Screenshot of the window into the artifacts; prints the number of distinct colours in it.
e2e_screenshot() {
  local file=$E2E_ARTIFACTS/$1
  /usr/bin/import -window "$E2E_WINDOW" "$file" 2>/dev/null || e2e_fail "no screenshot of the window"
  /usr/bin/convert "$file" -format %k info:
}

# Takes screenshots until the window shows more than one colour (something was drawn), up to the
# given seconds.
e2e_wait_drawn() {
  local file=$1 seconds=$2 colours=0 _
  for _ in $(seq $((seconds * 4))); do
    colours=$(e2e_screenshot "$file")
    [ "$colours" -gt 1 ] && return 0
    sleep 0.25
  done
  e2e_fail "the window still shows a single colour after ${seconds}s"
}

e2e_keys() {
  xdotool windowfocus --sync "$E2E_WINDOW"
  xdotool key --delay 50 "$@"
}

# Records the sound output sink for the given milliseconds as 48 kHz mono s16; prints
# "<peak> <frequency from the half periods>".
e2e_record_output() {
  local milliseconds=$1 file=$E2E_ARTIFACTS/$2
  parec -d vsink.monitor --latency-msec=20 --channels=1 --format=s16le --rate=48000 --raw 2>/dev/null \
    | head -c $((48000 * 2 * milliseconds / 1000)) >"$file"
  python3 - "$file" <<'PY'
import array, sys
samples = array.array("h")
samples.frombytes(open(sys.argv[1], "rb").read())
if sys.byteorder != "little":
    samples.byteswap()
peak = max((abs(s) for s in samples), default=0)
# The frequency from the mean length of the half periods that run from one sign change to the next:
# a loaded machine may leave gaps of silence (exact zeros) in the output, and the halves they cut
# short are left out.
halves = []
before, sign, length = 0, 0, 0  # the sign before the current run, the run's sign and length
for s in samples:
    now = (s > 0) - (s < 0)
    if now == sign:
        length += 1
        continue
    if sign != 0 and before == -sign and now == -sign:
        halves.append(length)
    before, sign, length = sign, now, 1
print(peak, round(48000 * len(halves) / (2 * sum(halves))) if halves else 0)
PY
}

# Number of pixels that differ between two screenshots of the artifacts within a region WxH+X+Y.
e2e_region_difference() {
  local first=$E2E_ARTIFACTS/$1 second=$E2E_ARTIFACTS/$2 region=$3
  /usr/bin/convert "$first" -crop "$region" +repage "$E2E_WORK/first-region.png"
  /usr/bin/convert "$second" -crop "$region" +repage "$E2E_WORK/second-region.png"
  /usr/bin/compare -metric AE "$E2E_WORK/first-region.png" "$E2E_WORK/second-region.png" null: 2>&1 \
    | sed 's/ .*//'
}
