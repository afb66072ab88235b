#!/usr/bin/env bash
# Runs one command against a private PulseAudio server whose null sink "cap" it
# can play to (ALSA's default device goes there) and record from ("cap.monitor").
# The server and its files, in a home of the run's own, are removed
# afterwards, however the command ends.
set -u
. "$(dirname "$0")/../wrapper.sh"
own_home=""
trap 'exit 130' INT
trap 'exit 143' TERM
[ -n "${SUBWAVE_OWN_HOME:-}" ] || enter_own_home
dir=$SUBWAVE_OWN_HOME/pulse
export PULSE_RUNTIME_PATH=$dir/run PULSE_STATE_PATH=$dir/state
unset PULSE_SERVER PULSE_SINK PULSE_SOURCE
mkdir -p "$PULSE_RUNTIME_PATH" "$PULSE_STATE_PATH"
pulseaudio --daemonize=no --exit-idle-time=-1 -n --use-pid-file=no \
  --load="module-null-sink sink_name=cap" \
  --load="module-native-protocol-unix auth-anonymous=1" >"$dir/pulse.log" 2>&1 &
pulse=$!
cleanup() {
  kill "$pulse" 2>/dev/null
  wait "$pulse" 2>/dev/null
  rm -rf "$dir" ${own_home:+"$own_home"}
}
trap cleanup EXIT
for _ in $(seq 100); do
  pactl info >/dev/null 2>&1 && break
  kill -0 "$pulse" 2>/dev/null || break
  sleep 0.1
done
if ! pactl info >/dev/null 2>&1; then
  echo "with-pulse.sh: PulseAudio did not start:" >&2
  cat "$dir/pulse.log" >&2
  exit 1
fi
run_command "$@"
