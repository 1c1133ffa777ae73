#!/usr/bin/env bash
# Fuzzes the picture decoder with libFuzzer under AddressSanitizer and UBSan for the given number of
# seconds (default 3600), starting from small pictures made by Pillow and giflib-made test files.
# Crashes are left in the build directory as crash-* files; the corpus grows in fuzz-corpus/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-3600}"
build_dir="${TALVEN_SANITIZER_BUILD_DIR:-$root/build-sanitizers}"
TALVEN_SANITIZER_BUILD_DIR="$build_dir" "$root/scripts/sanitizer-build.sh" gif_decoder_fuzz
corpus="$build_dir/fuzz-corpus"
mkdir -p "$corpus"
# Debian's Python, where python3-pil installs Pillow.
/usr/bin/python3 "$root/scripts/make_gif_seeds.py" "$corpus"
cd "$build_dir"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ./gif_decoder_fuzz -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 "$corpus"
