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
# What the tests, the benchmarks and the checks need besides (file: cpack's dependency search uses it).
if [ "${1:-}" != "--runtime-only" ]; then
  PACKAGES+=(
    libgtest-dev libbenchmark-dev libfftw3-dev libgif-dev libsoxr-dev
    xvfb xdotool imagemagick pulseaudio pulseaudio-utils sox
    shellcheck mandoc desktop-file-utils appstream file
    clang-format clang-tidy
    clang libclang-rt-14-dev python3-pil
    chromium  # the grabber's page in a real browser (tests/e2e/grab_page_test.sh)
  )
fi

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
