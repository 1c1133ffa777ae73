#!/usr/bin/env bash
# Prints the project's C++ sources, one path a line, relative to the repository root. Works from a
# source archive as well as from a checkout: the tree is walked, not asked of git.
# Usage: scripts/list-sources.sh [all|lint]   (lint: the .cpp files of src/ and apps/ only)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
case "${1:-all}" in
  all) find src apps tests bench -type f \( -name '*.cpp' -o -name '*.h' \) ;;
  lint) find src apps -type f -name '*.cpp' ;;
  *) echo "usage: $0 [all|lint]" >&2; exit 2 ;;
esac | LC_ALL=C sort
