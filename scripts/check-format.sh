#!/usr/bin/env bash
# Fails when a source file differs from what clang-format makes of it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
mapfile -t files < <(scripts/list-sources.sh all)
if [ ${#files[@]} -eq 0 ]; then
  echo "check-format: no sources found under $root" >&2
  exit 1
fi
clang-format --dry-run --Werror "${files[@]}"
