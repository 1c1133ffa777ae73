#!/usr/bin/env bash
# Makes docs/screenshot.png, the README's picture, with talven itself: a headless run on a recording
# of a sweep from 300 Hz to 1500 Hz with steady tones at 700, 1000 and 1300 Hz over pink noise (made
# with sox), and a left click that reads a frequency before the last frame.
# Usage: scripts/make-screenshot.sh [TALVEN]   (default: build/talven)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
talven="${1:-${TALVEN_BUILD_DIR:-$root/build}/talven}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sox -R -n -r 8000 -b 16 "$work/sweep.wav" synth 130 sine 300-1500 sine 700 sine 1000 sine 1300 pinknoise \
  remix 1v0.5,2v0.15,3v0.15,4v0.15,5v0.08
printf '235 mouse 330 200\n235 press left\n236 release left\n' >"$work/click.script"
XDG_CONFIG_HOME="$work" "$talven" --headless --input "$work/sweep.wav" --frames 240 \
  --clock "2026-12-17 14:05:00" --script "$work/click.script" --screenshot "$root/docs/screenshot.png"
