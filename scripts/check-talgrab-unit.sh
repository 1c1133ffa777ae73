#!/usr/bin/env bash
# Verifies the station's template user unit with systemd-analyze, when the machine has it: the unit
# as installed, but running the talgrab just built (systemd looks for a bare name only in its own
# fixed directories, where nothing is installed yet).
#   scripts/check-talgrab-unit.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-$root/build}"
if ! command -v systemd-analyze >/dev/null; then
  echo "check-talgrab-unit: no systemd-analyze here; skipped"
  exit 0
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
sed "s|^ExecStart=talgrab |ExecStart=$build_dir/talgrab |" "$root/dist/talgrab@.service" >"$work/talgrab@check.service"
output="$(XDG_RUNTIME_DIR="$work/runtime" systemd-analyze verify --user --man=no "$work/talgrab@check.service" 2>&1)"
if [ -n "$output" ]; then
  echo "$output"
  echo "check-talgrab-unit: dist/talgrab@.service is not clean"
  exit 1
fi
echo "check-talgrab-unit: dist/talgrab@.service is clean"
