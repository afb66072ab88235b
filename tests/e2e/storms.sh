#!/usr/bin/env bash
# Nothing a desktop does around a screen-mode switch hangs the game: F5 while
# another program maps the game's window again and again (the library's
# switch would wait for a MapNotify that never comes), and storms of F5 and
# other keys. After each storm the frames still move and Esc quits with 0.
. "$(dirname "$0")/lib.sh"
hold_display || fail "no X display"

# map_storm WINDOW SECONDS: maps the window over and over, as a desktop's
# taskbar or a second program might, in the background; sets storm_pid.
map_storm() {
  (
    end=$((SECONDS + $2))
    while [ $SECONDS -lt "$end" ]; do xdotool windowmap "$1" 2>/dev/null; done
  ) &
  storm_pid=$!
}

# f5_with_maps: F5 six times, each with the window mapped from outside.
f5_with_maps() {
  local _
  for _ in 1 2 3 4 5 6; do
    map_storm "$window" 1
    press F5
    wait "$storm_pid"
  done
}

# key_storm: F5 and the steering keys pressed and let go in quick turns.
key_storm() {
  local key
  focus_game
  for _ in $(seq 40); do
    for key in F5 Up F5 Left space; do
      xdotool keydown "$key" keyup "$key"
    done
  done
}

for storm in f5_with_maps key_storm; do
  for run in 1 2 3; do
    d=$(fresh_data)
    start_game "$d"
    window=$(wait_window subwave 10) || fail "$storm, run $run: no game window"
    sleep 1
    "$storm"
    # The game may be in either mode now; the frames it shows still change.
    sleep 2.5
    kill -0 "$game_pid" 2>/dev/null || fail "$storm, run $run: the game ended: $(cat "$d/stderr.txt")"
    changed=$(screen_changes)
    [ "$changed" -gt 100 ] || fail "$storm, run $run: the frames stopped (the screen changed in $changed pixels)"
    press Escape
    wait_exit 3
    [ "$status" = 0 ] || fail "$storm, run $run: Esc gave exit status $status, wanted 0 within three seconds: $(cat "$d/stderr.txt")"
    rm -rf "$d"
  done
  echo "ok: $storm, 3 runs: the frames move on and Esc quits with 0"
done

# A window manager that has hung takes the window's map request and never
# maps it: F5 back to the window cannot finish, so within its deadline it
# fails, and the game goes on in full screen, as at any refused switch. With
# the window manager gone, F5 brings the window back.
d=$(fresh_data)
start_game "$d"
wait_window subwave 10 >/dev/null || fail "hung window manager: no game window"
sleep 1
press F5
sleep 1
"$WM" swallow >"$e2e_dir/swallow.txt" &
swallow_pid=$!
helper_pids="$helper_pids $swallow_pid"
for _ in $(seq 50); do
  grep -q swallowing "$e2e_dir/swallow.txt" && break
  sleep 0.1
done
grep -q swallowing "$e2e_dir/swallow.txt" || fail "hung window manager: it did not start"
press F5
sleep 3.5
kill -0 "$game_pid" 2>/dev/null || fail "hung window manager: the game ended: $(cat "$d/stderr.txt")"
changed=$(screen_changes)
[ "$changed" -gt 10000 ] || fail "hung window manager: the full screen changed in $changed pixels only"
state=$(xwininfo -id "$(wait_window subwave 5)" | awk '/Map State:/ {print $3}')
[ "$state" = IsUnMapped ] || fail "hung window manager: the game's window is $state, wanted it still unmapped"
stop_helpers
press F5
sleep 1.5
state=$(xwininfo -id "$(wait_window subwave 5)" | awk '/Map State:/ {print $3}')
[ "$state" = IsViewable ] || fail "hung window manager gone: F5 gave a window that is $state"
press Escape
wait_exit 3
[ "$status" = 0 ] || fail "hung window manager: Esc gave exit status $status: $(cat "$d/stderr.txt")"
echo "ok: F5 under a hung window manager fails back to full screen within its deadline; the window comes back once it is gone"
