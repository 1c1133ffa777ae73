#!/usr/bin/env bash
# An hour of the grabber live: talven in a window under Xvfb, capturing a 1000 Hz tone from a private
# PulseAudio, with --grab-every 1 and an upload (--grab-run) that copies each picture; the sound server
# is killed and started again twice (at 20 and 40 minutes). A reader polls latest.png and index.html
# every 0.2 s as a web server's visitors would. At the end the upload is made to hang, deaf to SIGTERM,
# and talven is sent SIGTERM while it runs. Prints the figures and fails unless:
#   - there is one picture for every minute that passed (sixty in the hour), each handed to the upload;
#   - the reader never saw a truncated or undecodable latest.png (Pillow decodes it in full) nor a page
#     cut short;
#   - SIGTERM ended talven in under 5 s with the hung upload running, and nothing of the upload is left;
#   - the exit code is that of a quit request (0) and no temporary file is left.
# Not part of test.sh: it takes the given minutes of wall time (little processor time).
#
# Usage: scripts/soak-grab-live.sh [path/to/talven] [minutes, default 60; the restarts scale with it]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
talven="$(realpath "${1:-$root/build/talven}")"
minutes="${2:-60}"
[ -x "$talven" ] || { echo "no talven binary at $talven" >&2; exit 2; }
python=/usr/bin/python3
[ -x "$python" ] || python=python3
"$python" -c 'import PIL' 2>/dev/null || { echo "soak-grab-live: needs Pillow (python3-pil)" >&2; exit 2; }
# shellcheck source=av-env.sh
source "$root/scripts/av-env.sh"

work=$(mktemp -d /tmp/soak-grab-live.XXXXXX)
talven_pid="" player_pid="" reader_pid=""
cleanup() {
  local pid
  for pid in $reader_pid $player_pid $talven_pid; do kill "$pid" 2>/dev/null || true; done
  for pid in $reader_pid $player_pid $talven_pid; do wait "$pid" 2>/dev/null || true; done
  [ -n "$AV_DIR" ] && av_stop
  [ -n "${SOAK_KEEP:-}" ] && echo "working directory: $work" || rm -rf "$work"
}
trap cleanup EXIT
av_start || { echo "no display or sound server" >&2; exit 2; }
export XDG_CONFIG_HOME="$work/config"

av_write_tone "$work/tone.raw" 1000 1 9000
start_player() {
  av_start_loop "$work/tone.raw"
  player_pid=$AV_LOOP_PID
}
stop_player() {
  av_stop_loop
  player_pid=""
}
started=$(date +%s)
note() { echo "$(($(date +%s) - started)) s: $*"; }
at() {
  local target=$(($1 * minutes * 60 / 3600)) now
  now=$(($(date +%s) - started))
  [ "$target" -gt "$now" ] && sleep $((target - now))
  return 0
}
restarts=0
restart_server() {
  stop_player
  av_kill_pulse
  note "sound server killed"
  sleep 3
  av_start_pulse "pulse-$((restarts + 2)).log"
  start_player
  restarts=$((restarts + 1))
  note "sound server started again"
}

# The upload: a copy of the picture; once "hang" exists, a run that ignores SIGTERM and never ends,
# with a child of its own that does the same.
mkdir "$work/pictures" "$work/uploaded"
cat >"$work/upload" <<SH
#!/bin/sh
echo "start \$\$ \$(date +%s.%N) \$1" >>"$work/runs.log"
if [ -e "$work/hang" ]; then
  trap '' TERM
  sleep 100000 &
  echo "hung \$\$ \$!" >>"$work/runs.log"
  while :; do sleep 1; done
fi
cp "\$1" "$work/uploaded/"
SH
chmod +x "$work/upload"

start_player
(cd "$work" && exec "$talven" --grab "$work/pictures" --grab-every 1 --grab-run "$work/upload") \
  >"$work/talven.out" 2>"$work/talven.err" &
talven_pid=$!
first_second=$(date +%s)
"$python" - "$work" "$talven_pid" >"$work/reader.txt" <<'PY' &
import io, os, sys, time
from PIL import Image
work, pid = sys.argv[1], int(sys.argv[2])
pictures = os.path.join(work, "pictures")
reads = bad_png = bad_page = 0
while os.path.exists(f"/proc/{pid}"):
    try:
        data = open(os.path.join(pictures, "latest.png"), "rb").read()
        reads += 1
        try:
            with Image.open(io.BytesIO(data)) as image:
                image.load()
                if image.size != (640, 350) and image.size != (640, 480):
                    raise ValueError(image.size)
        except Exception as error:
            bad_png += 1
            print(f"bad latest.png ({len(data)} bytes): {error}", flush=True)
    except FileNotFoundError:
        pass
    try:
        page = open(os.path.join(pictures, "index.html"), encoding="utf-8").read()
        if not page.endswith("</html>\n") or "<img id=\"newest\"" not in page:
            bad_page += 1
            print(f"bad index.html ({len(page)} characters)", flush=True)
    except FileNotFoundError:
        pass
    time.sleep(0.2)
print(f"reads {reads} bad_png {bad_png} bad_page {bad_page}", flush=True)
PY
reader_pid=$!
note "running"

at 1200
restart_server
at 2400
restart_server
at 3540
touch "$work/hang"
note "the upload hangs from now on"
for _ in $(seq 150); do grep -q '^hung ' "$work/runs.log" 2>/dev/null && break; sleep 1; done
grep -q '^hung ' "$work/runs.log" || { echo "soak-grab-live: no upload hung" >&2; exit 1; }
last_second=$(date +%s)
read -r _ hung_pid hung_child < <(grep '^hung ' "$work/runs.log" | tail -1)
note "upload $hung_pid hangs (its child $hung_child); SIGTERM to talven"
term_at=$(date +%s%N)
kill -TERM "$talven_pid"
status=0
wait "$talven_pid" || status=$?
end_at=$(date +%s%N)
talven_pid=""
wait "$reader_pid" || true
reader_pid=""
# Whatever of the upload is still there a second later, bar a zombie waiting for whoever adopted it.
sleep 1
left=""
for pid in "$hung_pid" "$hung_child"; do
  state=$(sed 's/.*) \(.\).*/\1/' "/proc/$pid/stat" 2>/dev/null || true)
  [ -n "$state" ] && [ "$state" != Z ] && left="$left $pid"
done

"$python" - "$work" "$status" "$(((end_at - term_at) / 1000000))" "$first_second" "$last_second" "$restarts" "$left" <<'PY'
import os, re, sys
work, status, stop_ms, first, last, restarts, left = sys.argv[1:8]
status, stop_ms, first, last = int(status), int(stop_ms), int(first), int(last)
names = sorted(n for n in os.listdir(os.path.join(work, "pictures")) if re.match(r"^\d{8}-\d{4}Z\.png$", n))
temps = [n for n in os.listdir(os.path.join(work, "pictures")) if n.endswith(".tmp")]
uploaded = set(os.listdir(os.path.join(work, "uploaded")))
minutes_passed = last // 60 - first // 60
reader = open(os.path.join(work, "reader.txt")).read().splitlines()
counts = dict(zip(reader[-1].split()[0::2], map(int, reader[-1].split()[1::2]))) if reader else {}
errors = open(os.path.join(work, "talven.err")).read().splitlines()
checks = []
def check(ok, what):
    checks.append(ok)
    print(("ok   " if ok else "FAIL ") + what)
check(len(names) == minutes_passed, f"{len(names)} pictures for {minutes_passed} minutes passed")
check(set(names[:-1]) <= uploaded, f"{len(uploaded)} uploaded, every picture but the last (whose upload hung)")
check(counts.get("reads", 0) > 0 and counts.get("bad_png", 1) == 0 and counts.get("bad_page", 1) == 0,
      f"the reader read latest.png {counts.get('reads')} times: {counts.get('bad_png')} bad; "
      f"{counts.get('bad_page')} bad pages")
check(stop_ms < 5000, f"SIGTERM ended talven in {stop_ms} ms with the upload hung")
check(not left.strip(), f"nothing of the upload left ({left.strip() or 'none'})")
check(status == 0, f"exit code {status}")
check(not temps, f"no temporary file left ({temps})")
check(int(restarts) == 2, f"{restarts} sound server restarts")
print(f"     {len(errors)} lines on standard error, every one starting 'talven: ': "
      f"{all(e.startswith('talven: ') for e in errors)}")
for e in errors[-6:]:
    print("     " + e)
sys.exit(0 if all(checks) else 1)
PY
