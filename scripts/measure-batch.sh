#!/usr/bin/env bash
# Measures a batch run against its peer: talven rendering one hour of 8 kHz mono audio headless to its
# last row (--frames 7200) and `sox FILE -n spectrogram -x 7200` on the same generated file, each
# repeated, alternating, in the same run. Prints the CPU time (user + system) of every run, the medians
# and their ratio, and the load of the machine: CPU time is the process's own, but a busy machine still
# shifts it a little (caches, frequency), so compare figures from one run of this script.
#
# Usage: scripts/measure-batch.sh [path/to/talven] [repeats]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
talven="${1:-$root/build/talven}"
repeats="${2:-3}"
seconds=3600
frames=7200

[ -x "$talven" ] || { echo "no talven binary at $talven" >&2; exit 2; }
command -v sox >/dev/null || { echo "sox is not installed" >&2; exit 2; }

work=$(mktemp -d /tmp/measure-batch.XXXXXX)
trap 'rm -rf "$work"' EXIT

# A slow sweep across the display's band in faint white noise, 16-bit mono at 8000 Hz.
sox -n -r 8000 -c 1 -b 16 "$work/sweep.wav" synth "$seconds" sine 300:1500 gain -8
sox -n -r 8000 -c 1 -b 16 "$work/noise.wav" synth "$seconds" whitenoise gain -30
sox -m "$work/sweep.wav" "$work/noise.wav" "$work/hour.wav"
rm "$work/sweep.wav" "$work/noise.wav"

# CPU seconds (user + system) of one command, from GNU time's report.
cpu_seconds() {
  /usr/bin/time -f '%U %S' -o "$work/time" "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  awk '{printf "%.3f\n", $1 + $2}' "$work/time"
}
median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

echo "load at start: $(uptime)"
: >"$work/talven.times"
: >"$work/sox.times"
for run in $(seq "$repeats"); do
  t=$(cpu_seconds "$talven" --headless --input "$work/hour.wav" --frames "$frames" --state-dump "$work/state.txt")
  s=$(cpu_seconds sox "$work/hour.wav" -n spectrogram -x "$frames" -o "$work/sox.png")
  echo "run $run: talven $t s, sox $s s"
  echo "$t" >>"$work/talven.times"
  echo "$s" >>"$work/sox.times"
done
grep -qx "frames=$frames" "$work/state.txt" || { echo "talven did not render $frames rows" >&2; exit 1; }
talven_median=$(median <"$work/talven.times")
sox_median=$(median <"$work/sox.times")
echo "median CPU time: talven $talven_median s, sox $sox_median s, ratio talven/sox $(awk -v t="$talven_median" \
  -v s="$sox_median" 'BEGIN {printf "%.2f", t / s}')"
echo "load at end: $(uptime)"
