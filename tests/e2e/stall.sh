#!/usr/bin/env bash
# The real game survives a stall and screen-mode toggles: stopped for 5 s and
# continued, it comes back paused with the stall's ticks dropped, goes on with
# P and still quits on Esc at once; F5 leaves it playing, and F5 again brings
# back its 480 x 360 window.
. "$(dirname "$0")/lib.sh"

# no_burst TICKS SECONDS LATER_TICKS LATER_SECONDS: no more ticks ran between
# two reports than the clock counted between them.
no_burst() {
  awk -v r1="$1" -v s1="$2" -v r2="$3" -v s2="$4" 'BEGIN { exit !(r2 - r1 <= (s2 - s1) * 90 + 3) }'
}

# window_state: the game window's size and map state, as "WxH State".
window_state() {
  local w
  w=$(wait_window subwave 5) || return 1
  xwininfo -id "$w" | awk '/Width:/ {w=$2} /Height:/ {h=$2} /Map State:/ {m=$3} END {print w "x" h, m}'
}

# A stall: SIGSTOP for 5 s, then SIGCONT. The game comes back paused: the
# ticks of the stall, which the library's timer delivers at once after the
# continue, are dropped rather than played; P lets it go on, at its clock's
# pace, and Esc still quits at once.
d=$(fresh_data)
export SUBWAVE_STATS=0.2
start_game "$d"
wait_window subwave 10 >/dev/null || fail "no game window"
sleep 1
kill -STOP "$game_pid"
sleep 5
kill -CONT "$game_pid"
sleep 1
snap stalled-a >/dev/null
sleep 0.5
shot=$(snap stalled-b)
changed=$(differing "$e2e_dir/stalled-a.ppm" "$shot")
[ "$changed" = 0 ] || fail "after the stall the picture changed in $changed pixels: not paused"
text_at "$shot" 240 180 centre yellow Paused || fail "after the stall no \"Paused\" shows"
report=$(last_report "$d") || fail "no tick report"
read -r ran1 s1 <<<"$report"
# By the game's own counts: its clock has run s1 s since the timer started,
# at least 5 of them stopped. With the stall's ticks dropped it has run at
# most (s1 - 5) * 90 ticks, fewer by the time paused since; run, they would
# add 450. Half a second over is allowed for the timer's own jitter, whatever
# the load; no wall clock of the test's is compared.
awk -v r="$ran1" -v s="$s1" 'BEGIN { exit !(r <= (s - 5) * 90 + 45) }' ||
  fail "the stall's ticks were run: $ran1 ticks in $s1 s, 5 of them stopped"
echo "ok: stopped for 5 s and continued: paused, the stall's ticks dropped ($ran1 ticks in $s1 s)"
press p
sleep 1
snap going-a >/dev/null
sleep 0.5
snap going-b >/dev/null
changed=$(differing "$e2e_dir/going-a.ppm" "$e2e_dir/going-b.ppm")
[ "$changed" -gt 100 ] || fail "after P the picture changed in $changed pixels only"
read -r ran2 s2 <<<"$(last_report "$d")"
[ "$ran2" -gt "$ran1" ] || fail "after P no tick ran"
no_burst "$ran1" "$s1" "$ran2" "$s2" || fail "after P $((ran2 - ran1)) ticks ran in $s1 to $s2 s"
press Escape
wait_exit 2
[ "$status" = 0 ] || fail "Esc after the stall: exit status $status, wanted 0 within two seconds"
stats=$(grep '^subwave: .* ticks run' "$d/stderr.txt" | tail -1)
read -r due <<<"$(echo "$stats" | awk '{print $5}')"
[ "$due" -le 2 ] || fail "$due ticks still due at the end"
echo "ok: P goes on at the clock's pace ($((ran2 - ran1)) ticks from $s1 to $s2 s), Esc quits with 0"
unset SUBWAVE_STATS

# On F5 the game takes the whole screen, its picture scaled by whole pixels and centred
# on black; it plays on there, and the next press brings back the window.
d=$(fresh_data)
start_game "$d"
wait_window subwave 10 >/dev/null || fail "no game window"
sleep 1
press F5
sleep 1
kill -0 "$game_pid" 2>/dev/null || fail "the game ended after F5, $(cat "$d/stderr.txt")"
changed=$(screen_changes)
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
