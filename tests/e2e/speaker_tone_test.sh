# The PC speaker plays on the sound output: Alt-equals starts the 900 Hz test tone, a second
# Alt-equals stops it. When the sound server restarts, the speaker comes back with it: a tone started
# after the restart sounds, and so does one that was sounding while the server went and came back.
set -u
TALVEN=$1
TALVIEW=$2
source "$(dirname "$0")/e2e_lib.sh"
e2e_setup speaker_tone
trap e2e_cleanup EXIT

av_start || e2e_fail "no display or sound server"
# A generated input keeps the sink free for the speaker alone.
e2e_start "$TALVEN" --input tone:1000
e2e_find_window talven
e2e_wait_drawn running.png 10

read -r peak frequency_hz <<<"$(e2e_record_output 300 before.raw)"
[ "$peak" -lt 100 ] || e2e_fail "the output is not silent before the tone (peak $peak)"

e2e_keys alt+equal
sleep 1.5  # keys are handled once per frame, about every half second
read -r peak frequency_hz <<<"$(e2e_record_output 500 tone.raw)"
echo "tone: peak $peak, ${frequency_hz} Hz"
[ "$peak" -gt 1000 ] || e2e_fail "no tone on the output after Alt-equals (peak $peak)"
[ "$frequency_hz" -ge 880 ] && [ "$frequency_hz" -le 920 ] \
  || e2e_fail "the tone is ${frequency_hz} Hz, expected 900"

e2e_keys alt+equal
sleep 1.5
read -r peak frequency_hz <<<"$(e2e_record_output 300 after.raw)"
[ "$peak" -lt 100 ] || e2e_fail "the tone goes on after the second Alt-equals (peak $peak)"

# Records the output and fails unless it carries the test tone.
expect_tone() {
  local what=$1 file=$2
  read -r peak frequency_hz <<<"$(e2e_record_output 500 "$file")"
  echo "$what: peak $peak, ${frequency_hz} Hz"
  [ "$peak" -gt 1000 ] || e2e_fail "no tone on the output $what (peak $peak)"
  [ "$frequency_hz" -ge 880 ] && [ "$frequency_hz" -le 920 ] \
    || e2e_fail "the tone $what is ${frequency_hz} Hz, expected 900"
}

# The server goes away and comes back while the speaker is silent; the device is looked at every
# quarter second and opened again every 2 s.
av_kill_pulse
sleep 1
av_start_pulse pulse2.log || e2e_fail "PulseAudio did not start again"
sleep 3
e2e_keys alt+equal
sleep 1.5
expect_tone "after a restart" restarted.raw

# And while the tone sounds: it comes back by itself.
av_kill_pulse
sleep 1
av_start_pulse pulse3.log || e2e_fail "PulseAudio did not start a third time"
sleep 3
expect_tone "sounding through a restart" through-restart.raw
e2e_keys alt+equal

e2e_keys alt+x
e2e_wait_exit 5
[ "$E2E_EXIT_CODE" -eq 0 ] || e2e_fail "exit code $E2E_EXIT_CODE after Alt-X, expected 0"
echo "PASS"
