#!/usr/bin/env bash
# The station's memory over a day of virtual time: a 24-hour recording (12 kHz, a tone in noise)
# through talgrab at the defaults with --keep 144 and any further options given, its resident memory sampled
# every half second; prints the memory at each quarter of the run and the most seen, with the pictures
# kept. The recording takes about 2 GB (for 24 hours) in a scratch directory.
# Usage: scripts/measure-talgrab-day.sh [path/to/talgrab] [hours] [talgrab option...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
talgrab="${1:-$root/build/talgrab}"
hours="${2:-24}"
shift $(($# < 2 ? $# : 2))
work=$(mktemp -d /tmp/measure-talgrab-day.XXXXXX)
talgrab_pid=""
cleanup() {
  [ -n "$talgrab_pid" ] && kill "$talgrab_pid" 2>/dev/null && wait "$talgrab_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap "exit 1" INT TERM
sox -n -r 12000 -c 1 -b 16 "$work/day.wav" synth $((hours * 3600)) sine 1150 whitenoise remix - vol 0.05 2>/dev/null
mkdir "$work/pictures"
TIMEFORMAT="%U %S"
start=$(date +%s)
"$talgrab" --no-options-file --input "$work/day.wav" --start "2026-03-01 00:00:00" --dir "$work/pictures" \
  --keep 144 "$@" &
talgrab_pid=$!
: >"$work/rss"
while kill -0 "$talgrab_pid" 2>/dev/null; do
  awk '/VmRSS/ {print $2}' "/proc/$talgrab_pid/status" >>"$work/rss" 2>/dev/null || true
  sleep 0.5
done
wait "$talgrab_pid"
talgrab_pid=""
seconds=$(($(date +%s) - start))
samples=$(wc -l <"$work/rss")
quarters=""
for quarter in 1 2 3 4; do quarters+=" $(sed -n "$((samples * quarter / 4))p" "$work/rss")"; done
echo "${hours} hours of 12 kHz audio in ${seconds} s: $(find "$work/pictures" -name '*Z.png' | wc -l) pictures kept;" \
  "RSS (kB) at each quarter of the run${quarters}, the most $(sort -n "$work/rss" | tail -1) (${samples} samples)"
echo "load average $(cut -d' ' -f1-3 /proc/loadavg); $(nproc) cores"
