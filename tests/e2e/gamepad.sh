#!/usr/bin/env bash
# The real game played by a pad: jsfs's js0 at /dev/input (run through
# tests/gamepad/with-pad.sh), its commands written to /dev/input/feed. The
# stick steers, Start pauses and goes on, a pad pulled out with the stick and
# fire held lets go of both, one plugged in during play is found, and a pad
# read the library's way plays too, under the player's controls.conf.
. "$(dirname "$0")/lib.sh"
hold_display || fail "no X display"
feed() { printf '%s\n' "$@" >/dev/input/feed; }

# said TEXT SECONDS: the game's standard error shows TEXT within that long.
said() {
  local end=$((SECONDS + $2))
  until grep -qF "$1" "$game_dir/stderr.txt"; do
    [ $SECONDS -lt $end ] || fail "no \"$1\" on standard error: $(cat "$game_dir/stderr.txt")"
    sleep 0.05
  done
}

# moved DIRECTION FROM: the ship has come to rest at least 10 pixels that way.
moved() {
  local at y
  at=$(wait_ship "$game_dir" 8) || fail "the ship does not come to rest"
  read -r _ y <<<"$at"
  case $1 in
    up) [ "$y" -lt $(($2 - 10)) ] ;;
    down) [ "$y" -gt $(($2 + 10)) ] ;;
  esac || fail "the ship did not move $1 from y $2: it is at $at"
  echo "$y"
}

# paused_or_not yes|no: "Paused" shows within two seconds, or does not after one.
paused_or_not() {
  local end=$((SECONDS + 2))
  if [ "$1" = yes ]; then
    until text_at "$(snap paused)" 240 180 centre yellow Paused; do
      [ $SECONDS -lt $end ] || fail "Start: no \"Paused\" shows: $(cat "$game_dir/stderr.txt")"
      sleep 0.1
    done
  else
    sleep 1
    text_at "$(snap playing)" 240 180 centre yellow Paused && fail "Start again: still paused"
  fi
  return 0
}

play() {
  feed mend "plug 8 11 Test pad"
  game_dir=$(fresh_data)
  (cd "$game_dir" && SUBWAVE_STATS=0.5 exec "$SUBWAVE" 2>"$game_dir/stderr.txt" </dev/null) &
  game_pid=$!
  wait_window subwave 10 >/dev/null || fail "no game window: $(cat "$game_dir/stderr.txt")"
  said 'gamepad "Test pad" at /dev/input/js0' 5
  y=$(wait_ship "$game_dir" 8 | cut -d' ' -f2) || fail "no ship"
}

play
feed "axis 1 -32767"
sleep 0.4
feed "axis 1 0"
y=$(moved up "$y")
feed "axis 7 32767"
sleep 0.4
feed "axis 7 0"
y=$(moved down "$y")
echo "ok: the stick steers up and the D-pad down"

feed "button 7 1"
paused_or_not yes
sleep 0.5
feed "button 7 0"
paused_or_not yes
feed "button 7 1" "button 7 0"
paused_or_not no
echo "ok: Start pauses, held it toggles once, and again goes on"

feed "button 7 1" "button 7 0"
paused_or_not yes
press Escape
wait_exit 2
[ "$status" = 0 ] || fail "Esc while paused by Start: exit status $status"

# A fresh game for each part, so that the wave's first enemy, about 6 s away,
# does not reach the ship in it.
# Up wins over down: a stick still held up would keep the ship from going down.
play
feed "axis 1 -32767" "button 0 1"
sleep 0.2
feed unplug
said "the gamepad is gone" 2
y=$(wait_ship "$game_dir" 8 | cut -d' ' -f2) || fail "the ship does not come to rest"
hold Down 0.4
y=$(moved down "$y")
[ "$(grep -c "gamepad is gone" "$game_dir/stderr.txt")" = 1 ] || fail "not one line for the pad pulled out"
echo "ok: pulled out with the stick and fire held, it lets go of both, with one line"

# Found while paused too, where no time passes for the wave.
press p
paused_or_not yes
feed "plug 8 11 Second pad"
said 'gamepad "Second pad"' 3
press p
feed "axis 1 -32767"
sleep 0.4
feed "axis 1 0"
moved up "$y" >/dev/null
echo "ok: a pad plugged in during play is found within the check and steers"

# A press of Esc as short as xdotool sends it.
focus_game
xdotool key Escape
wait_exit 2
[ "$status" = 0 ] || fail "Esc: exit status $status"

# The library's driver, where it is asked for, under the player's own
# controls: button 4 steers down, I steers up, and a line it cannot read is
# named.
SUBWAVE_LIBRARY_GAMEPAD=1
export SUBWAVE_LIBRARY_GAMEPAD
mkdir -p "$XDG_CONFIG_HOME/subwave"
printf '[gamepad]\ndown = 4\n[keyboard]\nup = i\njump = J\n' >"$XDG_CONFIG_HOME/subwave/controls.conf"
feed mend "plug 8 11 Test pad"
game_dir=$(fresh_data)
(cd "$game_dir" && SUBWAVE_STATS=0.5 exec "$SUBWAVE" 2>"$game_dir/stderr.txt" </dev/null) &
game_pid=$!
wait_window subwave 10 >/dev/null || fail "no game window the library's way: $(cat "$game_dir/stderr.txt")"
y=$(wait_ship "$game_dir" 8 | cut -d' ' -f2) || fail "no ship"
feed "axis 1 32767"
sleep 0.4
feed "axis 1 0"
y=$(moved down "$y")
hold i 0.4
y=$(moved up "$y")
feed "button 4 1"
sleep 0.4
feed "button 4 0"
moved down "$y" >/dev/null
said "controls.conf:5: unknown action 'jump'" 1
press Escape
wait_exit 2
[ "$status" = 0 ] || fail "Esc the library's way: exit status $status"
echo "ok: read the library's way, the stick steers; the player's button and key steer, the bad line is named"
