#!/usr/bin/env bash
# Measures what talven's live path costs the machine, under Xvfb with a PulseAudio null sink, for one
# or more builds side by side in one sitting (so a busy machine weighs on all of them alike):
#   - CPU of talven (user + system time of the whole process, from /proc/PID/stat, as a share of one
#     core), its wake-ups a second (voluntary + involuntary context switches of all its threads, from
#     /proc/PID/task/*/status) and its resident memory (VmRSS at the end);
#   - the sound server's own CPU over the same time, and over as long with the server idle (no client
#     at all), so what talven asks of it shows against the server's own noise;
#   - the "CPU Time=" values of the frames logged (--log-frames), which must not change.
# Each build runs in these settings, in turn, `runs` times:
#   alone   talven is the server's only client, recording the silent sink's monitor;
#   tone    a 1 kHz tone in noise plays into the sink (the player asks for 250 ms of latency), and
#           talven alone sets the pace of the monitor, as with a microphone;
#   reader  as tone, with a fast reader (10 ms of latency) on the same monitor beside talven, as on a
#           desktop where other programs listen too;
#   grab    as reader, with --grab-every 1 (a picture a minute); the run is at least 130 s long so it
#           holds two pictures.
# The load of the machine is printed with each round. Figures: min/median/max over the runs.
#
# Usage: scripts/measure-live.sh [-s SECONDS] [-r RUNS] [-o SETTINGS] TALVEN [TALVEN...]
#   SETTINGS: a comma-separated choice of idle,alone,tone,reader,grab (default all)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds=30
runs=3
settings="idle,alone,tone,reader,grab"
while getopts "s:r:o:" flag; do
  case $flag in
    s) seconds=$OPTARG ;;
    r) runs=$OPTARG ;;
    o) settings=$OPTARG ;;
    *)
      echo "usage: $0 [-s SECONDS] [-r RUNS] [-o SETTINGS] TALVEN [TALVEN...]" >&2
      exit 2
      ;;
  esac
done
shift $((OPTIND - 1))
[ $# -ge 1 ] || {
  echo "usage: $0 [-s SECONDS] [-r RUNS] [-o SETTINGS] TALVEN [TALVEN...]" >&2
  exit 2
}
for talven in "$@"; do [ -x "$talven" ] || { echo "no talven binary at $talven" >&2; exit 2; }; done
warmup_seconds=4
grab_seconds=$((seconds > 130 ? seconds : 130))
hz=$(getconf CLK_TCK)

# shellcheck source=av-env.sh
source "$root/scripts/av-env.sh"
work=$(mktemp -d /tmp/measure-live.XXXXXX)
talven_pid="" feeder_pid="" reader_pid=""
stop_clients() {
  local pid
  for pid in $talven_pid $reader_pid $feeder_pid; do kill "$pid" 2>/dev/null || true; done
  for pid in $talven_pid $reader_pid $feeder_pid; do wait "$pid" 2>/dev/null || true; done
  talven_pid="" feeder_pid="" reader_pid=""
}
cleanup() {
  stop_clients
  av_stop
  rm -rf "$work"
}
trap cleanup EXIT
av_start || { echo "no display or sound server" >&2; exit 2; }
# The harness's own reader would pace the monitor in every setting: each setting starts what it needs.
kill "$AV_KEEP_PID" 2>/dev/null || true
wait "$AV_KEEP_PID" 2>/dev/null || true
AV_KEEP_PID=""

python3 - "$work/feed.raw" $((grab_seconds + warmup_seconds + 10)) <<'PY'
import array, math, random, sys
path, seconds = sys.argv[1], int(sys.argv[2])
rate = 48000
random.seed(7)
samples = array.array("h", (int((7000 if (i // 23400) % 2 else 0) * math.sin(2 * math.pi * 1000 * i / rate)
                                + random.uniform(-900, 900)) for i in range(seconds * rate)))
if sys.byteorder != "little":
    samples.byteswap()
with open(path, "wb") as out:
    out.write(samples.tobytes())
PY

process_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
switches() {
  cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^(non)?voluntary_ctxt_switches/ {n += $2} END {print n}'
}
now_ns() { date +%s%N; }

# One measurement: prints "talven_cpu wakeups rss_kb server_cpu cpu_times" for a setting.
measure() {
  local talven=$1 setting=$2 length=$seconds extra=()
  [ "$setting" = grab ] && length=$grab_seconds extra=(--grab "$work/grab")
  rm -rf "$work/grab" "$work/frames.log"
  [ "$setting" = grab ] && mkdir "$work/grab"
  if [ "$setting" != alone ]; then
    pacat --playback -d vsink --rate=48000 --format=s16le --channels=1 --raw --latency-msec=250 \
      "$work/feed.raw" &
    feeder_pid=$!
  fi
  if [ "$setting" = reader ] || [ "$setting" = grab ]; then
    parec -d vsink.monitor --latency-msec=10 --raw >/dev/null 2>&1 &
    reader_pid=$!
  fi
  [ "$setting" = grab ] && extra+=(--grab-every 1)
  "$talven" --input default --log-frames "$work/frames.log" "${extra[@]}" >"$work/talven.out" 2>&1 &
  talven_pid=$!
  local _
  for _ in $(seq 100); do [ -s "$work/frames.log" ] && break; sleep 0.1; done
  [ -s "$work/frames.log" ] || { echo "talven wrote no frame log:" >&2; cat "$work/talven.out" >&2; exit 1; }
  sleep "$warmup_seconds"
  local frames_before t0 s0 p0 n0 t1 s1 p1 n1
  frames_before=$(wc -l <"$work/frames.log")
  t0=$(process_ticks "$talven_pid") s0=$(switches "$talven_pid") p0=$(process_ticks "$AV_PULSE_PID") n0=$(now_ns)
  sleep "$length"
  t1=$(process_ticks "$talven_pid") s1=$(switches "$talven_pid") p1=$(process_ticks "$AV_PULSE_PID") n1=$(now_ns)
  local rss_kb
  rss_kb=$(awk '/^VmRSS/ {print $2}' "/proc/$talven_pid/status")
  stop_clients
  local cpu_times
  cpu_times=$(tail -n +"$((frames_before + 1))" "$work/frames.log" | awk '{print $4}' | sort -n | uniq -c |
    awk '{printf "%s%sx%s", sep, $2, $1; sep = ","}')
  python3 -c "
import sys
t0, t1, s0, s1, p0, p1, n0, n1, hz = map(int, sys.argv[1:10])
wall = (n1 - n0) / 1e9
print(f'{100 * (t1 - t0) / hz / wall:.3f} {(s1 - s0) / wall:.1f} {sys.argv[10]} {100 * (p1 - p0) / hz / wall:.3f} {sys.argv[11]}')
" "$t0" "$t1" "$s0" "$s1" "$p0" "$p1" "$n0" "$n1" "$hz" "$rss_kb" "${cpu_times:--}"
}

idle_server() {
  local p0 n0 p1 n1
  p0=$(process_ticks "$AV_PULSE_PID") n0=$(now_ns)
  sleep "$seconds"
  p1=$(process_ticks "$AV_PULSE_PID") n1=$(now_ns)
  python3 -c "import sys; p0, p1, n0, n1, hz = map(int, sys.argv[1:]); \
print(f'{100 * (p1 - p0) / hz / ((n1 - n0) / 1e9):.3f}')" "$p0" "$p1" "$n0" "$n1" "$hz"
}

results="$work/results"
: >"$results"
IFS=, read -r -a chosen <<<"$settings"
for run in $(seq "$runs"); do
  echo "round $run; load: $(uptime)" >&2
  for setting in "${chosen[@]}"; do
    if [ "$setting" = idle ]; then
      echo "idle - $(idle_server)" >>"$results"
      continue
    fi
    for talven in "$@"; do
      line=$(measure "$talven" "$setting")
      echo "$setting $talven $line" >>"$results"
      echo "  $setting $talven: $line" >&2
    done
  done
done
echo "load at the end: $(uptime)"

# The table: min/median/max of each figure over the runs.
python3 - "$results" <<'PY'
import statistics, sys
rows = {}
idle = []
for line in open(sys.argv[1]):
    fields = line.split()
    if fields[0] == "idle":
        idle.append(float(fields[2]))
        continue
    rows.setdefault((fields[0], fields[1]), []).append(fields[2:])

def spread(values, digits):
    values = sorted(values)
    if len(values) == 1:
        return f"{values[0]:.{digits}f}"
    return " / ".join(f"{v:.{digits}f}" for v in (values[0], statistics.median(values), values[-1]))

if idle:
    print(f"sound server idle, CPU % of one core: {spread(idle, 3)}")
print("| setting | build | talven CPU % | wake-ups / s | RSS MB | server CPU % | CPU Time= values |")
print("|---|---|---|---|---|---|---|")
for (setting, build), runs in rows.items():
    times = " ".join(sorted({r[4] for r in runs}))
    print(f"| {setting} | {build} | {spread([float(r[0]) for r in runs], 3)} | "
          f"{spread([float(r[1]) for r in runs], 1)} | {spread([int(r[2]) / 1024 for r in runs], 1)} | "
          f"{spread([float(r[3]) for r in runs], 3)} | {times} |")
PY
