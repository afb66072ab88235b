#!/usr/bin/env bash
# Runs one command against a private Xvfb server of its own, in a home of its
# own (own-home.sh); the server is stopped afterwards, and also when this
# script is interrupted or terminated, the command with it. Xvfb picks a free
# display number itself, so tests can run in parallel. XVFB_SCREEN sets the
# screen (default 1024x768x24), XVFB_ARGS adds arguments of Xvfb's own (such
# as "-extension RENDER"); the command finds the server's process in
# XVFB_PID, to test losing it.
set -u
. "$(dirname "$0")/wrapper.sh"
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
own_home=""
# Under own-home.sh or with-pulse.sh, the home is theirs already.
[ -n "${SUBWAVE_OWN_HOME:-}" ] || enter_own_home
fifo_dir=$(mktemp -d) || exit 1
xvfb=""
stop_server() {
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null
    # A server that has not gone 5 s after SIGTERM would hold the test's end.
    for _ in $(seq 50); do
      kill -0 "$xvfb" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
  fi
  rm -rf "$fifo_dir" ${own_home:+"$own_home"}
}
trap stop_server EXIT
# The FIFO inside a folder of our own, so no other process can take its name.
mkfifo "$fifo_dir/display" || exit 1
# shellcheck disable=SC2086 # XVFB_ARGS is a list of Xvfb's own arguments
Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1024x768x24}" -nolisten tcp -noreset ${XVFB_ARGS:-} \
  3>"$fifo_dir/display" >/dev/null 2>&1 &
xvfb=$!
read -r -t 20 display <"$fifo_dir/display"
if [ -z "${display:-}" ]; then
  echo "xvfb-run.sh: Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=":$display" XVFB_PID=$xvfb
run_command "$@"
