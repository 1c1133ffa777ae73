# The built programs in batch mode: options, scripts, screenshots and state dumps, without a window.
set -u
TALVEN=$1
TALVIEW=$2
source "$(dirname "$0")/e2e_lib.sh"
e2e_setup headless_batch
trap e2e_cleanup EXIT
cd "$E2E_WORK" || e2e_fail "no work directory"

# A 1000 Hz tone shows as 1000 after a few frames; the screenshot is the 640x350 screen.
"$TALVEN" --headless --input tone:1000 --frames 6 --screenshot tone.png --state-dump tone.txt \
  >"$E2E_ARTIFACTS/tone.stdout.log" 2>&1 || e2e_fail "tone run ended with $?"
grep -qx 'MaxFreqText=1000' tone.txt || e2e_fail "state dump: $(cat tone.txt)"
grep -qx 'frames=6' tone.txt || e2e_fail "state dump: $(cat tone.txt)"
[ "$(/usr/bin/identify -format '%wx%h' tone.png)" = 640x350 ] || e2e_fail "screenshot is not 640x350"
cp tone.png "$E2E_ARTIFACTS/"

# A script raises the gain twice and quits with Alt-X at frame 4.
printf '# gain up twice, then quit\n1 key + plus\n4 key alt+x\n' >gain.script
"$TALVEN" --headless --input tone:700 --script gain.script --state-dump gain.txt \
  >"$E2E_ARTIFACTS/gain.stdout.log" 2>&1 || e2e_fail "scripted run ended with $?"
grep -qx 'Gain=180' gain.txt || e2e_fail "gain state: $(cat gain.txt)"
grep -qx 'frames=5' gain.txt || e2e_fail "Alt-X at frame 4 should end after 5 frames: $(cat gain.txt)"

# Bad options and script lines: a message naming them, exit code 2.
expect_usage_error() {
  local named=$1
  shift
  "$@" >out.log 2>err.log
  local code=$?
  [ "$code" -eq 2 ] || e2e_fail "'$*' exited with $code, expected 2"
  grep -q -- "$named" err.log || e2e_fail "'$*' did not name '$named': $(cat err.log)"
}
expect_usage_error --bogus "$TALVEN" --bogus
expect_usage_error --frames "$TALVIEW" --headless --frames many
printf '1 key F1\n2 key F13\n' >bad.script
expect_usage_error 'bad.script:2' "$TALVEN" --headless --script bad.script
expect_usage_error 'tone:' "$TALVEN" --headless --input tone:abc

# A live capture device cannot be followed on virtual time: a bad option, before anything runs (the
# missing card, with no sound server, is in no_sound_server_test).
expect_usage_error 'is a live capture device, which --headless cannot follow' \
  "$TALVEN" --headless --input nosuchdevice
[ ! -s out.log ] || e2e_fail "the program started: $(cat out.log)"

# The viewer runs headless too and ends on Esc.
printf '0 key Esc\n' >esc.script
"$TALVIEW" --headless --script esc.script --screenshot view.png >view.log 2>&1 || e2e_fail "talview ended with $?"

"$TALVEN" --version | grep -q '^talven 3\.2' || e2e_fail "--version"
"$TALVEN" --help | grep -q -- '--headless' || e2e_fail "--help"
echo PASS
