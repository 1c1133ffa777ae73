#!/usr/bin/env bash
# Checks what a built tree installs and packages. cmake --install into a scratch root (DESTDIR) gives
# the three programs, their manual pages, the station's user unit, the desktop entry, its icon, the metainfo and the package's
# changelog, and nothing else; the validators pass on them (mandoc, desktop-file-validate,
# appstreamcli, the metainfo also as a build with a project address makes it); the installed talven
# reports its version and starts the installed talview. The Debian package (cpack) holds the same files,
# depends on the libraries the programs link, its talven runs, its programs are hardened and stripped, and
# lintian finds nothing but the placeholder maintainer address.
# Usage: scripts/check-install.sh [BUILD_DIR]   (a build of everything, as scripts/build.sh makes it)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-${TALVEN_BUILD_DIR:-$root/build}}"
app_id=org.talven.Talven
work=$(mktemp -d /tmp/talven-install.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "check-install: $*" >&2
  exit 1
}

DESTDIR="$work/root" cmake --install "$build_dir" --prefix /usr >/dev/null
files() { (cd "$1" && find . -type f | sed 's|^\./||' | LC_ALL=C sort); }
expected="bin/talgrab
bin/talven
bin/talview
lib/systemd/user/talgrab@.service
share/applications/$app_id.desktop
share/doc/talven/changelog.gz
share/doc/talven/copyright
share/icons/hicolor/scalable/apps/$app_id.svg
share/man/man1/talgrab.1.gz
share/man/man1/talven.1.gz
share/man/man1/talview.1.gz
share/metainfo/$app_id.metainfo.xml"
installed=$(files "$work/root/usr")
[ "$installed" = "$expected" ] || fail "the install tree differs: $(diff <(echo "$expected") <(echo "$installed") || true)"
[ -z "$(find "$work/root" -mindepth 1 -maxdepth 1 ! -name usr)" ] || fail "files outside usr/"

share=$work/root/usr/share
for page in talven talview talgrab; do
  mandoc -Tlint -Wwarning "$share/man/man1/$page.1.gz" || fail "mandoc finds faults in $page.1"
done
desktop-file-validate "$share/applications/$app_id.desktop" || fail "the desktop entry is not valid"
appstreamcli validate --no-net "$share/metainfo/$app_id.metainfo.xml" >"$work/metainfo.log" 2>&1 \
  || fail "the metainfo is not valid: $(cat "$work/metainfo.log")"
# With a project address the metainfo also names its homepage and its screenshot.
cmake -S "$root" -B "$work/published" -DTALVEN_BUILD_TESTS=OFF -DTALVEN_BUILD_BENCH=OFF \
  -DTALVEN_PROJECT_URL=https://example.org/talven >/dev/null
grep -q '<screenshot ' "$work/published/$app_id.metainfo.xml" || fail "no screenshot in the published metainfo"
appstreamcli validate --no-net "$work/published/$app_id.metainfo.xml" >"$work/metainfo.log" 2>&1 \
  || fail "the published metainfo is not valid: $(cat "$work/metainfo.log")"

# The installed talven: its version, and F8 starts the installed talview (which, without a display,
# says so on standard error).
"$work/root/usr/bin/talven" --version | grep -qx "talven [0-9.]*" || fail "talven --version"
mkdir "$work/pictures"
printf '1 key F1\n2 key F8\n' >"$work/f8.script"
(cd "$work/pictures" && env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME="$work/config" \
  "$work/root/usr/bin/talven" --headless --frames 4 --script "$work/f8.script") >"$work/f8.log" 2>&1 \
  || fail "the headless run with F8 failed: $(cat "$work/f8.log")"
grep -q "^talview: no display" "$work/f8.log" || fail "F8 did not start the installed talview: $(cat "$work/f8.log")"

# The Debian package.
cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 \
  || fail "cpack failed: $(cat "$work/cpack.log")"
deb=$(find "$work/package" -maxdepth 1 -name 'talven_*.deb')
[ -n "$deb" ] || fail "cpack made no talven_*.deb"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libpng16-16 libpulse0 libsdl2-2.0-0 libsndfile1 libx11-6 libfftw3-single3 libjpeg62-turbo; do
  grep -q "\\b$library\\b" <<<"$depends" || fail "the package does not depend on $library: $depends"
done
dpkg-deb -x "$deb" "$work/deb"
[ "$(files "$work/deb/usr")" = "$expected" ] || fail "the package's files differ: $(dpkg-deb -c "$deb")"
"$work/deb/usr/bin/talven" --version | grep -qx "talven [0-9.]*" || fail "talven --version from the package"
"$work/deb/usr/bin/talgrab" --version | grep -qx "talgrab [0-9.]*" || fail "talgrab --version from the package"
# The package's programs carry Debian's hardening (relro, bind-now, fortified functions) and are
# stripped; lintian finds nothing to say but the placeholder maintainer's address, which a build for
# publishing replaces (-DTALVEN_PACKAGE_MAINTAINER).
for program in talven talview talgrab; do
  binary=$work/deb/usr/bin/$program
  # Read whole before grep looks at them: grep -q stops early, which pipefail would count as a failure.
  headers=$(readelf -lW "$binary")
  dynamic=$(readelf -dW "$binary")
  symbols=$(readelf --dyn-syms -W "$binary")
  sections=$(readelf -SW "$binary")
  grep -q GNU_RELRO <<<"$headers" || fail "$program is not linked with relro"
  grep -Eq "BIND_NOW|FLAGS_1.*NOW" <<<"$dynamic" || fail "$program is not linked with bind-now"
  grep -q "__[a-z_]*_chk@" <<<"$symbols" || fail "$program calls no fortified function"
  ! grep -Eq "\.symtab|\.debug_" <<<"$sections" || fail "$program is not stripped"
done
lintian "$deb" >"$work/lintian.log" 2>&1 || true
placeholder=$(grep -o '<[^>]*@localhost>' "$build_dir/CPackConfig.cmake" | head -1 || true)
findings=$(grep -E "^[EW]: " "$work/lintian.log" |
  { if [ -n "$placeholder" ]; then grep -vE ": bogus-mail-host(-in-debian-changelog)? " || true; else cat; fi; })
[ -z "$findings" ] || fail "lintian finds faults in the package: $findings"
echo "check-install: the install tree, its validators and the package are sound"
