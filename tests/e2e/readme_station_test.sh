# Every command of the README's "Pictures of the screen: `talven --grab`", run or checked as a station would meet
# it: the batch run makes the pictures its comment promises; the service unit is well formed, starts
# the program where the package installs it, and every option it gives is one talven takes; the
# systemctl lines are shell that names that unit; the upload script hands on the picture, then the page.
# (systemd-analyze is not among the packages the tests install: the unit is checked here line by line.)
set -u
TALVEN=$1
TALVIEW=$2
source "$(dirname "$0")/e2e_lib.sh"
e2e_setup readme_station
trap e2e_cleanup EXIT
cd "$E2E_WORK" || e2e_fail "no work directory"
: "$TALVIEW"

# The section's fenced blocks, numbered in order: block-1.sh, block-2.ini, ...
awk '/^## Pictures of the screen: `talven --grab`/ { on = 1; next } /^## / { on = 0 }
     on && /^```/ { if (inside) { inside = 0 } else { inside = 1; n++; lang = substr($0, 4); file = "block-" n "." lang } next }
     on && inside { print > file }' "$E2E_ROOT/README.md"
[ -f block-1.sh ] && [ -f block-2.ini ] && [ -f block-3.sh ] && [ -f block-4.sh ] ||
  e2e_fail "the section's four blocks (sh, ini, sh, sh) are not there: $(ls block-*)"
cp block-* "$E2E_ARTIFACTS/"

# The batch run, as written, with talven being the build's and a short night.flac (the frames end the
# run; the recording's length changes nothing but the picture's content).
sox -n -r 8000 -c 1 -b 16 night.flac synth 10 sine 1000 || e2e_fail "sox cannot make night.flac"
mkdir night
promise=$(sed -n 's/.*its \([0-9]*\) pictures, \([0-9:]*\) to \([0-9:]*\).*/\1 \2 \3/p' block-1.sh)
[ -n "$promise" ] || e2e_fail "the batch run's comment promises no number of pictures"
read -r count first last <<<"$promise"
talven() { "$TALVEN" "$@"; }
# shellcheck source=/dev/null
source block-1.sh >"$E2E_ARTIFACTS/batch.log" 2>&1 || e2e_fail "the batch run ended with $?"
made=$(find night -name '2*Z.png' | sort)
[ "$(echo "$made" | wc -l)" = "$count" ] || e2e_fail "the batch run made $(echo "$made" | wc -l) pictures, not $count"
[ "$(echo "$made" | head -1)" = "night/20240301-${first/:/}Z.png" ] || e2e_fail "first picture $(echo "$made" | head -1)"
[ "$(echo "$made" | tail -1)" = "night/20240302-${last/:/}Z.png" ] || e2e_fail "last picture $(echo "$made" | tail -1)"

# The unit, line by line: its sections and keys, ExecStart's programs, the options talven is given.
unit=$(sed -e ':a' -e '/\\$/N; s/\\\n//; ta' block-2.ini)
section=""
while IFS= read -r line; do
  case "$line" in
    "" | "#"*) ;;
    "[Unit]" | "[Service]" | "[Install]") section=$line ;;
    *=*)
      key=${line%%=*}
      case "$section:$key" in
        "[Unit]:Description" | "[Unit]:After" | "[Service]:ExecStart" | "[Service]:Restart" | \
          "[Service]:RestartSec" | "[Install]:WantedBy") ;;
        *) e2e_fail "the unit has '$key' in '$section', which this check does not know" ;;
      esac
      ;;
    *) e2e_fail "the unit has a line that is no setting: $line" ;;
  esac
done <<<"$unit"
exec_start=$(sed -n 's/^ExecStart=//p' <<<"$unit")
read -r -a words <<<"$exec_start"
[ "${words[0]}" = /usr/bin/xvfb-run ] && [ -x /usr/bin/xvfb-run ] || e2e_fail "ExecStart does not start /usr/bin/xvfb-run"
[ "${words[1]}" = -a ] || e2e_fail "xvfb-run without -a: ${words[1]}"
# The package puts the program in /usr/bin (scripts/check-install.sh checks the package's files).
[ "${words[2]}" = /usr/bin/talven ] || e2e_fail "ExecStart runs ${words[2]}, not the package's /usr/bin/talven"
# talven's options as systemd splits them (quotes group words; %h is the home directory).
eval "options=(${exec_start#*/usr/bin/talven })"
options=("${options[@]//%h/$E2E_WORK/home}")
"$TALVEN" "${options[@]}" --version >"$E2E_ARTIFACTS/unit-options.log" 2>&1 ||
  e2e_fail "talven refuses the unit's options: $(cat "$E2E_ARTIFACTS/unit-options.log")"
unit_file=$(grep -o '[~]/.config/systemd/user/[a-z-]*\.service' "$E2E_ROOT/README.md" | head -1)
[ -n "$unit_file" ] || e2e_fail "the section names no unit file"

# The service lines: shell, each naming the unit by the file's name.
bash -n block-3.sh || e2e_fail "the systemctl lines are not shell"
while read -r program _; do
  case "$program" in systemctl | loginctl | journalctl | "#"* | "") ;; *) e2e_fail "unexpected command $program" ;; esac
done <block-3.sh
unit_name=$(basename "$unit_file")
if grep -o '[a-z-]*\.service' block-3.sh | grep -vqx "$unit_name"; then
  e2e_fail "the service lines name a unit other than $unit_name"
fi

# The upload script against a stand-in rsync: the picture and latest.png first, then the page.
mkdir bin
printf '#!/bin/sh\necho "$*" >>%s/rsync.log\n' "$E2E_WORK" >bin/rsync
chmod +x bin/rsync
sh -n block-4.sh || e2e_fail "the upload script is not shell"
PATH="$E2E_WORK/bin:$PATH" sh block-4.sh "$E2E_WORK/night/20240302-0600Z.png" || e2e_fail "the upload script ended with $?"
expected="-t $E2E_WORK/night/20240302-0600Z.png $E2E_WORK/night/latest.png station@web.example.org:grabber/
-t $E2E_WORK/night/index.html station@web.example.org:grabber/"
[ "$(cat rsync.log)" = "$expected" ] || e2e_fail "the upload script ran: $(cat rsync.log)"
echo "PASS"
