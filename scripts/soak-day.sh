#!/usr/bin/env bash
# A day of talven, headless: 172,800 frames (24 hours of virtual time, a frame being a half of 4096
# samples at 8196.7 Hz) of a 1000 Hz tone, the clock starting at 23:30, driven by a script: a time mark
# (F6 twice) every 1,500 frames, a save (F7, a typed name) every 3,000, a stretch in 640x480 whose
# page-full prompts are answered with a save or Esc, and two long holds at the save prompt (3 and 14
# minutes of virtual time, the prompt's key wait passing 10 ms per scripted pointer move). Samples the
# resident memory of the process as it runs, and checks afterwards:
#   - memory flat after the warm-up (the first 10,000 frames): within 1 MB;
#   - across midnight, the minute labels read 2359Z, 0000Z, 0001Z where due, each label as a fresh run
#     draws it, and at the end of the day the newest label is the minute the day ends in;
#   - every row of the waterfall in those screens holds the tone (the paging left no gap);
#   - every saved file decodes (Pillow) at the screen's size, and there is one for every save.
# Prints the figures; not part of test.sh (a minute or two of processor time).
#
# Usage: scripts/soak-day.sh [path/to/talven] [frames, default 172800; at least 40000]
# (SOAK_KEEP=1 keeps the working directory, its screens and files, and says where it is.)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
talven="$(realpath "${1:-$root/build/talven}")"
frames="${2:-172800}"
[ -x "$talven" ] || { echo "no talven binary at $talven" >&2; exit 2; }
[ "$frames" -ge 40000 ] || { echo "soak-day: at least 40000 frames" >&2; exit 2; }
python=/usr/bin/python3
[ -x "$python" ] || python=python3
"$python" -c 'import PIL' 2>/dev/null || { echo "soak-day: needs Pillow (python3-pil)" >&2; exit 2; }

work=$(mktemp -d /tmp/soak-day.XXXXXX)
[ -n "${SOAK_KEEP:-}" ] && echo "working directory: $work"
talven_pid=""
cleanup() {
  if [ -n "$talven_pid" ]; then kill "$talven_pid" 2>/dev/null || true; fi
  [ -n "${SOAK_KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
readonly date="2026-03-14" start_clock="23:30:00"

# The script and the plan the checks read (plan.txt: what is due when).
"$python" - "$work" "$frames" <<'PY'
import sys
work, frames = sys.argv[1], int(sys.argv[2])
frame_us = 4096 * 122          # a half of the ring at the card's 8196.7 Hz
hold_step_us = 10_000          # a key wait with nothing to read, headless
lines, plan = [], []
busy = []                      # frame ranges the script numbering is spent on
holds = []                     # (frame, minutes) of each hold

def at_seconds(seconds):       # the frame at which the virtual clock has run this long (no holds yet)
    return round(seconds * 1e6 / frame_us)

# Midnight falls 1800 s in: screens at half past each minute around it.
for previous, label, seconds in (("2358", "2359", 1770), ("2359", "0000", 1830), ("0000", "0001", 1890)):
    frame = at_seconds(seconds)
    lines.append(f"{frame} shot midnight-{label}.png")
    plan.append(f"labels midnight-{label}.png {label} {previous}")

def hold(frame, minutes, name):
    steps = minutes * 60 * 1_000_000 // hold_step_us
    lines.append(f"{frame} key F7")
    lines.extend(f"{frame + 1 + i} mouse {600 - i % 2} 20" for i in range(steps))
    lines.append(f"{frame + steps + 1} key Esc")
    busy.append((frame, frame + steps + 1))
    holds.append((frame, minutes))
    plan.append(f"hold {name} {minutes}")
    return steps

hold_a = 5_000
steps_a = hold(hold_a, 3, "save-prompt-3min")
resume = hold_a + steps_a + 2
hires = max(int(frames * 0.3), resume + 500)
hold_b = int(frames * 0.87)
steps_b = 0

def held_s(frame):                # virtual seconds the holds before a frame took
    return sum(minutes * 60 for at, minutes in holds if at < frame)

saves = marks = 0
frame = 1_000
while frame < hold_b - 10:
    if any(a <= frame <= b + 1 for a, b in busy) or hires - 10 <= frame <= hires + 3_100:
        frame += 500
        continue
    if frame % 3_000 == 0:
        saves += 1
        lines += [f"{frame} key F7", f"{frame + 1} type D{saves:05d}", f"{frame + 2} key Enter"]
        plan.append(f"save D{saves:05d}.GIF 640x350")
    elif frame % 1_500 == 0:
        # A pair of presses is timed within the minute (seconds and hundredths), so a pair across a
        # minute's end is no pair, as specified: the pair keeps 1.5 s away from one (the estimate
        # of the virtual time leaves out the prompts' short waits, well under a second).
        mark = frame
        while any(not 1.5 <= (f * frame_us / 1e6 + held_s(f)) % 60 <= 58.5 for f in (mark, mark + 1)):
            mark += 4
        marks += 1
        lines += [f"{mark} key F6", f"{mark + 1} key F6", f"{mark + 3} shot mark-{marks}.png"]
        plan.append(f"mark mark-{marks}.png")
    frame += 500

# 640x480: F5 brings the page-full prompt within a few frames, answered by a save or Esc.
lines += [f"{hires} key F1", f"{hires + 1} key F3"]
for page in range(10):
    f5 = hires + 100 + 300 * page
    lines.append(f"{f5} key F5")
    if page % 2 == 0:
        lines += [f"{f5 + 50} type H{page:05d}", f"{f5 + 51} key Enter"]
        plan.append(f"save H{page:05d}.GIF 640x480")
    else:
        lines.append(f"{f5 + 50} key Esc")
lines += [f"{hires + 3_000} key F1", f"{hires + 3_001} key F3"]

steps_b = hold(hold_b, 14, "save-prompt-14min")
lines.sort(key=lambda line: int(line.split()[0]))
open(f"{work}/day.script", "w").write("\n".join(lines) + "\n")

# Where the day ends: every frame's half plus the holds' key waits.
end_us = frames * frame_us + (steps_a + steps_b) * hold_step_us
end_minute = (23 * 60 + 30 + end_us // 60_000_000) % (24 * 60)
seconds_into_minute = end_us / 1e6 % 60
before = (end_minute - 1) % (24 * 60)
plan.append(f"end {end_minute // 60:02d}{end_minute % 60:02d} {before // 60:02d}{before % 60:02d} "
            f"{seconds_into_minute:.1f}")
open(f"{work}/plan.txt", "w").write("\n".join(plan) + "\n")
print(f"script: {len(lines)} lines, {saves + 5} saves, {marks} marks, 640x480 from frame {hires}, "
      f"holds at frames {hold_a} and {hold_b}")
PY

# Reference labels: a fresh run whose clock reaches each minute 25 s in draws that minute's label
# alone, well below the top of the waterfall.
for label in 2358 2359 0000 0001 $(awk '$1 == "end" {print $2, $3}' "$work/plan.txt"); do
  before=$(date -u -d "$date ${label:0:2}:${label:2:2}:00 25 seconds ago" '+%F %T')
  "$talven" --headless --input tone:1000 --clock "$before" --frames 70 \
    --screenshot "$work/reference-$label.png" >/dev/null
done
echo "load at start: $(uptime)"
began=$(date +%s%N)
(cd "$work" && exec "$talven" --headless --input tone:1000 --clock "$date $start_clock" \
  --frames "$frames" --script "$work/day.script" --screenshot "$work/end.png" \
  --state-dump "$work/state.txt" --log-frames "$work/frames.log") >"$work/talven.out" 2>"$work/talven.err" &
talven_pid=$!
ticks=0
: >"$work/rss.log"
while kill -0 "$talven_pid" 2>/dev/null; do
  rss=$(awk '/^VmRSS/ {print $2}' /proc/"$talven_pid"/status 2>/dev/null || true)
  # Processor time so far (user and system, in clock ticks): the last sample is all but the end.
  ticks=$(awk '{print $14 + $15}' /proc/"$talven_pid"/stat 2>/dev/null || echo "$ticks")
  # The last whole line: the very last may be half written.
  frame=$(tail -c 200 "$work/frames.log" 2>/dev/null | tail -2 | head -1 | awk '{print $2}' || true)
  [ -n "$rss" ] && [ -n "$frame" ] && echo "$frame $rss" >>"$work/rss.log"
  sleep 0.2
done
status=0
wait "$talven_pid" || status=$?
talven_pid=""
ended=$(date +%s%N)
echo "talven: exit code $status, $(((ended - began) / 1000000)) ms of wall time, about" \
  "$(awk -v t="$ticks" -v hz="$(getconf CLK_TCK)" 'BEGIN {printf "%.1f", t / hz}') s of processor time;" \
  "load at end: $(uptime)"

"$python" - "$work" "$frames" "$status" <<'PY'
import os, sys
from PIL import Image
work, frames, status = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
failures = []
plan = [line.split() for line in open(f"{work}/plan.txt")]

def screen(name):
    return Image.open(f"{work}/{name}").convert("RGB")

def label_blocks(image, x0, x1):
    """Runs of rows with anything drawn between x0 and x1 below the top area, as bitmaps."""
    px, (width, height) = image.load(), image.size
    rows = [y for y in range(60, height) if any(px[x, y] != (0, 0, 0) for x in range(x0, x1))]
    blocks, run = [], []
    for y in rows:
        if run and y != run[-1] + 1:
            blocks.append(run)
            run = []
        run.append(y)
    if run:
        blocks.append(run)
    # A label partly scrolled off the top is no label to read.
    return [tuple("".join("#" if px[x, y] != (0, 0, 0) else "." for x in range(x0, x1)) for y in run)
            for run in blocks if run[0] > 60]

references = {}
for name in os.listdir(work):
    if name.startswith("reference-"):
        found = label_blocks(screen(name), 0, 31)
        if len(found) != 1:
            failures.append(f"{name}: {len(found)} labels, expected 1")
        else:
            references[name[len("reference-"):-len(".png")]] = found[0]
def read_labels(image):
    names = {bitmap: label for label, bitmap in references.items()}
    return [names.get(block, "?") for block in label_blocks(image, 0, 31)]

def check_labels(name, expected):
    """The newest labels (the lowest) must read as expected, oldest first; older ones may be any."""
    image = screen(name)
    labels = read_labels(image)
    print(f"{name}: labels top to bottom {labels}, expected the newest {expected}")
    if labels[-len(expected):] != expected:
        failures.append(f"{name}: labels {labels}, expected the newest {expected}")
    return image

def tone_in_every_row(image, name):
    px = image.load()
    bottom = 340 if image.size[1] == 350 else image.size[1]
    empty = [y for y in range(60, bottom) if not any(px[x, y] != (0, 0, 0) for x in range(325, 411))]
    if empty:
        failures.append(f"{name}: {len(empty)} waterfall rows without the tone, from row {empty[0]}")

for entry in plan:
    if entry[0] == "labels":
        tone_in_every_row(check_labels(entry[1], [entry[3], entry[2]]), entry[1])

end_label, previous_label, into_minute = next((e[1], e[2], e[3]) for e in plan if e[0] == "end")
print(f"the day ends {into_minute} s into {end_label}Z by the plan")
tone_in_every_row(check_labels("end.png", [previous_label, end_label]), "end.png")

marks = [e[1] for e in plan if e[0] == "mark"]
missing = [name for name in marks if not label_blocks(screen(name), 599, 640)]
seen = len(marks) - len(missing)
print(f"time marks: {seen} of {len(marks)} screens show a mark label at the right edge"
      + (f" (not: {', '.join(missing)})" if missing else ""))
if missing:
    failures.append(f"only {seen} of {len(marks)} marks seen")

saves = [(e[1], e[2]) for e in plan if e[0] == "save"]
bad = []
for name, size in saves:
    try:
        with Image.open(f"{work}/{name}") as gif:
            gif.load()
            if gif.format != "GIF" or f"{gif.size[0]}x{gif.size[1]}" != size:
                bad.append(f"{name}: {gif.format} {gif.size}")
    except (OSError, ValueError) as error:
        bad.append(f"{name}: {error}")
files = sorted(f for f in os.listdir(work) if f.upper().endswith(".GIF"))
print(f"saved files: {len(files)} for {len(saves)} saves, {len(saves) - len(bad)} decode at the screen's size")
failures += bad
if len(files) != len(saves):
    failures.append(f"{len(files)} files for {len(saves)} saves")

samples = [tuple(map(int, line.split())) for line in open(f"{work}/rss.log") if len(line.split()) == 2]
warm = [kb for frame, kb in samples if frame >= 10_000]
if warm:
    first = [kb for frame, kb in samples if frame < 10_000]
    print(f"resident memory: {len(samples)} samples; before frame 10,000 {min(first, default=0)}.."
          f"{max(first, default=0)} kB; after it {min(warm)}..{max(warm)} kB "
          f"(range {max(warm) - min(warm)} kB), last {samples[-1][1]} kB at frame {samples[-1][0]}")
    tenth = max(frames // 10, 1)
    trajectory = {}
    for frame, kb in samples:
        trajectory.setdefault(frame // tenth, kb)
    print("resident memory at each tenth of the day: " +
          ", ".join(f"{k * tenth}: {kb} kB" for k, kb in sorted(trajectory.items())))
    if max(warm) - min(warm) > 1024:
        failures.append(f"memory moved by {max(warm) - min(warm)} kB after the warm-up")
else:
    failures.append("no memory samples after the warm-up")

state = dict(line.strip().split("=", 1) for line in open(f"{work}/state.txt"))
print(f"state: frames={state.get('frames')} MaxFreqText={state.get('MaxFreqText')}")
if state.get("frames") != str(frames):
    failures.append(f"{state.get('frames')} frames run, expected {frames}")
err = open(f"{work}/talven.err").read().strip()
if err:
    failures.append(f"standard error: {err[:300]}")
if status != 0:
    failures.append(f"exit code {status}")
for failure in failures:
    print("FAIL:", failure)
print("soak-day: " + ("failed" if failures else "passed"))
sys.exit(1 if failures else 0)
PY
