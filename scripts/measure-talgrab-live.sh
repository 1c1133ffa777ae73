#!/usr/bin/env bash
# The station's cost live, at the defaults, with a 48 kHz capture: a private sound server with a null
# sink whose monitor is the default source, a tone played into it, and talgrab on the default input
# for SECONDS (600 by default) after a 10 s warm-up. Prints the CPU time as a share of one core, the
# resident memory at the start and the end, the wake-ups of the process, and the machine's load.
# Usage: scripts/measure-talgrab-live.sh [path/to/talgrab] [seconds]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
talgrab="${1:-$root/build/talgrab}"
seconds="${2:-600}"
# shellcheck source=av-env.sh
source "$root/scripts/av-env.sh"

AV_DIR=$(mktemp -d /tmp/av.XXXXXX)
export XDG_RUNTIME_DIR=$AV_DIR/xdg HOME=$AV_DIR/home
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$HOME" "$AV_DIR/station"
unset DISPLAY WAYLAND_DISPLAY
talgrab_pid=""
feeder_pid=""
# Each step may fail (a child already gone, a killed child's status) without cutting the rest short:
# under errexit the failing end of a list would end the trap before av_stop, leaving the server running.
cleanup() {
  if [ -n "$talgrab_pid" ]; then kill "$talgrab_pid" 2>/dev/null || true; wait "$talgrab_pid" 2>/dev/null || true; fi
  if [ -n "$feeder_pid" ]; then kill "$feeder_pid" 2>/dev/null || true; wait "$feeder_pid" 2>/dev/null || true; fi
  av_stop || true
}
trap cleanup EXIT
trap "exit 1" INT TERM
av_start_pulse pulse.log
# A tone with noise for the whole run, streamed rather than made beforehand.
total=$((seconds + 30))
(sox -n -r 48000 -c 1 -b 16 -e signed -t raw - synth "$total" sine 1150 whitenoise remix - vol 0.05 \
  2>/dev/null | pacat --playback -d vsink --rate=48000 --format=s16le --channels=1 --raw) &
feeder_pid=$!

"$talgrab" --no-options-file --dir "$AV_DIR/station" --title MEASURE 2>"$AV_DIR/talgrab.log" &
talgrab_pid=$!
sleep 10
ticks() { awk '{print $14 + $15}' "/proc/$talgrab_pid/stat"; }
# Every thread's switches: a thread of its own (a sound server client's) wakes apart from the loop.
switches() { cat "/proc/$talgrab_pid"/task/*/status | awk '/ctxt_switches/ {sum += $2} END {print sum}'; }
rss_kb() { awk '/VmRSS/ {print $2}' "/proc/$talgrab_pid/status"; }
hz=$(getconf CLK_TCK)
start_ticks=$(ticks)
start_switches=$(switches)
start_rss=$(rss_kb)
start_load=$(cut -d' ' -f1-3 /proc/loadavg)
sleep "$seconds"
end_ticks=$(ticks)
end_switches=$(switches)
end_rss=$(rss_kb)
end_load=$(cut -d' ' -f1-3 /proc/loadavg)
cpu_share=$(awk -v t=$((end_ticks - start_ticks)) -v hz="$hz" -v s="$seconds" 'BEGIN {printf "%.3f", 100 * t / hz / s}')
echo "talgrab live, defaults, 48 kHz capture, ${seconds} s: CPU ${cpu_share} % of one core," \
  "RSS ${start_rss} kB -> ${end_rss} kB, $(((end_switches - start_switches) / seconds)) wake-ups/s"
echo "load average at the start ${start_load}, at the end ${end_load}; $(nproc) cores"
echo "pictures: $(find "$AV_DIR/station" -name '*Z.png' | wc -l); talgrab said:"
cat "$AV_DIR/talgrab.log"
