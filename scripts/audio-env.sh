# Headless audio for the tests: a private PulseAudio server with a null sink
# "spk" as the speaker and a virtual microphone "virtmic" fed through the null
# sink "micsink". Source this file, then call audio_env_start / audio_env_stop.
# Run as a command, it serves tests that need a server of their own (one they
# may kill): "audio-env.sh start" starts one and prints its variables as
# NAME=value lines; "audio-env.sh stop DIR" stops the one living in DIR.
# Speech-dispatcher is spawned on demand by the tests inside the same
# XDG_RUNTIME_DIR and is stopped with the rest.

audio_env_start() {
  AUDIO_ENV_DIR="$(mktemp -d /tmp/traduttore-audio.XXXXXX)"
  chmod 700 "$AUDIO_ENV_DIR"
  export XDG_RUNTIME_DIR="$AUDIO_ENV_DIR/run"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  local HOME_FOR_AUDIO="$AUDIO_ENV_DIR/home"
  mkdir -p "$HOME_FOR_AUDIO"
  local socket="$AUDIO_ENV_DIR/pulse.socket"
  export PULSE_SERVER="unix:$socket"
  cat >"$AUDIO_ENV_DIR/pulse.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$socket
load-module module-null-sink sink_name=spk sink_properties=device.description=Speaker
load-module module-null-sink sink_name=micsink rate=16000 channels=1 sink_properties=device.description=MicFeed
load-module module-remap-source master=micsink.monitor source_name=virtmic source_properties=device.description=VirtualMic
set-default-sink spk
set-default-source virtmic
PA
  HOME="$HOME_FOR_AUDIO" pulseaudio -n -F "$AUDIO_ENV_DIR/pulse.pa" --daemonize=no \
    --exit-idle-time=-1 --disallow-exit --log-target=file:"$AUDIO_ENV_DIR/pulse.log" \
    >/dev/null 2>&1 </dev/null &
  AUDIO_ENV_PULSE_PID=$!
  local i
  for i in $(seq 1 100); do
    if pactl info >/dev/null 2>&1; then break; fi
    sleep 0.05
  done
  if ! pactl info >/dev/null 2>&1; then
    echo "audio-env: PulseAudio did not start" >&2
    cat "$AUDIO_ENV_DIR/pulse.log" >&2 || true
    return 1
  fi
  # A fresh capture client on a monitor chain gets its first seconds in large
  # blocks unless one low-latency reader keeps the source running.
  parec --latency-msec=20 -d virtmic --rate=16000 --channels=1 >/dev/null 2>&1 </dev/null &
  AUDIO_ENV_READER_PID=$!
  # The chain runs only after the null sink's first long block (about 2 s);
  # until then a new stream takes that long to open. Its data has flowed once
  # the reader's stream shows a buffer latency.
  for i in $(seq 1 200); do
    if pactl list source-outputs 2>/dev/null | grep -q "Buffer Latency: [1-9]"; then break; fi
    sleep 0.05
  done
  echo "$AUDIO_ENV_PULSE_PID" >"$AUDIO_ENV_DIR/pulse.pid"
  echo "$AUDIO_ENV_READER_PID" >"$AUDIO_ENV_DIR/reader.pid"
  export AUDIO_ENV_DIR AUDIO_ENV_PULSE_PID AUDIO_ENV_READER_PID
}

# Speech-dispatcher and its output modules started for this audio env: the
# modules are not the daemon's children once it has detached, so they are
# found by the runtime directory in their environment.
audio_env_speech_pids() {
  local pidfile proc exe
  for pidfile in "$XDG_RUNTIME_DIR"/speech-dispatcher/pid/*.pid; do
    if [ -f "$pidfile" ]; then cat "$pidfile"; fi
  done
  for proc in /proc/[0-9]*; do
    exe="$(readlink "$proc/exe" 2>/dev/null)" || continue
    case "$exe" in
      /usr/bin/speech-dispatcher | /usr/lib/speech-dispatcher-modules/*) ;;
      *) continue ;;
    esac
    if tr '\0' '\n' <"$proc/environ" 2>/dev/null | grep -qxF "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR"; then
      echo "${proc#/proc/}"
    fi
  done
  return 0
}

audio_env_alive() {
  local pid
  for pid in "$@"; do
    # A zombie has finished; only its parent can reap it.
    if [ -e "/proc/$pid" ] && ! grep -q '^State:.*Z' "/proc/$pid/status" 2>/dev/null; then
      return 0
    fi
  done
  return 1
}

audio_env_stop() {
  [ -n "${AUDIO_ENV_DIR:-}" ] || return 0
  local pids i
  pids="$(audio_env_speech_pids | sort -u) ${AUDIO_ENV_READER_PID:-} ${AUDIO_ENV_PULSE_PID:-}"
  # shellcheck disable=SC2086
  kill -TERM $pids 2>/dev/null || true
  for i in $(seq 1 40); do
    # shellcheck disable=SC2086
    audio_env_alive $pids || break
    sleep 0.05
  done
  # Speech-dispatcher without audio output has been seen to ignore SIGTERM.
  # shellcheck disable=SC2086
  kill -KILL $pids 2>/dev/null || true
  rm -rf "$AUDIO_ENV_DIR"
  unset AUDIO_ENV_DIR
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -eu
  case "${1:-}" in
    start)
      audio_env_start
      echo "AUDIO_ENV_DIR=$AUDIO_ENV_DIR"
      echo "PULSE_SERVER=$PULSE_SERVER"
      echo "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR"
      echo "AUDIO_ENV_PULSE_PID=$AUDIO_ENV_PULSE_PID"
      echo "AUDIO_ENV_READER_PID=$AUDIO_ENV_READER_PID"
      ;;
    stop)
      AUDIO_ENV_DIR="${2:?usage: audio-env.sh stop DIR}"
      [ -d "$AUDIO_ENV_DIR" ] || exit 0
      export XDG_RUNTIME_DIR="$AUDIO_ENV_DIR/run"
      AUDIO_ENV_PULSE_PID="$(cat "$AUDIO_ENV_DIR/pulse.pid" 2>/dev/null || true)"
      AUDIO_ENV_READER_PID="$(cat "$AUDIO_ENV_DIR/reader.pid" 2>/dev/null || true)"
      audio_env_stop
      ;;
    *)
      echo "usage: audio-env.sh start | stop DIR" >&2
      exit 2
      ;;
  esac
fi
