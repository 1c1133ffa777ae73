#!/usr/bin/env bash
# Measures talven's live capture for real, under Xvfb with a PulseAudio null sink:
#   1. the start-up (launch to first row, with the sound already playing and the source running, as
#      a live microphone's is) and the steady-state CPU use (share of one core, user + system time of
#      the process over the run) and wake-ups while a keyed carrier in noise plays into the capture
#      device, as from a microphone: for the CPU run talven is the only reader of the source (the
#      harness's own low-latency reader is stopped, and the player asks for a long latency), so the
#      sound server sends it packets at its own request;
#   2. the capture path's delay: from the moment a half's last sample comes out of the capture device
#      (the sink's monitor) to the moment talven logs that half's row (--log-frames; the log line is
#      written after the row was drawn and presented). scripts/measure_capture_delay.py brackets it
#      with tone bursts in silence; see there for the method.
# The load of the machine is printed with the figures: the CPU share is of the process alone, but a
# busy machine delays its wake-ups.
#
# Usage: scripts/measure-capture.sh [path/to/talven] [cpu-seconds] [bursts]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
talven="${1:-$root/build/talven}"
cpu_seconds="${2:-60}"
bursts="${3:-18}"
warmup_seconds=5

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

# The CPU run's signal: a keyed 1 kHz carrier in noise, played at the sink's own rate (48 kHz, 16 bit)
# as a microphone would reach it; played at the capture's 8197 Hz instead, the sink's resampling
# hands the capture stream in chunks of a few samples and the sound server's client code in talven
# costs about twice as much.
python3 - "$work" "$cpu_seconds" "$warmup_seconds" <<'PY'
import array, math, random, sys
work, seconds, warmup = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rate = 48000
random.seed(7)
total = (seconds + warmup + 10) * rate
samples = array.array("h", (int((7000 if (i // 23400) % 2 else 0) * math.sin(2 * math.pi * 1000 * i / rate)
                                + random.uniform(-900, 900)) for i in range(total)))
if sys.byteorder != "little":
    samples.byteswap()
with open(f"{work}/feed.raw", "wb") as out:
    out.write(samples.tobytes())
PY

# The sound plays before talven starts, as a microphone's would: the start-up figure is from the
# launch to the first row logged (drawn and presented).
pacat --playback -d vsink --rate=48000 --format=s16le --channels=1 --raw --latency-msec=250 "$work/feed.raw" &
feeder_pid=$!
sleep 1
log="$work/frames.log"
launch_us=$(($(date +%s%N) / 1000))
"$talven" --input default --log-frames "$log" >"$work/talven.out" 2>&1 &
talven_pid=$!
for _ in $(seq 100); do [ -s "$log" ] && break; sleep 0.1; done
[ -s "$log" ] || { echo "talven wrote no frame log:" >&2; cat "$work/talven.out" >&2; exit 1; }
echo "start-up: first row $(awk -v launch="$launch_us" 'NR == 1 {printf "%.0f", ($1 - launch) / 1000}' "$log") ms after launch"

# From here on nothing but talven's own request sets the source's pace.
kill "$AV_KEEP_PID" 2>/dev/null || true
wait "$AV_KEEP_PID" 2>/dev/null || true
AV_KEEP_PID=""
sleep "$warmup_seconds"
ticks() { awk '{print $14 + $15}' "/proc/$talven_pid/stat"; }
# Wake-ups: voluntary context switches of all of talven's threads.
wakeups() { cat /proc/"$talven_pid"/task/*/status | awk '/^voluntary_ctxt_switches/ {n += $2} END {print n}'; }
# Per thread: "tid name ticks wake-ups", to see where the time goes.
threads() {
  local task
  for task in /proc/"$talven_pid"/task/*; do
    echo "${task##*/} $(tr ' ' '_' <"$task/comm") $(sed 's/^.*) //' "$task/stat" | awk '{print $12 + $13}') \
$(awk '/^voluntary_ctxt_switches/ {print $2}' "$task/status")"
  done
}
threads >"$work/threads.start"
start_ticks=$(ticks); start_wakeups=$(wakeups); start_ns=$(date +%s%N)
sleep "$cpu_seconds"
end_ticks=$(ticks); end_wakeups=$(wakeups); end_ns=$(date +%s%N)
threads >"$work/threads.end"
kill "$feeder_pid" 2>/dev/null || true; wait "$feeder_pid" 2>/dev/null || true; feeder_pid=""
cpu_percent=$(python3 -c "import os,sys; t=(int(sys.argv[2])-int(sys.argv[1]))/os.sysconf('SC_CLK_TCK'); \
w=(int(sys.argv[4])-int(sys.argv[3]))/1e9; print(f'{100*t/w:.2f}')" "$start_ticks" "$end_ticks" "$start_ns" "$end_ns")
frames_during=$(wc -l <"$log")
echo "CPU use, steady state with live input: $cpu_percent % of one core ($cpu_seconds s; load: $(uptime))"
echo "wake-ups of talven's threads: $(((end_wakeups - start_wakeups) * 1000000000 / (end_ns - start_ns))) a second"
echo "by thread (CPU % of one core, wake-ups a second):"
awk -v seconds="$cpu_seconds" -v hz="$(getconf CLK_TCK)" 'NR == FNR {ticks[$1] = $3; waits[$1] = $4; next}
  {printf "  %-16s %5.2f %%  %4.0f /s\n", $2, 100 * ($3 - ticks[$1]) / hz / seconds, ($4 - waits[$1]) / seconds}' \
  "$work/threads.start" "$work/threads.end"
echo "frames logged so far: $frames_during; CpuTime values: $(awk '{print $4}' "$log" | sort -n | uniq -c | tr '\n' ' ')"

# Delay: bursts in silence, seen leaving the capture device and arriving in the log.
echo "load before the delay run: $(uptime)"
python3 "$root/scripts/measure_capture_delay.py" "$log" "$bursts" "$work"
[ -n "${MEASURE_KEEP_LOG:-}" ] && cp "$log" "$MEASURE_KEEP_LOG"
kill "$talven_pid" 2>/dev/null || true; wait "$talven_pid" 2>/dev/null || true; talven_pid=""
