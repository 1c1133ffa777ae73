#!/usr/bin/env bash
# Runs clang-tidy with the repository's configuration over the project's own sources; fails on any finding.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-${TALVEN_BUILD_DIR:-$root/build}}"
cd "$root"
git ls-files --cached --others --exclude-standard -- 'src/*.cpp' 'apps/*.cpp' |
  xargs -P"$(nproc)" -n4 clang-tidy -p "$build_dir" --quiet 2>/dev/null
