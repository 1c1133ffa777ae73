#!/usr/bin/env bash
# Fuzzes one input of the programs with libFuzzer under AddressSanitizer and UBSan for the given number
# of seconds (default 3600): scripts/fuzz.sh TARGET [SECONDS] [libFuzzer options...]. The targets are
# tests/fuzz/TARGET_fuzz.cpp, built in build-sanitizers/ (scripts/sanitizer-build.sh):
#   gif_decoder    picture files through the viewer's decoder
#   input_script   the --script file parser and the delivery of its actions
#   picture_list   the viewer's picture list TLV.PIC, read with its row rules and drawn
#   audio_file     sound files (WAV, FLAC, OGG, ...) through libsndfile and the rate converter
#   dos_names      typed save names and program paths through the DOS name and path rules
#   options        command lines through the option parser
#   typed_entries  keys typed into the F4 hours, the F7 save name and the viewer's picture name
# The run starts from the committed seeds (tests/fuzz/seeds/TARGET/, with a dictionary where there is
# tests/fuzz/TARGET.dict) and, for the binary inputs, seeds made by a script; the corpus grows in
# build-sanitizers/fuzz-corpus/TARGET/ (or $TALVEN_FUZZ_CORPUS), and a crash is left in
# build-sanitizers/fuzz-crashes/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ $# -lt 1 ] || [ ! -f "$root/tests/fuzz/$1_fuzz.cpp" ]; then
  echo "usage: $0 TARGET [SECONDS] [libFuzzer options...]; targets:" \
    "$(cd "$root/tests/fuzz" && ls -- *_fuzz.cpp | sed 's/_fuzz\.cpp$//' | tr '\n' ' ')" >&2
  exit 2
fi
target="$1"
seconds="${2:-3600}"
shift $(($# < 2 ? $# : 2))
build_dir="${TALVEN_SANITIZER_BUILD_DIR:-$root/build-sanitizers}"
# Built here unless whoever calls has built it just now (TALVEN_FUZZ_BUILT=1).
if [ "${TALVEN_FUZZ_BUILT:-0}" != 1 ]; then
  TALVEN_SANITIZER_BUILD_DIR="$build_dir" "$root/scripts/sanitizer-build.sh" "${target}_fuzz"
fi
corpus="${TALVEN_FUZZ_CORPUS:-$build_dir/fuzz-corpus/$target}"
crashes="$build_dir/fuzz-crashes"
mkdir -p "$corpus" "$crashes"

# The longest input worth trying, and the seeds made rather than committed (Debian's Python, where
# python3-pil installs Pillow).
max_len=4096
case "$target" in
  gif_decoder)
    max_len=8192
    /usr/bin/python3 "$root/scripts/make_gif_seeds.py" "$corpus"
    ;;
  audio_file)
    max_len=16384
    /usr/bin/python3 "$root/scripts/make_audio_seeds.py" "$corpus"
    ;;
  options | dos_names | typed_entries) max_len=512 ;;
esac
seeds=()
[ -d "$root/tests/fuzz/seeds/$target" ] && seeds+=("$root/tests/fuzz/seeds/$target")
dictionary=()
[ -f "$root/tests/fuzz/$target.dict" ] && dictionary+=(-dict="$root/tests/fuzz/$target.dict")

cd "$build_dir"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "./${target}_fuzz" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$crashes/$target-" -print_final_stats=1 "${dictionary[@]}" "$@" "$corpus" "${seeds[@]}"
