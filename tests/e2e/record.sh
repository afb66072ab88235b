#!/usr/bin/env bash
# Record and replay through the real window: a game played with xdotool,
# paused for a second, and recorded; replayed in the window (the steering
# keys held change nothing, the last frame stays) and with --fast without a
# display, each printing the recording's own summary; and a recording cut by
# SIGKILL, which replays up to its last whole second, as does one whose X
# server was lost.
# shellcheck source-path=SCRIPTDIR source=lib.sh
. "$(dirname "$0")/lib.sh"
hold_display || fail "no X display"
export HOME="$e2e_dir/home" XDG_CONFIG_HOME="$e2e_dir/home/.config" XDG_CACHE_HOME="$e2e_dir/home/.cache"
mkdir -p "$HOME"

# launch DIR ARGUMENTS...: the game in DIR, its output in DIR/stdout.txt and
# DIR/stderr.txt, with no terminal.
launch() {
  local d=$1
  shift
  (cd "$d" && exec "$SUBWAVE" "$@" >"$d/stdout.txt" 2>"$d/stderr.txt" </dev/null) &
  game_pid=$!
  wait_window subwave 10 >/dev/null || fail "$*: no window: $(cat "$d/stderr.txt")"
}

# A game with every control and a pause: fire, a second paused, climb, the
# wave sped up, fire again.
d=$(fresh_data)
rec="$e2e_dir/game.swr"
began=$(now)
launch "$d" --record "$rec"
sleep 1
hold space 0.5
press p
sleep 1
press p
hold Up 0.3
key_down Return
sleep 1
key_up Return
hold Right 0.4
hold space 0.5
press Escape
wait_exit 5
played=$(awk -v a="$began" -v b="$(now)" 'BEGIN { print b - a }')
[ "$status" = 0 ] || fail "--record: status $status: $(cat "$d/stderr.txt")"
recorded=$(cat "$d/stdout.txt")
[[ "$recorded" =~ ^recorded\ ([0-9]+)\ ticks:\ score\ -?[0-9]+,\ digest\ [0-9a-f]{16}$ ]] ||
  fail "--record printed '$recorded'"
ticks=${BASH_REMATCH[1]}
[ "$ticks" -gt 300 ] || fail "--record: only $ticks ticks in a game of over four seconds of play"
# The paused second's ticks never ran, so they are not in the recording.
awk -v t="$ticks" -v s="$played" 'BEGIN { exit !(t < (s - 0.5) * 90) }' ||
  fail "--record: $ticks ticks in $played s with a second paused"
want="replayed ${recorded#recorded }"
echo "ok: a game played through the window for $played s, a second paused: $recorded"

if ! fast=$(env -u DISPLAY "$SUBWAVE" --replay "$rec" --fast 2>"$e2e_dir/fast.err") || [ "$fast" != "$want" ]; then
  fail "--fast: '$fast' ($(cat "$e2e_dir/fast.err")), wanted '$want'"
fi
echo "ok: --replay --fast without a display: $fast"

# In the window, with Down held all the while: the recording steers.
d=$(fresh_data)
launch "$d" --replay "$rec"
key_down Down
end=$((SECONDS + ticks / 90 + 15))
until [ -s "$d/stdout.txt" ]; do
  [ $SECONDS -lt $end ] || fail "--replay: no summary after $((ticks / 90 + 15)) s: $(cat "$d/stderr.txt")"
  sleep 0.1
done
key_up Down
[ "$(cat "$d/stdout.txt")" = "$want" ] || fail "--replay: '$(cat "$d/stdout.txt")', wanted '$want'"
# The replay is over and the game stands: one frame, the same, again and again.
sleep 0.3
changes=$(screen_changes)
[ "$changes" = 0 ] || fail "--replay: after its end $changes pixels still change"
# The game's own picture, whether the last tick left the ship flying or
# exploding (Enter brings the wave at it): its score stands in the corner.
score_at "$(snap replayed)" 0 0 left >/dev/null || fail "--replay: no score in its last frame"
press Escape
wait_exit 5
[ "$status" = 0 ] || fail "--replay: Esc gave $status: $(cat "$d/stderr.txt")"
echo "ok: --replay in the window, Down held, prints the same summary and keeps its last frame"

# replays_cut NAME FILE: the recording replays with --fast up to its last
# whole second, at least one, and says where it was cut.
replays_cut() {
  local out status
  out=$(env -u DISPLAY "$SUBWAVE" --replay "$2" --fast 2>"$e2e_dir/cut.err")
  status=$?
  [[ "$out" =~ ^replayed\ ([0-9]+)\ ticks: ]] || fail "$1: status $status, '$out': $(cat "$e2e_dir/cut.err")"
  kept=${BASH_REMATCH[1]}
  if ! { [ "$status" = 0 ] && [ "$kept" -ge 90 ] && [ $((kept % 90)) = 0 ]; }; then
    fail "$1: status $status, $kept ticks"
  fi
  grep -qx "subwave: $2: the recording was cut short after tick $kept; replayed up to there" "$e2e_dir/cut.err" ||
    fail "$1: standard error '$(cat "$e2e_dir/cut.err")'"
}

# Killed while recording: the file replays up to its last whole second.
d=$(fresh_data)
cut="$e2e_dir/cut.swr"
launch "$d" --record "$cut"
key_down space
sleep 3
kill -9 "$game_pid"
wait "$game_pid" 2>/dev/null
game_pid=""
key_up space
replays_cut "killed by SIGKILL" "$cut"
echo "ok: a recording cut by SIGKILL replays its $kept ticks and says where it was cut"

# The X server lost while recording, the last case since it takes this
# script's display: the game stops at once with 1, from the library's
# thread, and its recording replays up to its last whole second.
d=$(fresh_data)
lost="$e2e_dir/lost.swr"
launch "$d" --record "$lost"
hold Up 0.5
sleep 2
kill -KILL "$XVFB_PID"
wait_exit 10
[ "$status" = 1 ] || fail "the X server lost while recording: status $status: $(cat "$d/stderr.txt")"
replays_cut "the X server lost" "$lost"
echo "ok: the X server lost while recording: the game ends with 1, its recording replays its $kept ticks"
