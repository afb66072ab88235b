#!/usr/bin/env bash
# Runs one command against a private Xvfb server of its own, which is stopped
# afterwards. Xvfb picks a free display number itself, so tests can run in
# parallel. XVFB_SCREEN sets the screen (default 1024x768x24), XVFB_ARGS adds
# arguments of Xvfb's own (such as "-extension RENDER"); the command finds the
# server's process in XVFB_PID, to test losing it.
set -u
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1024x768x24}" -nolisten tcp -noreset ${XVFB_ARGS:-} 3>"$fifo" >/dev/null 2>&1 &
xvfb=$!
read -r -t 20 display <"$fifo"
rm -f "$fifo"
if [ -z "${display:-}" ]; then
  echo "xvfb-run.sh: Xvfb did not start" >&2
  kill "$xvfb" 2>/dev/null
  exit 1
fi
export DISPLAY=":$display" XVFB_PID=$xvfb
"$@"
status=$?
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
exit $status
