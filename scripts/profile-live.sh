#!/usr/bin/env bash
# Profiles a live talven under Xvfb with a PulseAudio null sink: a tone plays into the sink and a fast
# reader (10 ms of latency) records its monitor beside talven, as on a desktop. perf records the whole
# process with call graphs for the given time; the report shows where its samples went by thread, by
# library (the kernel's share among them) and by function (self time).
# Needs perf (linux-perf) and a kernel that lets it sample (perf_event_paranoid <= 1, or root).
#
# Usage: scripts/profile-live.sh [path/to/talven] [seconds] [perf.data to keep]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
talven="${1:-$root/build/talven}"
seconds="${2:-60}"
keep="${3:-}"
[ -x "$talven" ] || { echo "no talven binary at $talven" >&2; exit 2; }
command -v perf >/dev/null || { echo "perf is not installed" >&2; exit 2; }
# shellcheck source=av-env.sh
source "$root/scripts/av-env.sh"
work=$(mktemp -d /tmp/profile-live.XXXXXX)
talven_pid=""
cleanup() {
  for pid in $talven_pid; do kill "$pid" 2>/dev/null || true; done
  for pid in $talven_pid; do wait "$pid" 2>/dev/null || true; done
  av_stop
  rm -rf "$work"
}
trap cleanup EXIT
av_start || { echo "no display or sound server" >&2; exit 2; }
av_play_tone 1000 $((seconds + 20))
"$talven" --input default >"$work/talven.out" 2>&1 &
talven_pid=$!
sleep 4
perf record -q --call-graph dwarf,16384 -F 2000 -p "$talven_pid" -o "$work/perf.data" -- sleep "$seconds" \
  2>"$work/perf.err" || { cat "$work/perf.err" >&2; exit 1; }
[ -n "$keep" ] && cp "$work/perf.data" "$keep"
echo "load: $(uptime)"
report() { perf report -i "$work/perf.data" --stdio --no-children --percent-limit "$1" "${@:2}" 2>/dev/null |
  grep -v '^#' | grep -v '^$'; }
echo "== samples by thread"
report 1 --sort comm -g none
echo "== by library"
report 1 --sort dso -g none
echo "== by function (self)"
report 1.5 --sort dso,sym -g none
