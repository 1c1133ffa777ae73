#!/usr/bin/env bash
# Installs what is missing, builds talven and talview (only these: ./test.sh adds the tests and the
# benchmarks), and starts talven; arguments are passed on.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/scripts/install-deps.sh" --runtime-only
"$root/scripts/build.sh" --programs
exec "${TALVEN_BUILD_DIR:-$root/build}/talven" "$@"
