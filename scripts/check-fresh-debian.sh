#!/usr/bin/env bash
# The README's two commands on a machine nobody has touched: makes a minimal Debian 12 root
# (debootstrap --variant=minbase bookworm), copies a source archive of the tree in (without .git and
# without build directories), unpacks it there and runs, as root inside it, ./run.sh --headless
# --frames 3 and then ./test.sh, printing the time of each. Not part of ./test.sh: it downloads a
# system and builds everything from nothing, most of an hour on two processors.
#
# Usage: scripts/check-fresh-debian.sh [--run-only] [--source DIR]
#   --run-only    only ./run.sh (to measure a first run)
#   --source DIR  the tree to archive (default: this one)
# Environment: TALVEN_DEBIAN_MIRROR, the mirror for debootstrap (default: debootstrap's own);
# TALVEN_FRESH_ROOT_CACHE, a tarball of the bare root: made after the first debootstrap, unpacked
# instead of the next one; TALVEN_KEEP_ROOT=1 leaves the root and its logs in place.
# Needs root, debootstrap and the network. The root's mounts (/proc, /sys, /dev) live in a mount
# namespace of their own, so they end with the script whatever happens.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source_dir=$root
run_only=false
while [ $# -gt 0 ]; do
  case "$1" in
    --run-only) run_only=true ;;
    --source)
      source_dir=$(cd "$2" && pwd)
      shift
      ;;
    *)
      echo "usage: $0 [--run-only] [--source DIR]" >&2
      exit 2
      ;;
  esac
  shift
done
[ "$(id -u)" -eq 0 ] || { echo "check-fresh-debian: run as root" >&2; exit 2; }
command -v debootstrap >/dev/null || { echo "check-fresh-debian: needs debootstrap" >&2; exit 2; }

# The mounts go with the namespace: the script runs itself again inside one.
if [ -z "${TALVEN_FRESH_NAMESPACE:-}" ]; then
  args=()
  $run_only && args+=(--run-only)
  exec env TALVEN_FRESH_NAMESPACE=1 unshare --mount --propagation private -- "$0" "${args[@]}" --source "$source_dir"
fi

started=$SECONDS
note() { echo "check-fresh-debian: $* ($((SECONDS - started)) s)"; }
fresh=$(mktemp -d /tmp/talven-fresh.XXXXXX)
logs=$(mktemp -d /tmp/talven-fresh-logs.XXXXXX)
system=$fresh/root
mkdir "$system"
# The mounts are taken away before anything is removed, and the removal stays on the root's own file
# system, so the machine's /dev is never reached.
clean_up() {
  umount -R "$system/dev" "$system/sys" "$system/proc" 2>/dev/null || true
  [ "${TALVEN_KEEP_ROOT:-}" = 1 ] || rm -rf --one-file-system "$fresh"
  echo "check-fresh-debian: logs in $logs"
}
trap clean_up EXIT

cache=${TALVEN_FRESH_ROOT_CACHE:-}
if [ -n "$cache" ] && [ -f "$cache" ]; then
  tar -C "$system" -xpf "$cache"
  note "bare root unpacked from $cache"
else
  debootstrap --variant=minbase bookworm "$system" ${TALVEN_DEBIAN_MIRROR:+"$TALVEN_DEBIAN_MIRROR"} \
    >"$logs/debootstrap.log" 2>&1 || { tail -20 "$logs/debootstrap.log"; exit 1; }
  note "debootstrap done"
  if [ -n "$cache" ]; then tar -C "$system" -cpf "$cache" .; fi
fi
cp /etc/resolv.conf "$system/etc/resolv.conf"

# A source archive, as a new user would have it.
tar -C "$source_dir" --exclude=./.git --exclude='./build' --exclude='./build-*' -czf "$system/root/talven.tar.gz" .
mkdir "$system/root/talven"
mount -t proc proc "$system/proc"
mount -t sysfs sysfs "$system/sys"
mount --rbind /dev "$system/dev"

inside() {
  nice -n 19 chroot "$system" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin /bin/bash -c "$1"
}
inside 'cd /root/talven && tar -xzf ../talven.tar.gz && [ ! -e .git ]'

began=$SECONDS
if inside 'cd /root/talven && ./run.sh --headless --frames 3' >"$logs/run.log" 2>&1; then
  note "./run.sh --headless --frames 3 passed in $((SECONDS - began)) s"
else
  tail -40 "$logs/run.log"
  note "./run.sh --headless --frames 3 failed after $((SECONDS - began)) s"
  exit 1
fi
$run_only && exit 0

began=$SECONDS
if inside 'cd /root/talven && ./test.sh' >"$logs/test.log" 2>&1; then
  grep "^test.sh: " "$logs/test.log"
  note "./test.sh passed in $((SECONDS - began)) s"
else
  tail -60 "$logs/test.log"
  note "./test.sh failed after $((SECONDS - began)) s"
  exit 1
fi
