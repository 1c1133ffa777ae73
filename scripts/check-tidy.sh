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
# The layers build as unity sources (one per folder, cmake/Layers.cmake), which the compile database
# names instead of the files they include: lint gets a database with each file's own entry.
database_dir=$(mktemp -d /tmp/check-tidy.XXXXXX)
trap 'rm -rf "$database_dir"' EXIT
python3 - "$build_dir/compile_commands.json" "$database_dir/compile_commands.json" <<'PY'
import json, re, sys
entries = []
for entry in json.load(open(sys.argv[1])):
    if "/Unity/unity_" not in entry["file"]:
        entries.append(entry)
        continue
    for source in re.findall(r'^#include "(.+\.cpp)"$', open(entry["file"]).read(), re.M):
        entries.append(dict(entry, file=source, command=entry["command"].replace(entry["file"], source)))
json.dump(entries, open(sys.argv[2], "w"), indent=1)
PY
printf '%s\n' "${files[@]}" | xargs -P"$(nproc)" -n4 clang-tidy -p "$database_dir" --quiet 2>/dev/null
