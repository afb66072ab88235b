# Helpers for driving the real game binary in a private X server (see
# ../xvfb-run.sh, which sets DISPLAY): start it in a copy of the data
# directory, wait for its window, send keys, take screenshots, collect its exit.
# Sourced by the end-to-end scripts; each script gets SUBWAVE (the binary) and
# DATA (the generated data directory) in its environment.
# shellcheck shell=bash disable=SC2153 # DATA is the environment's

set -u

e2e_dir=$(mktemp -d)
# The game reads the player's controls.conf from here: none, unless a test writes one.
export XDG_CONFIG_HOME="$e2e_dir/config"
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

# start_game DIR: starts the game in DIR, its stderr in DIR/stderr.txt, with
# no terminal, as from a desktop's menu.
start_game() {
  (cd "$1" && exec "$SUBWAVE" 2>"$1/stderr.txt" </dev/null) &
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
  w=$(xdotool search --class subwave 2>/dev/null | head -1)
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

# Helper processes a script starts besides the game (a sound server, a
# recorder): stopped by their pids when the script ends, before the game's
# own cleanup.
helper_pids=""
display_pid=""
trap 'stop_helpers; keep_scratch; e2e_cleanup; [ -z "$display_pid" ] || kill "$display_pid" 2>/dev/null' EXIT
stop_helpers() {
  local p
  for p in $helper_pids; do
    # A helper left stopped (a frozen sound server) ends only once continued.
    kill "$p" 2>/dev/null && kill -s CONT "$p" 2>/dev/null
    wait "$p" 2>/dev/null
  done
  helper_pids=""
}

# With E2E_KEEP=DIR, the scratch directory (screenshots, recordings, the
# game's standard error) is copied there at the end, to look into a failure.
keep_scratch() {
  [ -n "${E2E_KEEP:-}" ] && mkdir -p "$E2E_KEEP" && cp -r "$e2e_dir"/. "$E2E_KEEP"/
  return 0
}

# hold_display: keeps a client connected to the X server until the script
# ends. An X server resets when its last client leaves, and a game starting
# during the reset finds no display; under load the reset takes long enough
# to be hit.
hold_display() {
  xprop -root -spy >/dev/null 2>&1 &
  display_pid=$!
  local _
  for _ in $(seq 50); do
    xprop -root >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

# start_wm WM: starts that window manager as a helper and waits until it is
# up; skips the test (status 77) where it is not installed.
start_wm() {
  command -v "$1" >/dev/null || { echo "SKIP: no $1"; exit 77; }
  "$1" >/dev/null 2>&1 &
  helper_pids="$helper_pids $!"
  # Up once it names what it supports; some name it a while after starting.
  local _
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_WM_STATE_FULLSCREEN && break
    sleep 0.05
  done
  sleep 0.5
}

# The game's managed window; under a window manager its frame is around it.
game_window() {
  xdotool search --class subwave 2>/dev/null | while read -r w; do
    xprop -id "$w" WM_PROTOCOLS 2>/dev/null | grep -q WM_DELETE_WINDOW && echo "$w"
  done | head -1
}

# The viewable window of the game's class that covers most, and where it is:
# "WxH+X+Y".
shown_area() {
  local w best="" most=0 geometry size
  for w in $(xdotool search --onlyvisible --class subwave 2>/dev/null); do
    geometry=$(xwininfo -id "$w" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
      /Width:/{w=$2} /Height:/{h=$2} END{print w "x" h "+" x "+" y}')
    size=${geometry%%+*}
    size=$(( ${size%x*} * ${size#*x} ))
    [ "$size" -gt "$most" ] && { most=$size; best=$geometry; }
  done
  echo "$best"
}

# F5 and a wait until the window of the game's class covers that area (a
# pattern).
f5_until() {
  local area
  xdotool keydown F5
  sleep 0.1
  xdotool keyup F5
  for _ in $(seq 60); do
    area=$(shown_area)
    # shellcheck disable=SC2053 # the area is matched as a pattern
    [[ $area == $1 ]] && return 0
    sleep 0.05
  done
  fail "after F5 the game shows at ${area:-nothing}, not $1"
}

# now: seconds since the epoch, to the millisecond.
now() {
  date +%s.%3N
}

# snap NAME: the game's window as an 8-bit binary PPM in the scratch
# directory, for the probe; prints its path.
snap() {
  local f="$e2e_dir/$1.ppm"
  import -window root -crop 480x360+0+0 +repage -depth 8 "$f" && echo "$f"
}

# differing A B: how many pixels two screenshots differ in.
differing() {
  compare -metric AE "$1" "$2" null: 2>&1 | awk '{print int($1)}'
}

# screen_changes: how many pixels of the whole screen change in half a second,
# to tell frames that still come from frames that have stopped.
screen_changes() {
  import -window root "$e2e_dir/changes-a.png"
  sleep 0.5
  import -window root "$e2e_dir/changes-b.png"
  differing "$e2e_dir/changes-a.png" "$e2e_dir/changes-b.png"
}

# last_report DIR: "TICKS SECONDS" of the game's latest tick report
# (SUBWAVE_STATS) in DIR/stderr.txt, the ticks it ran by its own clock;
# waits up to 5 s for its first report, and fails without one.
last_report() {
  local end=$((SECONDS + 5)) report
  until report=$(grep '^subwave: .* ticks run' "$1/stderr.txt" 2>/dev/null | tail -1) && [ -n "$report" ]; do
    [ $SECONDS -lt $end ] || return 1
    sleep 0.05
  done
  awk '{print $2, $10}' <<<"$report"
}

# cover_screen: a window over the whole screen that no manager places and that
# takes no focus (desktop.py cover), shown within ten seconds; sets cover_pid,
# a helper stopped at the end.
cover_screen() {
  local ready="$e2e_dir/covered" end=$((SECONDS + 10))
  /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/desktop.py" cover >"$ready" 2>/dev/null &
  cover_pid=$!
  helper_pids="$helper_pids $cover_pid"
  until [ -s "$ready" ]; do
    [ $SECONDS -lt $end ] || return 1
    sleep 0.05
  done
  rm "$ready"
}

# key_down KEY / key_up KEY: a key held across other work, such as Enter
# while the wave flies past.
key_down() {
  focus_game
  xdotool keydown "$1"
}
key_up() {
  focus_game
  xdotool keyup "$1"
}

# The probe (PROBE in the environment, built with the tests) reads the
# screenshots; its commands take the game's own pictures from the data
# directory DIR the game runs in.
# ship_at SHOT DIR: "X Y" of the ship's top-left corner, or fails.
ship_at() {
  local r
  r=$("$PROBE" ship "$1" "$2/icecream.bmp") || return 1
  read -r -a r <<<"$r"
  set -- "${r[@]}"
  echo "$1 $2"
}

# enemy_at SHOT DIR INDEX: "X Y" of that enemy, its avatar and its handle
# both showing, or fails.
enemy_at() {
  local r
  r=$("$PROBE" enemy "$1" "$2/subscribers.bmp" "$3") || return 1
  read -r -a r <<<"$r"
  set -- "${r[@]}"
  [ "$5" -le 2 ] || return 1
  echo "$1 $2"
}

# score_at SHOT X Y left|centre: the number of the "Score: N" drawn there in
# yellow, or fails when no score reads cleanly.
score_at() {
  local r
  r=$("$PROBE" score "$@") || return 1
  read -r -a r <<<"$r"
  set -- "${r[@]}"
  [ "$2" -le 2 ] || return 1
  echo "$1"
}

# text_at SHOT X Y left|centre COLOUR TEXT: succeeds when that text shows there.
text_at() {
  local r
  r=$("$PROBE" text "$@") || return 1
  [ "$r" -le 2 ]
}

# wait_ship DIR SECONDS: the ship's place once it has coasted to a near stop
# (two screenshots in a row within 2 pixels: drag leaves a speed of up to
# 0.1 pixels a tick swinging around zero); fails after that long.
wait_ship() {
  local end=$((SECONDS + $2)) shot last="" at x y lx ly
  while [ $SECONDS -lt $end ]; do
    shot=$(snap ship) || return 1
    if at=$(ship_at "$shot" "$1"); then
      if [ -n "$last" ]; then
        read -r x y <<<"$at"
        read -r lx ly <<<"$last"
        [ $((x - lx)) -ge -2 ] && [ $((x - lx)) -le 2 ] && [ $((y - ly)) -ge -2 ] && [ $((y - ly)) -le 2 ] &&
          { echo "$at"; return 0; }
      fi
      last=$at
    else
      last=""
    fi
    sleep 0.05
  done
  return 1
}

# steer_to DIR Y: steers the ship up or down until its top is within 16
# pixels of Y. Held for n ticks, a steering key speeds the ship up by 0.1 a
# tick and drag slows it down as much once it is let go: 0.1 n^2 pixels in
# all, as far as the key is held for as long as asked; how far each move
# really went tunes the next one.
steer_to() {
  local at x y err key ticks moved gain=1 _ before
  at=$(wait_ship "$1" 5) || return 1
  for _ in 1 2 3 4 5 6 7 8; do
    read -r x y <<<"$at"
    err=$(($2 - y))
    [ ${err#-} -le 16 ] && { echo "$at"; return 0; }
    key=Down
    [ "$err" -lt 0 ] && key=Up
    ticks=$(awk -v d="${err#-}" -v g="$gain" 'BEGIN { printf "%d", sqrt(d * 10 / g) + 1 }')
    before=$y
    hold "$key" "$(awk -v n="$ticks" 'BEGIN { printf "%.3f", n / 90 }')"
    sleep "$(awk -v n="$ticks" -v g="$gain" 'BEGIN { printf "%.3f", n * (g > 1 ? g : 1) / 90 + 0.05 }')"
    at=$(wait_ship "$1" 5) || return 1
    read -r x y <<<"$at"
    moved=$((y - before))
    gain=$(awk -v m="${moved#-}" -v n="$ticks" -v g="$gain" \
      'BEGIN { k = m / (0.1 * n * n); if (m < 3) k = g; printf "%.3f", (k < 0.25 ? 0.25 : k > 4 ? 4 : k) }')
  done
  return 1
}

# start_pulse: a private PulseAudio server with one null sink, "cap", whose
# monitor "cap.monitor" records what is played; ALSA's default device goes to
# it for every program started with the same PULSE_RUNTIME_PATH.
start_pulse() {
  export PULSE_RUNTIME_PATH="$e2e_dir/pulse" PULSE_STATE_PATH="$e2e_dir/pulse-state"
  unset PULSE_SERVER PULSE_SINK PULSE_SOURCE
  mkdir -p "$PULSE_RUNTIME_PATH" "$PULSE_STATE_PATH"
  HOME="$e2e_dir" pulseaudio --daemonize=no --exit-idle-time=-1 -n --use-pid-file=no \
    --load="module-null-sink sink_name=cap" \
    --load="module-native-protocol-unix auth-anonymous=1" >"$e2e_dir/pulse.log" 2>&1 &
  helper_pids="$helper_pids $!"
  local _
  for _ in $(seq 100); do
    pactl info >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  cat "$e2e_dir/pulse.log" >&2
  return 1
}

# record FILE: records the null sink's monitor into a WAV file until
# stop_helpers. The recorder takes a moment to connect; once it returns, the
# file grows in real time, so its length (probe length) tells where in the
# recording a moment of the game falls.
record() {
  parec -d cap.monitor --latency-msec=20 --file-format=wav "$1" &
  helper_pids="$! $helper_pids"
  local _
  for _ in $(seq 100); do
    [ -s "$1" ] && [ "$("$PROBE" length "$1" 2>/dev/null)" != 0.000 ] && return 0
    sleep 0.05
  done
  echo "the recorder did not start" >&2
  return 1
}

# play_heard NAME DATA COMMAND...: starts the game with COMMAND from an empty
# directory of its own, sees its ship (drawn from the pictures in DATA), lets
# it play for two seconds and quits it with Esc, recording the sound all the
# while; fails unless it quits with 0, leaves that directory empty and its
# tune is heard. Sets tune_rms to the tune's RMS level. Each call has a sound
# server of its own, which it stops.
play_heard() {
  local name=$1 data=$2 rec="$e2e_dir/$1.wav" from="$e2e_dir/$1.from" end
  shift 2
  start_pulse || fail "$name: PulseAudio did not start"
  record "$rec" || fail "$name: no recording"
  mkdir -p "$from"
  (cd "$from" && exec "$@" 2>"$e2e_dir/$name.stderr") &
  game_pid=$!
  wait_window subwave 10 >/dev/null || fail "$name: no window: $(cat "$e2e_dir/$name.stderr")"
  end=$((SECONDS + 10))
  until [ "$(ship_at "$(snap "$name")" "$data")" = "16 180" ]; do
    [ $SECONDS -lt $end ] || fail "$name: no ship at 16 180"
    sleep 0.1
  done
  sleep 2
  press Escape
  wait_exit 5
  [ "$status" = 0 ] || fail "$name: exit status $status: $(cat "$e2e_dir/$name.stderr")"
  stop_helpers
  [ -z "$(ls -A "$from")" ] || fail "$name: the game wrote into the directory it was started from: $(ls -A "$from")"
  tune_rms=$("$PROBE" levels "$rec" 250 | awk '{ s += $2 * $2; n++ } END { printf "%.4f", n ? sqrt(s / n) : 0 }')
  awk -v r="$tune_rms" 'BEGIN { exit !(r > 0.01) }' || fail "$name: the tune is not heard (RMS $tune_rms)"
}
