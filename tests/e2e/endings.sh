#!/usr/bin/env bash
# The ways a desktop ends the game: the close button quits like Esc; SIGINT,
# SIGTERM and SIGHUP end it with 128 + the signal's number, never a crash; a
# window destroyed under it, or the X server gone, end it within a second with
# one line and status 1; a refusal at a terminal prints its line and exits at
# once, with no message box. WM (e2e_wm) sends what a window manager sends.
. "$(dirname "$0")/lib.sh"
hold_display || fail "no X display"

# start_playing: a game in a fresh data directory (game_dir), its window up
# (window).
start_playing() {
  game_dir=$(fresh_data)
  start_game "$game_dir"
  window=$(wait_window subwave 10) || fail "no game window: $(cat "$game_dir/stderr.txt")"
}

# ends_with STATUS WHAT: the game has ended within a second with that status.
ends_with() {
  wait_exit 1
  [ "$status" = "$1" ] || fail "$2: exit status $status, wanted $1 within a second: $(cat "$game_dir/stderr.txt")"
}

# The title bar's close button, as a window manager delivers it.
start_playing
sleep 1
"$WM" close "$window" || fail "could not send the close request"
ends_with 0 "the close button"
echo "ok: the close button quits with 0"

# Each quit signal, 20 times in a row, each at a random moment of play. The
# game's report of its ticks, printed after the loop, shows that it finished
# and shut down in order rather than being killed: a shell sees 128 + n either way.
export SUBWAVE_STATS=0
for signal in INT:2 TERM:15 HUP:1; do
  name=${signal%:*}
  number=${signal#*:}
  for run in $(seq 20); do
    start_playing
    sleep "$(awk -v r="$RANDOM" 'BEGIN { printf "%.3f", r / 32767 * 1.2 }')"
    kill -s "$name" "$game_pid"
    ends_with $((128 + number)) "SIG$name, run $run"
    grep -q "ticks run" "$game_dir/stderr.txt" || fail "SIG$name, run $run: no orderly end: $(cat "$game_dir/stderr.txt")"
    rm -rf "$game_dir"
  done
  echo "ok: SIG$name ends the game with $((128 + number)), 20 runs in a row"
done
unset SUBWAVE_STATS

# A refusal with standard error on a terminal: its line, at once, no box.
d=$(fresh_data)
rm "$d/space.bmp"
start=$(now)
script -qec "cd '$d' && exec '$SUBWAVE'" /dev/null >"$d/terminal.txt" </dev/null
status=$?
took=$(awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }')
[ "$status" = 1 ] || fail "refusal at a terminal: exit status $status: $(cat "$d/terminal.txt")"
grep -q "subwave: cannot start: \"space.bmp\" in .*: missing; run the game from the folder that holds its files" "$d/terminal.txt" ||
  fail "refusal at a terminal said: $(cat "$d/terminal.txt")"
awk -v t="$took" 'BEGIN { exit !(t < 2) }' || fail "refusal at a terminal took $took s"
[ -z "$(xdotool search --class Xmessage 2>/dev/null)" ] || fail "a message box opened at a terminal"
echo "ok: a refusal at a terminal prints its line and exits 1 in $took s, no box"

# The window destroyed under the game, as a desktop closes a client by force.
start_playing
sleep 1
xdotool windowclose "$window"
ends_with 1 "the window destroyed"
[ "$(grep -c . "$game_dir/stderr.txt")" = 1 ] && grep -q "window was closed" "$game_dir/stderr.txt" ||
  fail "the window destroyed: the game said $(cat "$game_dir/stderr.txt")"
echo "ok: the window destroyed ends the game with 1: $(cat "$game_dir/stderr.txt")"

# The X server gone: the last case, since it takes this script's display.
start_playing
sleep 1
kill -KILL "$XVFB_PID"
ends_with 1 "the X server killed"
[ "$(grep -c . "$game_dir/stderr.txt")" = 1 ] && grep -q "connection to the X display was lost" "$game_dir/stderr.txt" ||
  fail "the X server killed: the game said $(cat "$game_dir/stderr.txt")"
echo "ok: the X server killed ends the game with 1: $(cat "$game_dir/stderr.txt")"
