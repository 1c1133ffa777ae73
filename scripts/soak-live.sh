#!/usr/bin/env bash
# An hour of talven in a window under Xvfb, capturing a 1000 Hz tone from a private PulseAudio, as an
# operator leaves it running: a save (F7), the 640x480 mode with its page-full prompt held for 14
# minutes while the sound server is killed and started again, a second restart while the waterfall
# runs, the save prompt held for 5 minutes, time marks (F6 twice) and the test tone (Alt-=), then
# Alt-X. Samples the resident memory every 5 s and logs every frame (--log-frames). Prints the
# figures and fails unless memory stays flat after the warm-up (within 1 MB), the waterfall never
# stops outside the prompts (no gap between rows over 5 s), rows come again within 2 s of each
# prompt's end, the tone is the strongest frequency again after each restart, every saved file
# decodes, and the exit code is 0. Not part of test.sh: it takes the given minutes of wall time
# (little processor time).
#
# Usage: scripts/soak-live.sh [path/to/talven] [minutes, default 60; the plan scales with it]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
talven="$(realpath "${1:-$root/build/talven}")"
minutes="${2:-60}"
[ -x "$talven" ] || { echo "no talven binary at $talven" >&2; exit 2; }
python=/usr/bin/python3
[ -x "$python" ] || python=python3
# shellcheck source=av-env.sh
source "$root/scripts/av-env.sh"

work=$(mktemp -d /tmp/soak-live.XXXXXX)
talven_pid="" player_pid="" sampler_pid=""
cleanup() {
  local pid
  for pid in $sampler_pid $player_pid $talven_pid; do kill "$pid" 2>/dev/null || true; done
  for pid in $sampler_pid $player_pid $talven_pid; do wait "$pid" 2>/dev/null || true; done
  [ -n "$AV_DIR" ] && av_stop
  rm -rf "$work"
}
trap cleanup EXIT
av_start || { echo "no display or sound server" >&2; exit 2; }

# A second of 1000 Hz, played over and over into the sink by a player that is started again with
# the server.
av_write_tone "$work/tone.raw" 1000 1 9000
start_player() {
  av_start_loop "$work/tone.raw"
  player_pid=$AV_LOOP_PID
}
stop_player() {
  av_stop_loop
  player_pid=""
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

started=$(date +%s)
note() {
  echo "$(($(date +%s) - started)) s: $*"
  echo "$(date +%s%6N) $*" >>"$work/events.log"
}
# Seconds into the run, scaled from the hour's plan.
at() {
  local target=$(($1 * minutes * 60 / 3600)) now
  now=$(($(date +%s) - started))
  [ "$target" -gt "$now" ] && sleep $((target - now))
  return 0
}
last_frame() { tail -1 "$work/frames.log" 2>/dev/null | awk '{print $2}'; }
# Waits until no row has come for 2 s (the program waits at a prompt).
wait_prompt() {
  local before after _
  for _ in $(seq 60); do
    before=$(last_frame)
    sleep 2
    after=$(last_frame)
    [ "$before" = "$after" ] && return 0
  done
  echo "soak-live: no prompt held the waterfall" >&2
  exit 1
}
keys() {
  xdotool windowfocus --sync "$window"
  xdotool key --delay 80 "$@"
}
holds="$work/holds.log"  # wall-clock microseconds of each prompt's start and end
hold_begins() { echo "begin $(date +%s%6N)" >>"$holds"; }
hold_ends() { echo "end $(date +%s%6N)" >>"$holds"; }

start_player
(cd "$work" && exec "$talven" --log-frames "$work/frames.log") >"$work/talven.out" 2>"$work/talven.err" &
talven_pid=$!
(while kill -0 "$talven_pid" 2>/dev/null; do
  echo "$(date +%s) $(awk '/^VmRSS/ {print $2}' /proc/"$talven_pid"/status 2>/dev/null)"
  sleep 5
done) >"$work/rss.log" &
sampler_pid=$!
window=$(timeout 30 xdotool search --sync --name '^talven' | head -1)
[ -n "$window" ] || { echo "soak-live: no window" >&2; exit 1; }
note "running"

at 120
keys F7 L I V E 1 Return
note "saved LIVE1.GIF"

at 300
keys F1 F3
sleep 3
keys F5
hold_begins
wait_prompt
note "640x480 page-full prompt held"
at 600
restart_server
at 1140
keys Escape
hold_ends
note "page-full prompt left with Esc"
sleep 3
keys F1 F3
note "back in 640x350"

at 1500
restart_server

at 1800
keys F7
hold_begins
wait_prompt
note "save prompt held"
at 2100
keys L I V E 2 Return
hold_ends
note "saved LIVE2.GIF after the hold"

# Marks every two minutes and the test tone on and off every five until the end.
for second in $(seq 2160 120 3480); do
  at "$second"
  keys F6 F6
  if [ $((second % 300)) -lt 120 ]; then keys alt+equal; fi
done
at 3570
keys alt+x
status=0
for _ in $(seq 100); do kill -0 "$talven_pid" 2>/dev/null || break; sleep 0.1; done
wait "$talven_pid" || status=$?
talven_pid=""
wait "$sampler_pid" 2>/dev/null || true
sampler_pid=""
note "talven ended with exit code $status"

"$python" - "$work" "$status" "$restarts" "$minutes" <<'PY'
import os, sys
from PIL import Image
work, status, restarts, minutes = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
failures = []

rss = [(int(t), int(kb)) for t, kb in (line.split() for line in open(f"{work}/rss.log") if len(line.split()) == 2)]
start = rss[0][0]
warm = [kb for t, kb in rss if t - start >= 180 * minutes / 60]
print(f"resident memory: {len(rss)} samples; at start {rss[0][1]} kB, after warm-up "
      f"{min(warm)}..{max(warm)} kB (range {max(warm) - min(warm)} kB), at the end {rss[-1][1]} kB")
if max(warm) - min(warm) > 1024:
    failures.append(f"memory moved by {max(warm) - min(warm)} kB after the warm-up")

frames = [line.split() for line in open(f"{work}/frames.log")]
times = [int(f[0]) for f in frames]
holds = [int(line.split()[1]) for line in open(f"{work}/holds.log")]
spans = list(zip(holds[0::2], holds[1::2]))
def in_hold(a, b):
    return any(begin - 2_000_000 <= a and b <= end + 2_000_000 for begin, end in spans)
gaps = [(b - a, a, b) for a, b in zip(times, times[1:])]
free = [g for g in gaps if not in_hold(g[1], g[2])]
worst = max(free)[0] / 1e6 if free else 0
events = [(int(line.split(" ", 1)[0]), line.split(" ", 1)[1].strip()) for line in open(f"{work}/events.log")]
def near(moment):
    before = [text for when, text in events if when <= moment]
    return f"after '{before[-1]}'" if before else "at the start"
for gap, a, b in sorted(free, reverse=True)[:3]:
    print(f"gap of {gap / 1e6:.2f} s between rows {(a - times[0]) / 1e6:.0f} s into the run, {near(a)}")
print(f"rows: {len(frames)}; longest gap between rows outside the prompts {worst:.2f} s; "
      f"prompts held {', '.join(f'{(e - b) / 60e6:.1f} min' for b, e in spans)}")
# A row is due every half second; a loaded machine may miss a few, a stopped waterfall misses them all.
if worst > 5.0:
    failures.append(f"the waterfall stopped for {worst:.1f} s outside the prompts")
for begin, end in spans:
    after = [t for t in times if t > end]
    if not after or after[0] - end > 2_000_000:
        failures.append("rows did not come again within 2 s of a prompt's end")
    else:
        print(f"first row {(after[0] - end) / 1e6:.2f} s after a prompt's end")
tone = sum(1 for f in frames if abs(int(f[2]) - 1000) <= 2)
print(f"rows with 1000 Hz strongest: {tone} of {len(frames)}; sound server restarts: {restarts}")
err = open(f"{work}/talven.err").read()
lost, back = err.count("sound input lost"), err.count("sound input back")
print(f"standard error: {lost} 'sound input lost', {back} 'sound input back'; other lines: "
      f"{[l for l in err.splitlines() if 'sound input' not in l]}")
if back < restarts:
    failures.append("the input did not come back after every restart")
# After each restart the tone is the strongest frequency again within 15 s of rows coming (a held
# prompt puts off the rows).
for line in open(f"{work}/events.log"):
    when, text = line.split(" ", 1)
    if not text.startswith("sound server started again"):
        continue
    since = max([int(when)] + [end for begin, end in spans if begin <= int(when) <= end])
    rows = [f for f in frames if since < int(f[0]) <= since + 15_000_000]
    heard = sum(1 for f in rows if abs(int(f[2]) - 1000) <= 2)
    print(f"after the restart at {(int(when) - times[0]) / 1e6:.0f} s: {heard} of {len(rows)} rows "
          "in the next 15 s with 1000 Hz strongest")
    if heard < 5:
        failures.append("the tone did not come back after a restart")
for name in sorted(f for f in os.listdir(work) if f.upper().endswith(".GIF")):
    with Image.open(f"{work}/{name}") as image:
        image.load()
        print(f"{name}: {image.size[0]}x{image.size[1]}, decodes")
saved = [f for f in os.listdir(work) if f.upper().endswith(".GIF")]
if len(saved) != 2:
    failures.append(f"{len(saved)} saved files, expected 2")
print(f"exit code {status}")
if status != 0:
    failures.append(f"exit code {status}")
for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
PY
