#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need; installs nothing already there.
set -euo pipefail

# What building and running the two programs needs; --runtime-only installs just these.
PACKAGES=(
  build-essential cmake pkg-config python3
  libsdl2-dev libasound2-dev libx11-dev libpulse-dev libpulse0 libsndfile1-dev libpng-dev
  libfftw3-dev libjpeg62-turbo-dev
  console-data hershey-fonts-data
)
# What the unit and headless tests need besides (./test.sh --quick installs only these): GoogleTest,
# giflib (the oracle that reads saved pictures back) and Pillow (pictures of another writer).
UNIT_TEST_PACKAGES=(libgtest-dev libgif-dev python3-pil)
# What the benchmarks, the end-to-end tests and the checks need besides (file: cpack's dependency
# search uses it).
FULL_PACKAGES=(
  libbenchmark-dev libfftw3-dev libsoxr-dev
  xvfb xdotool imagemagick pulseaudio pulseaudio-utils sox
  shellcheck mandoc desktop-file-utils appstream file lintian
  clang-format clang-tidy
  clang libclang-rt-14-dev
  chromium  # the grabber's page in a real browser (tests/e2e/grab_page_test.sh)
)
case "${1:-}" in
  --runtime-only) ;;
  --unit-tests) PACKAGES+=("${UNIT_TEST_PACKAGES[@]}") ;;
  "") PACKAGES+=("${UNIT_TEST_PACKAGES[@]}" "${FULL_PACKAGES[@]}") ;;
  *)
    echo "usage: $0 [--runtime-only|--unit-tests]" >&2
    exit 2
    ;;
esac

missing=()
for package in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y --no-install-recommends -o DPkg::Lock::Timeout=900 "${missing[@]}"
