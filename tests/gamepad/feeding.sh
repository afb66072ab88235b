#!/usr/bin/env bash
# Runs a command (inside with-pad.sh) with a pad plugged in that keeps sending
# events the game reads but no rule acts on: its second stick and button 2.
set -u
echo "plug 8 11 Busy pad" >/dev/input/feed
(
  i=0
  while :; do
    printf 'axis 3 %d\nbutton 2 %d\n' $((i % 2 * 30000)) $((i % 2)) >/dev/input/feed 2>/dev/null || exit 0
    i=$((i + 1))
    sleep 0.005
  done
) &
feeder=$!
"$@"
status=$?
kill "$feeder" 2>/dev/null
wait "$feeder" 2>/dev/null
exit $status
