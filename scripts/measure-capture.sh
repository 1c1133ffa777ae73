#!/usr/bin/env bash
# Measures talven's live capture for real, under Xvfb with a PulseAudio null sink:
#   1. steady-state CPU use over 60 s (share of one core) while a signal plays into the capture device;
#   2. the delay from a sound reaching the capture device to the waterfall row that shows it.
# The delay uses the per-frame log (--log-frames FILE, one line per frame:
#   <wall-clock microseconds since the epoch> <frame> <MaxFreq> [<CpuTime>]).
# Tone bursts of distinct frequencies start at known wall times; a burst is shown in the first row
# whose MaxFreq becomes its frequency. That delay spans the capture path plus up to one half
# (0.5 s), by where the burst's start falls in the half; the smallest of several bursts approaches the
# path alone. If the log's first field is the program's own monotonic time instead of wall time, it
# is placed on the wall clock by the launch time (a few milliseconds less exact).
#
# Usage: scripts/measure-capture.sh [path/to/talven] [cpu-seconds]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
talven="${1:-$root/build/talven}"
cpu_seconds="${2:-60}"
warmup_seconds=5
bursts=(700 1100 800 1300 900 1200 750 1050 850 1250)
rate_hz=8197

[ -x "$talven" ] || { echo "no talven binary at $talven" >&2; exit 2; }
# shellcheck source=av-env.sh
source "$root/scripts/av-env.sh"

work=$(mktemp -d /tmp/measure-capture.XXXXXX)
talven_pid="" feeder_pid="" burst_pid=""
cleanup() {
  for pid in $burst_pid $feeder_pid $talven_pid; do kill "$pid" 2>/dev/null || true; done
  for pid in $burst_pid $feeder_pid $talven_pid; do wait "$pid" 2>/dev/null || true; done
  av_stop
  rm -rf "$work"
}
trap cleanup EXIT
av_start || { echo "no display or sound server" >&2; exit 2; }

# Signals, unsigned 8-bit mono at the capture rate: a keyed carrier in noise for the CPU run, and one
# burst file per frequency.
python3 - "$work" "$rate_hz" "$cpu_seconds" "$warmup_seconds" "${bursts[@]}" <<'PY'
import math, random, sys
work, rate, seconds, warmup = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
random.seed(7)
total = (seconds + warmup + 10) * rate
with open(f"{work}/feed.raw", "wb") as out:
    out.write(bytes(max(0, min(255, int(128 + (30 if (i // 4000) % 2 else 0) * math.sin(2 * math.pi * 1000 * i / rate)
                                  + random.uniform(-4, 4)))) for i in range(total)))
for hz in map(float, sys.argv[5:]):
    with open(f"{work}/burst{int(hz)}.raw", "wb") as out:
        out.write(bytes(int(128 + 60 * math.sin(2 * math.pi * hz * i / rate)) for i in range(rate)))
PY

log="$work/frames.log"
launch_us=$(date +%s%6N)
"$talven" --input default --log-frames "$log" >"$work/talven.out" 2>&1 &
talven_pid=$!
for _ in $(seq 100); do [ -s "$log" ] && break; sleep 0.1; done
[ -s "$log" ] || { echo "talven wrote no frame log:" >&2; cat "$work/talven.out" >&2; exit 1; }

pacat --playback -d vsink --rate=$rate_hz --format=u8 --channels=1 --raw --latency-msec=20 "$work/feed.raw" &
feeder_pid=$!
sleep "$warmup_seconds"
ticks() { awk '{print $14 + $15}' "/proc/$talven_pid/stat"; }
start_ticks=$(ticks); start_ns=$(date +%s%N)
sleep "$cpu_seconds"
end_ticks=$(ticks); end_ns=$(date +%s%N)
kill "$feeder_pid" 2>/dev/null || true; wait "$feeder_pid" 2>/dev/null || true; feeder_pid=""
cpu_percent=$(python3 -c "import os,sys; t=(int(sys.argv[2])-int(sys.argv[1]))/os.sysconf('SC_CLK_TCK'); \
w=(int(sys.argv[4])-int(sys.argv[3]))/1e9; print(f'{100*t/w:.2f}')" "$start_ticks" "$end_ticks" "$start_ns" "$end_ns")
frames_during=$(wc -l <"$log")

# Delay: silence, then bursts 2.3 s apart so each lands at another place in the half.
sleep 2
: >"$work/bursts"
for hz in "${bursts[@]}"; do
  echo "$hz $(date +%s%6N)" >>"$work/bursts"
  pacat --playback -d vsink --rate=$rate_hz --format=u8 --channels=1 --raw --latency-msec=10 "$work/burst$hz.raw" &
  burst_pid=$!
  sleep 2.3
  wait "$burst_pid" 2>/dev/null || true; burst_pid=""
done
sleep 1.5
kill "$talven_pid" 2>/dev/null || true; wait "$talven_pid" 2>/dev/null || true; talven_pid=""

python3 - "$log" "$work/bursts" "$launch_us" "$cpu_percent" "$frames_during" <<'PY'
import statistics, sys
log, bursts_path, launch_us, cpu, frames = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5]
rows = []
for line in open(log):
    fields = line.split()
    if len(fields) < 3:
        continue
    t = int(fields[0])
    if t < 10**15:  # the program's own clock, microseconds since it started
        t += launch_us
    try:
        rows.append((t, int(fields[2]), fields[3] if len(fields) > 3 else "?"))
    except ValueError:
        pass
print(f"CPU use, steady state with live input: {cpu} % of one core")
cpu_times = [r[2] for r in rows]
print(f"frames logged: {len(rows)}; CpuTime values seen: {sorted(set(cpu_times))[:12]}")
delays = []
low_bounds = []
for line in open(bursts_path):
    hz, started_us = int(line.split()[0]), int(line.split()[1])
    # The first row after the start whose MaxFreq turns to the burst's (silence leaves it unchanged).
    shown = None
    for k, (t, freq, _) in enumerate(rows):
        if t > started_us and abs(freq - hz) <= 8 and (k == 0 or abs(rows[k - 1][1] - hz) > 8):
            shown = k
            break
    if shown is None:
        print(f"burst {hz} Hz: not seen")
        continue
    delays.append((rows[shown][0] - started_us) / 1000)
    if shown > 0:
        low_bounds.append((rows[shown - 1][0] - started_us) / 1000)
    print(f"burst {hz} Hz: row after {delays[-1]:.0f} ms")
if delays:
    print(f"sound to row: min {min(delays):.0f} ms, median {statistics.median(delays):.0f} ms, "
          f"max {max(delays):.0f} ms (includes 0 to 500 ms of the half still filling)")
    # The row before did not show the burst, the row that did, did: the capture path's own delay lies
    # between the largest 'row before' and the smallest 'row that showed it' over all bursts.
    print(f"capture path alone (sound in to the end of the half that holds it, plus the frame): "
          f"between {max(low_bounds + [0]):.0f} and {min(delays):.0f} ms")
PY
