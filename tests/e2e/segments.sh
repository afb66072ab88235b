#!/usr/bin/env bash
# No shared-memory segment of the game's is ever left unmarked for removal,
# at start or at any F5, bare and under a window manager (where the wait for
# the window to map is longest): the game runs under a watcher that reads the
# system's list of segments as fast as it can and kills the game with SIGKILL
# at the first unmarked one of its own, which would then stay for good.
# SHMWATCH (e2e_shmwatch) is that watcher.
. "$(dirname "$0")/lib.sh"
hold_display || fail "no X display"
export HOME="$e2e_dir/home"
mkdir -p "$HOME"

# segments_of PID: the ids of the segments that process made, on one line.
segments_of() {
  awk -v p="$1" 'NR > 1 && $5 == p { print $2 }' /proc/sysvipc/shm | sort | tr '\n' ' '
}

# watched_run WHERE RUN: the game under the watcher, switched by F5 four times
# (each switch makes the screen's image again), then quit by Esc.
watched_run() {
  local d watcher before end i report left _
  d=$(fresh_data)
  (cd "$d" && exec "$SHMWATCH" "$d/pid" "$d/report" "$SUBWAVE" 2>"$d/stderr.txt" </dev/null) &
  watcher=$!
  for _ in $(seq 100); do
    [ -s "$d/pid" ] && break
    sleep 0.02
  done
  game_pid=$(cat "$d/pid") || fail "$1, run $2: the game did not start"
  if wait_window subwave 10 >/dev/null; then
    for i in 1 2 3 4; do
      before=$(segments_of "$game_pid")
      press F5
      end=$((SECONDS + 10))
      while kill -0 "$game_pid" 2>/dev/null && [ "$(segments_of "$game_pid")" = "$before" ]; do
        [ $SECONDS -lt $end ] || fail "$1, run $2: F5 $i made no new screen"
        sleep 0.02
      done
    done
    press Escape
  fi
  end=$((SECONDS + 10))
  while kill -0 "$watcher" 2>/dev/null; do
    [ $SECONDS -lt $end ] || fail "$1, run $2: the game did not end"
    sleep 0.05
  done
  wait "$watcher"
  report=$(cat "$d/report")
  if [[ $report == unmarked* ]]; then
    read -r _ left _ <<<"$report"
    ipcrm -m "$left" 2>/dev/null
    fail "$1, run $2: segment $left was unmarked while the game could die: $report"
  fi
  [ "$(tail -1 "$d/report")" = "exit 0" ] || fail "$1, run $2: $report: $(cat "$d/stderr.txt")"
  # The server lets go of the marked segments as it sees the connection close.
  for _ in $(seq 250); do
    left=$(segments_of "$game_pid")
    [ -z "$left" ] && break
    sleep 0.02
  done
  [ -z "$left" ] || fail "$1, run $2: left shared memory behind: $left"
  readings=$(head -1 "$d/report" | awk '{ print $2 }')
  game_pid=""
}

for run in 1 2 3 4 5; do watched_run "bare" "$run"; done
echo "ok: bare: five starts and twenty F5s, no segment ever unmarked (last run: $readings readings)"

openbox --sm-disable >"$e2e_dir/openbox.log" 2>&1 &
helper_pids="$helper_pids $!"
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.05
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" ||
  fail "openbox did not start: $(cat "$e2e_dir/openbox.log")"
for run in 1 2 3 4 5; do watched_run "under openbox" "$run"; done
echo "ok: under openbox: five starts and twenty F5s, no segment ever unmarked (last run: $readings readings)"
