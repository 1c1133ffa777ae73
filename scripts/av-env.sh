# shellcheck shell=bash
# A private display (Xvfb) and sound server (PulseAudio with a null sink) for driving the programs
# for real on a machine that has neither. Source this file, then:
#   av_start            starts both; exports DISPLAY, XDG_RUNTIME_DIR, SDL_VIDEODRIVER, SDL_AUDIODRIVER
#                       (the screen is AV_SCREEN, default 1024x768x24)
#   av_stop             stops exactly the processes av_start started, by PID, and removes its files
#   av_kill_pulse, av_start_pulse LOG
#                       kill the sound server as a crash would, and start it again (log in AV_DIR/LOG)
#   av_play_tone HZ S   plays a sine of HZ hertz for S seconds into the sink (background; AV_TONE_PID)
#   av_write_tone FILE HZ S [AMPLITUDE], av_start_loop FILE, av_stop_loop
#                       a tone written to a file, played over and over, also across server restarts
# Whatever is played into the sink "vsink" is heard on the default capture source (its monitor).
# Needs: Xvfb, pulseaudio, pactl, parec, pacat (pulseaudio-utils), python3 for the tone.

AV_DIR=""
AV_XVFB_PID=""
AV_PULSE_PID=""
AV_KEEP_PID=""
AV_TONE_PID=""

av_start() {
  AV_DIR=$(mktemp -d /tmp/av.XXXXXX)
  export XDG_RUNTIME_DIR=$AV_DIR/xdg
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  # Pulse keeps its cookie and state under HOME; a private one keeps runs from sharing any.
  export HOME=$AV_DIR/home
  mkdir -p "$HOME"

  Xvfb -displayfd 3 -screen 0 "${AV_SCREEN:-1024x768x24}" -nolisten tcp -noreset 3>"$AV_DIR/display" \
    2>"$AV_DIR/xvfb.log" &
  AV_XVFB_PID=$!
  local _
  for _ in $(seq 200); do [ -s "$AV_DIR/display" ] && break; sleep 0.05; done
  if [ ! -s "$AV_DIR/display" ]; then
    echo "av_start: Xvfb did not start:" >&2
    cat "$AV_DIR/xvfb.log" >&2
    return 1
  fi
  DISPLAY=":$(head -1 "$AV_DIR/display")"
  export DISPLAY

  av_start_pulse pulse.log || return 1
  export SDL_AUDIODRIVER=pulseaudio SDL_VIDEODRIVER=x11
}

# The sound server with its null sink, the defaults on it and a prompt reader of its monitor; the log
# goes to the given file in AV_DIR.
av_start_pulse() {
  local log=$1 _
  pulseaudio --daemonize=no --system=false --exit-idle-time=-1 --disallow-exit -n \
    --use-pid-file=no --disable-shm=yes --log-target=file:"$AV_DIR/$log" \
    --load="module-native-protocol-unix auth-anonymous=1" \
    --load="module-null-sink sink_name=vsink rate=48000" &
  AV_PULSE_PID=$!
  for _ in $(seq 200); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done
  if ! pactl info >/dev/null 2>&1; then
    echo "av_start: PulseAudio did not start:" >&2
    cat "$AV_DIR/$log" >&2
    return 1
  fi
  pactl set-default-sink vsink
  pactl set-default-source vsink.monitor
  # An idle null sink works in 2 s blocks; one low-latency reader on its monitor keeps it prompt.
  parec -d vsink.monitor --latency-msec=10 --raw >/dev/null 2>&1 &
  AV_KEEP_PID=$!
  timeout 5 sh -c 'parec -d vsink.monitor --latency-msec=10 --raw 2>/dev/null | head -c 1 >/dev/null'
}

# The sound server dies as a crashed one would (with the monitor's reader); it stays away until
# av_start_pulse starts it again on the same socket.
av_kill_pulse() {
  kill -KILL "$AV_PULSE_PID" 2>/dev/null || true
  wait "$AV_PULSE_PID" 2>/dev/null || true
  kill "$AV_KEEP_PID" 2>/dev/null || true
  wait "$AV_KEEP_PID" 2>/dev/null || true
  AV_PULSE_PID="" AV_KEEP_PID=""
}

# Writes FILE with SECONDS of HZ as 48 kHz signed 16-bit mono (AMPLITUDE of 32767, 12000 by default).
av_write_tone() {
  python3 - "$2" "$3" "${4:-12000}" >"$1" <<'PY'
import array, math, sys
rate = 48000
hz, seconds, amplitude = float(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3])
step = 2 * math.pi * hz / rate
samples = array.array("h", (int(amplitude * math.sin(step * i)) for i in range(int(rate * seconds))))
if sys.byteorder != "little":
    samples.byteswap()
sys.stdout.buffer.write(samples.tobytes())
PY
}

av_play_tone() {
  av_write_tone "$AV_DIR/tone.raw" "$1" "$2"
  pacat --playback -d vsink --rate=48000 --format=s16le --channels=1 --raw "$AV_DIR/tone.raw" &
  AV_TONE_PID=$!
}

# Plays FILE (as av_write_tone writes it) into the sink over and over, and again once a restarted
# server is back, until av_stop_loop; the loop's pid in AV_LOOP_PID.
av_start_loop() {
  (while :; do pacat --playback -d vsink --rate=48000 --format=s16le --channels=1 --raw \
    "$1" 2>/dev/null || sleep 0.5; done) &
  AV_LOOP_PID=$!
}
av_stop_loop() {
  [ -n "${AV_LOOP_PID:-}" ] || return 0
  # The loop; the pacat it runs ends with its sound, or with the server.
  kill "$AV_LOOP_PID" 2>/dev/null || true
  wait "$AV_LOOP_PID" 2>/dev/null || true
  AV_LOOP_PID=""
}

av_stop() {
  local pid
  for pid in $AV_TONE_PID $AV_KEEP_PID $AV_PULSE_PID $AV_XVFB_PID; do
    kill "$pid" 2>/dev/null
  done
  for pid in $AV_TONE_PID $AV_KEEP_PID $AV_PULSE_PID $AV_XVFB_PID; do
    wait "$pid" 2>/dev/null
  done
  AV_TONE_PID="" AV_KEEP_PID="" AV_PULSE_PID="" AV_XVFB_PID=""
  [ -n "$AV_DIR" ] && rm -rf "$AV_DIR"
  AV_DIR=""
}
