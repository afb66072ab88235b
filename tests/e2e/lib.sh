# Helpers for driving the real game binary in a private X server (see
# ../xvfb-run.sh, which sets DISPLAY): start it in a copy of the data
# directory, wait for its window, send keys, take screenshots, collect its exit.
# Sourced by the end-to-end scripts; each script gets SUBWAVE (the binary) and
# DATA (the generated data directory) in its environment.

set -u

e2e_dir=$(mktemp -d)
trap 'e2e_cleanup' EXIT
game_pid=""

e2e_cleanup() {
  [ -n "$game_pid" ] && kill -9 "$game_pid" 2>/dev/null
  rm -rf "$e2e_dir"
}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A fresh copy of the data directory to play in; prints its path.
fresh_data() {
  local d
  d=$(mktemp -d "$e2e_dir/data.XXXX")
  cp "$DATA"/* "$d"/
  echo "$d"
}

# start_game DIR: starts the game in DIR, its stderr in DIR/stderr.txt.
start_game() {
  (cd "$1" && exec "$SUBWAVE" 2>"$1/stderr.txt") &
  game_pid=$!
}

# wait_window CLASS [SECONDS]: prints the id of the first window of that class.
wait_window() {
  local end=$((SECONDS + ${2:-10})) w
  while [ $SECONDS -lt $end ]; do
    w=$(xdotool search --class "$1" 2>/dev/null | head -1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.05
  done
  return 1
}

# Keys go to the window under the pointer and with the input focus, as there
# is no window manager.
focus_game() {
  local w
  w=$(xdotool search --class allegro 2>/dev/null | head -1)
  xdotool mousemove 240 180
  [ -n "$w" ] && xdotool windowfocus "$w" 2>/dev/null
}

# press KEY: the game reads keys as held once a tick, so a key is held for a
# few ticks, as a finger would.
press() {
  hold "$1" 0.1
}

# hold KEY SECONDS
hold() {
  focus_game
  xdotool keydown "$1"
  sleep "$2"
  xdotool keyup "$1"
}

# wait_exit SECONDS: waits for the game to end and sets status to its exit
# status, or to "timeout" when it is still running after that long.
wait_exit() {
  local end=$(($(date +%s%N) + ${1%.*} * 1000000000))
  while kill -0 "$game_pid" 2>/dev/null; do
    if [ "$(date +%s%N)" -gt "$end" ]; then
      status=timeout
      return
    fi
    sleep 0.02
  done
  wait "$game_pid"
  status=$?
  game_pid=""
}

# screenshot FILE: the game's 480 x 360 window, which sits at the top-left.
screenshot() {
  import -window root -crop 480x360+0+0 +repage "$1"
}
