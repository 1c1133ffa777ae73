#!/usr/bin/env bash
# A week of the grabber, headless: talven on a 1000 Hz tone with --clock at a Monday's midnight,
# 1,210,400 frames (seven days of virtual time and a little more, a frame being 4096 samples at
# 8196.7 Hz), --grab-every 10 --grab-keep 144 and --grab-run an upload that now succeeds, now fails,
# now hangs deaf to SIGTERM. Twice the directory stops taking files for a while (a full file system:
# a small tmpfs filled up when run as root, else the directory made read-only). A watcher polls the
# directory every 20 ms and the process's resident memory and its runs every second, and checks:
#   - exactly one picture for every ten minutes of the week whenever the directory could take it: the
#     pictures seen and the pictures refused (one line each) are the 1008 due, none twice;
#   - 144 pictures kept at the end, the newest the week's last, latest.png the same picture;
#   - the newest picture never removed: the newest name in the directory never goes back;
#   - no temporary file left; no run older than its limit (the period, 600 s, and the 3 s grace);
#   - resident memory flat after the first day: within 1 MB.
# Prints the figures; not part of test.sh (some minutes of processor time).
#
# Usage: scripts/measure-grab-week.sh [path/to/talven] [frames, default 1210400]
# (GRAB_WEEK_KEEP=1 keeps the working directory and says where it is.)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
talven="$(realpath "${1:-$root/build/talven}")"
frames="${2:-1210400}"
[ -x "$talven" ] || { echo "measure-grab-week: no talven binary at $talven" >&2; exit 2; }
python=/usr/bin/python3
[ -x "$python" ] || python=python3

work=$(mktemp -d /tmp/grab-week.XXXXXX)
[ -n "${GRAB_WEEK_KEEP:-}" ] && echo "working directory: $work"
mounted=""
cleanup() {
  chmod u+w "$work/pictures" 2>/dev/null || true
  if [ -n "$mounted" ]; then umount "$work/pictures" 2>/dev/null || true; fi
  [ -n "${GRAB_WEEK_KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/pictures"
# As root a read-only directory still takes files: a tmpfs of its own is filled up instead.
if [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o size=16m tmpfs "$work/pictures" 2>/dev/null; then
  mounted=yes
  full_by="fill"
else
  full_by="chmod"
fi

# The upload: succeeds mostly, fails for every 7th picture, hangs deaf to SIGTERM for every 97th.
cat >"$work/upload" <<'SH'
#!/bin/sh
log=$(dirname "$0")/runs.log
n=$(basename "$1" .png | tr -dc 0-9)
n=$((n % 1000003))
echo "start $$ $(date +%s.%N) $1" >>"$log"
if [ $((n % 97)) -eq 0 ]; then
  trap '' TERM
  while :; do sleep 1; done
elif [ $((n % 7)) -eq 0 ]; then
  sleep 0.1
  exit 1
fi
sleep 0.05
echo "end $$ $(date +%s.%N)" >>"$log"
SH
chmod +x "$work/upload"

export XDG_CONFIG_HOME="$work/config"
"$talven" --headless --input tone:1000 --clock "2024-03-04 00:00:00" --frames "$frames" \
  --grab "$work/pictures" --grab-every 10 --grab-keep 144 --grab-run "$work/upload" \
  >"$work/talven.out" 2>"$work/talven.err" &
talven_pid=$!

"$python" - "$work" "$talven_pid" "$full_by" <<'PY'
import os, re, subprocess, sys, time
work, pid, full_by = sys.argv[1], int(sys.argv[2]), sys.argv[3]
pictures = os.path.join(work, "pictures")
name_re = re.compile(r"^\d{8}-\d{4}Z\.png$")
seen, newest_went_back, temp_seen = set(), [], 0
newest = ""
rss, run_ages = [], {}
last_sample = 0.0
# Two spells of a full directory: after 300 and after 700 pictures seen, each until four refusals
# more have been reported.
spells = [300, 700]
full_until = None
def refusals():
    try:
        return sum(1 for line in open(os.path.join(work, "talven.err")) if "cannot write" in line)
    except OSError:
        return 0
def make_full():
    if full_by == "chmod":
        os.chmod(pictures, 0o555)
    else:
        with open(os.path.join(pictures, ".filler"), "wb") as filler:
            try:
                while True:
                    filler.write(b"\0" * 65536)
                    filler.flush()
            except OSError:
                pass
def make_free():
    if full_by == "chmod":
        os.chmod(pictures, 0o755)
    else:
        os.remove(os.path.join(pictures, ".filler"))
while True:
    done = subprocess.run(["kill", "-0", str(pid)], capture_output=True).returncode != 0
    try:
        names = os.listdir(pictures)
    except OSError:
        names = []
    shots = sorted(n for n in names if name_re.match(n))
    seen.update(shots)
    if shots:
        if shots[-1] < newest:
            newest_went_back.append((newest, shots[-1]))
        newest = max(newest, shots[-1])
    if full_until is None and spells and len(seen) >= spells[0]:
        spells.pop(0)
        full_until = refusals() + 4
        make_full()
    elif full_until is not None and refusals() >= full_until:
        make_free()
        full_until = None
    now = time.time()
    if now - last_sample >= 1.0:
        last_sample = now
        try:
            status = open(f"/proc/{pid}/status").read()
            rss.append(int(re.search(r"VmRSS:\s+(\d+)", status).group(1)))
        except (OSError, AttributeError):
            pass
        ps = subprocess.run(["ps", "-o", "pid=,etimes=,args=", "--ppid", str(pid)], capture_output=True, text=True)
        for line in ps.stdout.splitlines():
            fields = line.split(None, 2)
            if len(fields) == 3 and "upload" in fields[2]:
                run_ages[fields[0]] = max(run_ages.get(fields[0], 0), int(fields[1]))
    if done:
        break
    time.sleep(0.02)
with open(os.path.join(work, "watch.txt"), "w") as out:
    out.write(f"seen {' '.join(sorted(seen))}\n")
    out.write(f"went_back {len(newest_went_back)}\n")
    out.write(f"rss {' '.join(map(str, rss))}\n")
    out.write(f"oldest_run {max(run_ages.values(), default=0)}\n")
PY
wait "$talven_pid" && status=0 || status=$?

"$python" - "$work" "$status" <<'PY'
import os, re, sys, datetime
work, status = sys.argv[1], int(sys.argv[2])
pictures = os.path.join(work, "pictures")
watch = dict(line.rstrip("\n").split(" ", 1) if " " in line else (line.strip(), "") for line in open(os.path.join(work, "watch.txt")))
seen = set(watch["seen"].split())
errors = open(os.path.join(work, "talven.err")).read().splitlines()
start = datetime.datetime(2024, 3, 4, 0, 0)
due = [(start + datetime.timedelta(minutes=10 * i)).strftime("%Y%m%d-%H%MZ.png") for i in range(1, 1009)]
refused = [m.group(1) for line in errors if (m := re.search(r"cannot write '.*/(\d{8}-\d{4}Z\.png)'", line))]
other_refusals = [line for line in errors if "cannot write" in line and not re.search(r"/\d{8}-\d{4}Z\.png'", line)]
names = sorted(os.listdir(pictures))
kept = [n for n in names if re.match(r"^\d{8}-\d{4}Z\.png$", n)]
temps = [n for n in names if n.endswith(".tmp")]
rss = [int(v) for v in watch["rss"].split()]
day = max(1, len(rss) // 7)
after_day = rss[day:] or rss
runs = open(os.path.join(work, "runs.log")).read().splitlines() if os.path.exists(os.path.join(work, "runs.log")) else []
lines = {
    "runs started": sum(1 for r in runs if r.startswith("start")),
    "runs ended by themselves": sum(1 for r in runs if r.startswith("end")),
    "runs failed (one line each)": sum(1 for e in errors if "failed with exit code" in e),
    "runs stopped at their limit": sum(1 for e in errors if "was still running after" in e),
    "runs stopped at the end": sum(1 for e in errors if "at the program's end" in e),
    "pictures dropped while a run went": sum(1 for e in errors if "was not run" in e),
}
checks = []
def check(ok, what):
    checks.append(ok)
    print(("ok   " if ok else "FAIL ") + what)
print(f"exit code {status}; {len(errors)} lines on standard error, every one starting 'talven: ': "
      f"{all(e.startswith('talven: ') for e in errors)}")
check(status == 0, "talven ended with 0")
check(sorted(seen | set(refused)) == due and not (seen & set(refused)) and len(refused) == len(set(refused)),
      f"one picture for every due time: {len(seen)} made + {len(refused)} refused = {len(seen) + len(refused)} of {len(due)}")
print(f"     refusals of latest.png or the page after the picture was written: {len(other_refusals)}")
check(len(kept) == 144 and kept[-1] == due[-1], f"{len(kept)} kept, the newest {kept[-1] if kept else None}")
check(open(os.path.join(pictures, "latest.png"), "rb").read() == open(os.path.join(pictures, due[-1]), "rb").read(),
      "latest.png is the newest picture")
check(watch["went_back"] == "0", f"the newest name never went back ({watch['went_back']} times)")
check(not temps, f"no temporary file left ({temps})")
check(int(watch["oldest_run"]) <= 603, f"the oldest run seen was {watch['oldest_run']} s old (limit 600 s + 3 s grace)")
check(max(after_day) - min(after_day) <= 1024,
      f"resident memory after the first day {min(after_day)}..{max(after_day)} kB (first sample {rss[0] if rss else 0} kB, "
      f"{len(rss)} samples)")
for what, count in lines.items():
    print(f"     {what}: {count}")
sys.exit(0 if all(checks) else 1)
PY
