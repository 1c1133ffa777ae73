#!/usr/bin/env bash
# Formats the project's C++ sources in place as clang-format lays them out (scripts/check-format.sh
# is the check ./test.sh runs).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
mapfile -t files < <(scripts/list-sources.sh all)
clang-format -i "${files[@]}"
