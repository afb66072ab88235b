#!/usr/bin/env bash
# The real game paused: by P for 3 s, its picture standing with "Paused" over
# it, the tune silent in a PulseAudio null sink, and on P again moving and
# heard, with no burst of ticks in its report; Esc, F4, the close button and
# the quit signals end a paused game at once; each press of the Pause key
# acts; another window taking the keyboard focus pauses it, the focus coming
# back does not go on, and the focus changes of the other tests do not pause;
# Ctrl+Z and fg at a terminal bring it back paused. WM (e2e_wm) sends what a window manager sends.
. "$(dirname "$0")/lib.sh"
hold_display || fail "no X display"

# above A B: succeeds when A > B.
above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }
# start_playing: a game in a fresh data directory (game_dir) reporting its
# ticks five times a second, its window up (window) and its ship shown.
start_playing() {
  game_dir=$(fresh_data)
  (cd "$game_dir" && SUBWAVE_STATS=0.2 exec "$SUBWAVE" 2>"$game_dir/stderr.txt" </dev/null) &
  game_pid=$!
  window=$(wait_window subwave 10) || fail "no game window: $(cat "$game_dir/stderr.txt")"
  wait_ship "$game_dir" 5 >/dev/null || fail "no ship"
}

# paused NAME: within two seconds "Paused" shows, and the picture then stands.
paused() {
  local end=$((SECONDS + 2)) shot
  until text_at "$(snap "$1-a")" 240 180 centre yellow Paused; do
    [ $SECONDS -lt $end ] || fail "$1: no \"Paused\" shows"
    sleep 0.1
  done
  sleep 0.5
  shot=$(snap "$1-b")
  [ "$(differing "$e2e_dir/$1-a.ppm" "$shot")" = 0 ] || fail "$1: the picture moves while paused"
}

# moving NAME: the picture changes within half a second.
moving() {
  snap "$1-c" >/dev/null
  sleep 0.5
  [ "$(differing "$e2e_dir/$1-c.ppm" "$(snap "$1-d")")" -gt 100 ] || fail "$1: the picture stands"
}

# By P, for 3 s, heard through the null sink.
start_pulse || fail "PulseAudio did not start"
rec="$e2e_dir/heard.wav"
record "$rec" || fail "no recording"
pos() { "$PROBE" length "$rec"; }
start_playing
sleep 1.5
paused_at=$(pos)
press p
paused by-key
# Seen paused half a second ago: the tune's last notes have died away.
quiet_from=$(pos)
read -r ran1 s1 <<<"$(last_report "$game_dir")"
sleep 2.5
read -r ran2 s2 <<<"$(last_report "$game_dir")"
[ "$ran2" = "$ran1" ] || fail "ticks ran while paused: $ran1 at $s1 s, $ran2 at $s2 s"
resumed_at=$(pos)
press p
moving by-key
sleep 1
read -r ran3 s3 <<<"$(last_report "$game_dir")"
awk -v r2="$ran2" -v s2="$s2" -v r3="$ran3" -v s3="$s3" 'BEGIN { exit !(r3 > r2 && r3 - r2 <= (s3 - s2) * 90 + 3) }' ||
  fail "after the pause $((ran3 - ran2)) ticks ran from $s2 to $s3 s"
press Escape
wait_exit 2
[ "$status" = 0 ] || fail "Esc after the pause: exit status $status"
stop_helpers
echo "ok: P pauses: the picture stands with \"Paused\" ($ran1 ticks at $s1 s and $ran2 at $s2 s); P goes on with $((ran3 - ran2)) ticks from $s2 to $s3 s, no burst"
# The tune before the pause, none of it from once the pause was seen up to P,
# and the tune again from half a second after P.
levels=$("$PROBE" levels "$rec" 250)
rms() {
  awk -v a="$1" -v b="$2" '$1 >= a && $1 + 0.25 <= b { s += $2 * $2; n++ } END { printf "%.4f", n ? sqrt(s / n) : -1 }' <<<"$levels"
}
before=$(rms "$(awk -v p="$paused_at" 'BEGIN { print p - 1 }')" "$paused_at")
read -r during loudest < <(awk -v a="$quiet_from" -v b="$resumed_at" \
  '$1 >= a && $1 + 0.25 <= b && $2 >= m { m = $2; t = $1 } END { printf "%.4f %s\n", m, t }' <<<"$levels")
after=$(rms "$(awk -v p="$resumed_at" 'BEGIN { print p + 0.5 }')" "$(awk -v p="$resumed_at" 'BEGIN { print p + 1.5 }')")
above "$before" 0.01 || fail "no tune before the pause (RMS $before)"
above "$during" 0.005 && fail "the tune plays while paused: RMS $during at $loudest s (P at $paused_at s, seen paused at $quiet_from s, P again at $resumed_at s)"
above "$after" 0.01 || fail "no tune after the pause (RMS $after)"
echo "ok: the tune: RMS $before before the pause, at most $during while paused, $after after"

# Each way to quit, during a pause: at once, with its status.
for way in Escape=0 F4=0 close=0 INT=130 TERM=143 HUP=129; do
  name=${way%=*}
  start_playing
  press p
  paused "quit-$name"
  case $name in
    Escape | F4) press "$name" ;;
    close) "$WM" close "$window" || fail "could not send the close request" ;;
    *) kill -s "$name" "$game_pid" ;;
  esac
  wait_exit 1
  [ "$status" = "${way#*=}" ] || fail "$name while paused: exit status $status, wanted ${way#*=} within a second"
  grep -q "ticks run" "$game_dir/stderr.txt" || fail "$name while paused: no orderly end"
done
echo "ok: Esc, F4, the close button, SIGINT, SIGTERM and SIGHUP end a paused game at once"

# The Pause key, which the library reports as down and up at alternate
# presses: each press acts, and so does the one after F5's grab has let go of it.
start_playing
press Pause
paused pause-key
press Pause
moving pause-key
press Pause
paused pause-key-again
press F5
sleep 0.5
press F5
sleep 0.5
paused pause-key-f5
press Pause
moving pause-key-f5
press Escape
wait_exit 2
[ "$status" = 0 ] || fail "Esc after the Pause key: exit status $status"
echo "ok: each press of the Pause key pauses or goes on, F5 there and back between them too"

# The keyboard focus: the pointer leaving and coming back and F5 there and
# back, as the other tests do, leave the game playing; another window taking
# the focus pauses it, and the focus coming back leaves it paused until P.
start_playing
focus_game
xdotool mousemove 700 600
sleep 0.3
focus_game
press F5
sleep 0.5
press F5
sleep 0.5
moving focus-kept
xmessage -geometry +600+400 "another window" 2>/dev/null &
helper_pids="$helper_pids $!"
other=$(wait_window Xmessage 5) || fail "no other window"
xdotool windowfocus "$other"
paused focus-lost
focus_game
sleep 1
[ "$(differing "$e2e_dir/focus-lost-b.ppm" "$(snap focus-back)")" = 0 ] || fail "the focus coming back let the game go on"
press p
moving focus-p
press Escape
wait_exit 2
[ "$status" = 0 ] || fail "Esc after the focus came back: exit status $status"
stop_helpers

# The window hidden while the focus stays (no window manager, the keys
# following the pointer): unmapped, as a window manager unmaps the windows of
# a desktop not shown, or iconic, as when minimised. Either pauses the game,
# decided from the window's own state; shown again, it stays paused until P.
# ticks_stand: no tick runs in a second and a half.
ticks_stand() {
  local a b
  a=$(last_report "$game_dir")
  sleep 1.5
  b=$(last_report "$game_dir")
  [ "${a%% *}" = "${b%% *}" ]
}
# wm_state W N: sets the window's WM_STATE, as a window manager does.
wm_state() {
  /usr/bin/python3 -c 'import sys
from Xlib import display
d = display.Display()
w = d.create_resource_object("window", int(sys.argv[1], 0))
a = d.intern_atom("WM_STATE")
w.change_property(a, a, 32, [int(sys.argv[2]), 0])
d.sync()' "$1" "$2"
}
pointer_root() {
  /usr/bin/python3 -c 'from Xlib import display, X
d = display.Display()
d.set_input_focus(X.PointerRoot, X.RevertToPointerRoot, X.CurrentTime)
d.sync()'
}
while IFS='|' read -r how hide show; do
  start_playing
  xdotool mousemove 240 180
  pointer_root
  ! ticks_stand || fail "$how: the game stood before it was hidden"
  eval "$hide"
  sleep 0.5
  ticks_stand || fail "$how: the hidden game plays on"
  eval "$show"
  sleep 0.5
  ticks_stand || fail "$how: shown again, the game went on by itself"
  press p
  ! ticks_stand || fail "$how: P did not let it go on"
  press Escape
  wait_exit 2
  [ "$status" = 0 ] || fail "$how: Esc: exit status $status"
  echo "ok: $how, the focus staying: paused, and still paused when shown, until P"
done <<'EOF'
unmapped|xdotool windowunmap "$window"|xdotool windowmap "$window"
iconic|wm_state "$window" 3|wm_state "$window" 1
EOF
echo "ok: another window taking the focus pauses; the focus back leaves it paused until P; the pointer and F5 do not pause"

# Ctrl+Z and fg at a terminal: an interactive shell on a pseudo-terminal,
# its input written through a pipe.
game_dir=$(fresh_data)
mkfifo "$e2e_dir/keyboard"
script -qfec "bash --norc --noprofile -i" /dev/null <"$e2e_dir/keyboard" >"$e2e_dir/terminal.txt" 2>&1 &
helper_pids="$helper_pids $!"
exec 4>"$e2e_dir/keyboard"
echo "cd '$game_dir'; SUBWAVE_STATS=0.2 '$SUBWAVE' 2>stderr.txt & echo \$! >pid; fg" >&4
wait_window subwave 10 >/dev/null || fail "no window at a terminal: $(tr -d '\r' <"$e2e_dir/terminal.txt")"
game_pid=$(cat "$game_dir/pid")
wait_ship "$game_dir" 5 >/dev/null || fail "no ship at a terminal"
read -r ran1 _ <<<"$(last_report "$game_dir")"
printf '\032' >&4
sleep 2
grep -q "^State:.*stopped" "/proc/$game_pid/status" || fail "Ctrl+Z did not stop the game: $(grep State "/proc/$game_pid/status")"
echo fg >&4
paused ctrl-z
read -r ran2 _ <<<"$(last_report "$game_dir")"
[ $((ran2 - ran1)) -le 60 ] || fail "after Ctrl+Z and fg, $((ran2 - ran1)) ticks ran"
press p
moving ctrl-z
press Escape
# The shell reads this once the game, its foreground job, has ended.
echo "echo \$? >status" >&4
end=$((SECONDS + 3))
until [ -s "$game_dir/status" ]; do
  [ $SECONDS -lt $end ] || fail "Esc after Ctrl+Z and fg: the game did not end"
  sleep 0.05
done
game_pid=""
[ "$(cat "$game_dir/status")" = 0 ] || fail "Esc after Ctrl+Z and fg: exit status $(cat "$game_dir/status")"
echo exit >&4
exec 4>&-
stop_helpers
echo "ok: Ctrl+Z and fg at a terminal bring the game back paused ($ran1 ticks before, $ran2 after), P goes on"
