#!/usr/bin/env bash
# Runs clang-tidy with the repository's configuration over the project's own sources, and shellcheck
# over the scripts (settings in the .shellcheckrc files); fails on any finding.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-${TALVEN_BUILD_DIR:-$root/build}}"
cd "$root"
if [ ! -f "$build_dir/compile_commands.json" ]; then
  echo "check-tidy: $build_dir/compile_commands.json is missing; configure the build first" >&2
  exit 1
fi
shellcheck -S warning -x run.sh test.sh scripts/*.sh tests/e2e/*.sh
mapfile -t files < <(scripts/list-sources.sh lint)
if [ ${#files[@]} -eq 0 ]; then
  echo "check-tidy: no sources found under $root" >&2
  exit 1
fi
printf '%s\n' "${files[@]}" | xargs -P"$(nproc)" -n4 clang-tidy -p "$build_dir" --quiet 2>/dev/null
