#!/usr/bin/env bash
# The real game survives a stall and screen-mode toggles: stopped for 5 s and
# continued, it catches up with its clock, plays on and still quits on Esc at
# once; F5 leaves it playing, and F5 again brings back its 480 x 360 window.
. "$(dirname "$0")/lib.sh"

# differing A B: how many pixels two screenshots differ in.
differing() {
  compare -metric AE "$1" "$2" null: 2>&1 | awk '{print int($1)}'
}

# window_state: the game window's size and map state, as "WxH State".
window_state() {
  local w
  w=$(wait_window subwave 5) || return 1
  xwininfo -id "$w" | awk '/Width:/ {w=$2} /Height:/ {h=$2} /Map State:/ {m=$3} END {print w "x" h, m}'
}

# A stall: SIGSTOP for 5 s, then SIGCONT.
d=$(fresh_data)
export SUBWAVE_STATS=0
start_game "$d"
wait_window subwave 10 >/dev/null || fail "no game window"
sleep 1
kill -STOP "$game_pid"
sleep 5
kill -CONT "$game_pid"
# The ticks of the stall are due at once; the batch bound lets frames through
# while they are run, and the wave moves on afterwards.
sleep 0.5
screenshot "$e2e_dir/a.png"
sleep 0.5
screenshot "$e2e_dir/b.png"
changed=$(differing "$e2e_dir/a.png" "$e2e_dir/b.png")
[ "$changed" -gt 100 ] || fail "after the stall the picture changed in $changed pixels only"
kill -0 "$game_pid" 2>/dev/null || fail "the game ended after the stall"
press Escape
wait_exit 2
[ "$status" = 0 ] || fail "Esc after the stall: exit status $status, wanted 0 within two seconds"
# The clock kept counting through the stall and every tick it counted was run.
stats=$(grep '^subwave: .* ticks run' "$d/stderr.txt" | tail -1)
[ -n "$stats" ] || fail "no tick count: $(cat "$d/stderr.txt")"
read -r ran due seconds < <(echo "$stats" | awk '{print $2, $5, $10}')
expected=$(awk -v s="$seconds" 'BEGIN {printf "%d", s * 90}')
[ "$due" -le 2 ] || fail "$due ticks still due at the end"
[ $((ran - expected)) -le 3 ] && [ $((expected - ran)) -le 3 ] ||
  fail "$ran ticks run in $seconds s, wanted $expected"
echo "ok: stopped for 5 s, caught up ($ran ticks in $seconds s), playing, Esc quits with 0"

# On F5 the game takes the whole screen, its picture scaled by whole pixels and centred
# on black; it plays on there, and the next press brings back the window.
d=$(fresh_data)
start_game "$d"
wait_window subwave 10 >/dev/null || fail "no game window"
sleep 1
press F5
sleep 1
kill -0 "$game_pid" 2>/dev/null || fail "the game ended after F5, $(cat "$d/stderr.txt")"
import -window root "$e2e_dir/c.png"
sleep 0.5
import -window root "$e2e_dir/d.png"
changed=$(differing "$e2e_dir/c.png" "$e2e_dir/d.png")
[ "$changed" -gt 100 ] || fail "after F5 the screen changed in $changed pixels only"
echo "ok: F5 once: the game plays on, $(window_state)"
press F5
sleep 1
kill -0 "$game_pid" 2>/dev/null || fail "the game ended after F5 twice: $(cat "$d/stderr.txt")"
state=$(window_state)
[ "$state" = "480x360 IsViewable" ] || fail "after F5 twice the window is $state"
screenshot "$e2e_dir/e.png"
sleep 0.5
screenshot "$e2e_dir/f.png"
changed=$(differing "$e2e_dir/e.png" "$e2e_dir/f.png")
[ "$changed" -gt 100 ] || fail "after F5 twice the window changed in $changed pixels only"
press Escape
wait_exit 2
[ "$status" = 0 ] || fail "Esc after F5 gave exit status $status, wanted 0 within two seconds"
echo "ok: F5 twice: back in the 480x360 window, playing; Esc quits with 0"
echo "2 passed, 0 failed"
