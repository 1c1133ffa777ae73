#!/usr/bin/env bash
# The station's batch speed against sox in the same sitting: an hour of 12 kHz audio (a tone in noise)
# into six ten-minute pictures at the defaults, and sox's spectrogram of the same six stretches with
# the same transform size and the same columns (600 a picture; sox shows every bin of its transform,
# 9376 rows, where talgrab keeps the span's 813), and once more with the same picture height (813
# rows, so a transform of 1620). CPU time (user + system) of each, best of REPEATS runs.
# Usage: scripts/measure-talgrab-batch.sh [path/to/talgrab] [repeats]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
talgrab="${1:-$root/build/talgrab}"
repeats="${2:-3}"
work=$(mktemp -d /tmp/measure-talgrab.XXXXXX)
trap 'rm -rf "$work"' EXIT
sox -n -r 12000 -c 1 -b 16 "$work/hour.wav" synth 3600 sine 1150 whitenoise remix - vol 0.05 2>/dev/null

# CPU seconds of a command (user + system, its children included).
cpu_seconds() {
  local TIMEFORMAT="%U %S" times
  times=$({ time "$@" >/dev/null 2>&1; } 2>&1)
  awk -v t="$times" 'BEGIN {split(t, part, " "); printf "%.2f", part[1] + part[2]}'
}
best() {
  local best_seconds="" seconds
  for _ in $(seq "$repeats"); do
    seconds=$(cpu_seconds "$@")
    if [ -z "$best_seconds" ] || awk -v a="$seconds" -v b="$best_seconds" 'BEGIN {exit !(a < b)}'; then
      best_seconds=$seconds
    fi
  done
  echo "$best_seconds"
}

run_talgrab() {
  rm -rf "$work/pictures" && mkdir "$work/pictures"
  "$talgrab" --no-options-file --input "$work/hour.wav" --start "2026-03-01 10:00:00" --dir "$work/pictures"
}
run_sox() {
  local rows=$1 segment
  for segment in 0 1 2 3 4 5; do
    sox "$work/hour.wav" -n trim $((segment * 600)) 600 spectrogram -x 600 -y "$rows" -o "$work/sox-$segment.png"
  done
}

talgrab_cpu=$(best run_talgrab)
pictures=$(find "$work/pictures" -name '*Z.png' | wc -l)
sox_largest_transform=$(best run_sox 1200)
sox_same_height=$(best run_sox 813)
echo "an hour of 12 kHz audio into ${pictures} pictures, CPU seconds (best of ${repeats}):"
echo "  talgrab (transform 18750 at 6937.5 Hz, 600 x 813 data pixels): ${talgrab_cpu}"
echo "  sox, its largest transform (2398 at 12 kHz, 600 x 1200):       ${sox_largest_transform}"
echo "  sox, the same picture height (600 x 813, transform 1624):      ${sox_same_height}"
echo "load average $(cut -d' ' -f1-3 /proc/loadavg); $(nproc) cores"
