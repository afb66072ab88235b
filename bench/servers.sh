#!/usr/bin/env bash
# The game's CPU share and its X server's, counted apart: every program on an Xvfb
# of its own, all running at once and measured over the same seconds, in rounds, so
# that the load of a shared machine falls on every one alike. The game in its window,
# in F5's full screen on three screen sizes with the server scaling, on the largest
# with the game's own scaling (the server left out), the window and the largest full
# screen again on 16-bit servers, where the server takes the game's own pixels, and
# alex4 in its window; the frames a second of the game from its SUBWAVE_STATS lines.
# The largest full screen also runs both ways with every frame sent whole, as before
# only the changes were sent. With BENCH_STEERING=1 every game's ship is kept moving
# (up and down by turns, the camera with it), so that every frame changes whole.
# Usage (from scripts/bench): [BENCH_STEERING=1] bench/servers.sh BUILD_DIR [SECONDS] [ROUNDS]
set -u
build=$(cd "$1" && pwd)
seconds=${2:-15}
rounds=${3:-3}
settle=3
export SUBWAVE="$build/subwave" DATA="$build/data"
unset ALLEGRO
. "$(dirname "$0")/../tests/e2e/lib.sh"
. "$(dirname "$0")/lib.sh"

clk_tck=$(getconf CLK_TCK)
names=(window full1080 full1440 full2160 own2160 whole2160 ownwhole2160 window16 full2160_16 alex4)
games=(window full1080 full1440 full2160 own2160 whole2160 ownwhole2160 window16 full2160_16)
fullscreens=(full1080 full1440 full2160 own2160 whole2160 ownwhole2160 full2160_16)
steering=${BENCH_STEERING:-0}
declare -A label=(
  [window]="subwave, 480 x 360 window"
  [full1080]="subwave, F5 on 1920 x 1080"
  [full1440]="subwave, F5 on 2560 x 1440"
  [full2160]="subwave, F5 on 3840 x 2160"
  [own2160]="subwave, F5 on 3840 x 2160, server left out"
  [whole2160]="subwave, F5 on 3840 x 2160, whole frames"
  [ownwhole2160]="subwave, F5 on 3840 x 2160, both left out"
  [window16]="subwave, window, 16-bit server"
  [full2160_16]="subwave, F5 on 3840 x 2160, 16-bit server"
  [alex4]="alex4, window"
)
# Each program's screen; the window sits on the largest, as on a 4K desktop.
declare -A screen=(
  [window]=3840x2160x24 [full1080]=1920x1080x24 [full1440]=2560x1440x24
  [full2160]=3840x2160x24 [own2160]=3840x2160x24 [alex4]=3840x2160x24
  [whole2160]=3840x2160x24 [ownwhole2160]=3840x2160x24
  [window16]=3840x2160x16 [full2160_16]=3840x2160x16
)
declare -A pid dir xvfb display


start_all() {
  local n
  for n in "${names[@]}"; do start_xvfb "$n" "${screen[$n]}"; done
  for n in window full1080 full1440 full2160 window16 full2160_16; do
    launch "$n" "$(fresh_data)" "${silent[@]}" ALLEGRO="$build" SUBWAVE_STATS=1 "$SUBWAVE"
  done
  launch own2160 "$(fresh_data)" "${silent[@]}" ALLEGRO="$build" SUBWAVE_STATS=1 \
    SUBWAVE_LIBRARY_PRESENTING=server "$SUBWAVE"
  launch whole2160 "$(fresh_data)" "${silent[@]}" ALLEGRO="$build" SUBWAVE_STATS=1 \
    SUBWAVE_LIBRARY_PRESENTING=changes "$SUBWAVE"
  launch ownwhole2160 "$(fresh_data)" "${silent[@]}" ALLEGRO="$build" SUBWAVE_STATS=1 \
    SUBWAVE_LIBRARY_PRESENTING=server,changes "$SUBWAVE"
  launch_alex4
  helper_pids="${pid[*]} ${xvfb[*]}"
}


# wait_windows SECONDS: a window of its size from every program.
wait_windows() {
  local end=$((SECONDS + $1)) n w missing
  while :; do
    check_running "before its window showed"
    missing=0
    for n in "${names[@]}"; do
      w=$(on "$n" xdotool search --class '^(subwave|allegro)$' 2>/dev/null | head -1)
      [ -n "$w" ] || { missing=1; continue; }
      eval "$(on "$n" xdotool getwindowgeometry --shell "$w" 2>/dev/null)"
      [ "${WIDTH:-0}" -gt 320 ] || missing=1
    done
    [ $missing = 0 ] && return 0
    [ $SECONDS -lt $end ] || fail "not every window showed after $1 s"
    sleep 0.1
  done
}

# f5 NAME: F5 to the game on that display.
f5() {
  local w
  w=$(on "$1" xdotool search --class '^subwave$' | head -1)
  on "$1" xdotool windowfocus "$w"
  tap "$1" F5
}

# steer NAME: holds Up and Down by turns on that game until killed, as a player
# weaving through the wave would; the camera follows the ship.
steer() {
  local w
  w=$(on "$1" xdotool search --class '^subwave$' | head -1)
  on "$1" xdotool windowfocus "$w"
  while :; do
    on "$1" xdotool keydown Up
    sleep 0.4
    on "$1" xdotool keyup Up keydown Down
    sleep 0.4
    on "$1" xdotool keyup Down
  done
}

# cpu_ticks: the user and system clock ticks so far of every program and then of
# every server, in the order of names.
cpu_ticks() {
  local files=() n
  for n in "${names[@]}"; do files+=("/proc/${pid[$n]}/stat"); done
  for n in "${names[@]}"; do files+=("/proc/${xvfb[$n]}/stat"); done
  awk '{ sub(/.*\) /, ""); printf "%d ", $12 + $13 }' "${files[@]}"
}

# frames NAME: the frames and seconds of the game's last SUBWAVE_STATS line.
frames() {
  grep '^subwave: .* ticks run' "${dir[$1]}/stderr.txt" | tail -1 | awk '{ print $7, $10 }'
}

stop_all() {
  local n w
  for n in "${games[@]}"; do
    w=$(on "$n" xdotool search --class '^subwave$' | head -1)
    on "$n" xdotool windowfocus "$w" 2>/dev/null
    tap "$n" Escape
    await_quit "$1" "$n"
  done
  kill "${pid[alex4]}"
  wait "${pid[alex4]}" 2>/dev/null
  for n in "${names[@]}"; do
    kill "${xvfb[$n]}"
    wait "${xvfb[$n]}" 2>/dev/null
  done
  helper_pids=""
}

begin_rounds
for round in $(seq "$rounds"); do
  start_all
  wait_windows 20
  for n in "${fullscreens[@]}"; do f5 "$n"; done
  steerers=""
  if [ "$steering" = 1 ]; then
    for n in "${games[@]}"; do
      steer "$n" >/dev/null 2>&1 &
      steerers="$steerers $!"
    done
    helper_pids="$helper_pids $steerers"
  fi
  sleep "$settle"
  check_running "while settling"
  for n in "${fullscreens[@]}" window16; do
    grep -q 'server' <<<"$(grep '^subwave: .* ticks run' "${dir[$n]}/stderr.txt" | tail -1)" ||
      [ "$n" = own2160 ] || [ "$n" = ownwhole2160 ] || fail "round $round: ${label[$n]} is not presenting through the server"
  done
  declare -A f0=()
  for n in "${games[@]}"; do f0[$n]=$(frames "$n"); done
  measure "$round" "$seconds"
  for n in "${games[@]}"; do
    awk -v n="$n" -v r="$round" -v a="${f0[$n]}" -v b="$(frames "$n")" 'BEGIN {
      split(a, x, " "); split(b, y, " "); printf "%s-fps %d %.4f\n", n, r, (y[1] - x[1]) / (y[2] - x[2])
    }' >>"$results"
  done
  # Which parts each game presented by, as its last line said.
  for n in window full2160 own2160 whole2160 ownwhole2160 window16; do
    echo "round $round, ${label[$n]}: $(grep '^subwave: .* ticks run' "${dir[$n]}/stderr.txt" | tail -1 |
      sed 's/.*presenting by the game: //')"
  done
  for p in $steerers; do
    kill "$p" 2>/dev/null
    wait "$p" 2>/dev/null
  done
  for n in "${games[@]}"; do on "$n" xdotool keyup Up Down 2>/dev/null; done
  stop_all "$round"
  awk -v r="$round" -v names="${names[*]}" -v c0="$c0" -v c1="$c1" -v a="$t0" -v b="$t1" \
    -v hz="$clk_tck" 'BEGIN {
      n = split(names, name, " "); split(c0, from, " "); split(c1, to, " ")
      for (i = 1; i <= n; i++) {
        printf "%s %d %.4f\n", name[i], r, 100 * (to[i] - from[i]) / hz / (b - a)
        printf "%s-x %d %.4f\n", name[i], r, 100 * (to[n + i] - from[n + i]) / hz / (b - a)
      }
    }' >>"$results"
done

echo "== CPU, program and its own X server apart: ${#names[@]} programs at once, each on an" \
  "Xvfb of its own, $rounds rounds of $seconds s, $settle s after F5" \
  "$([ "$steering" = 1 ] && echo ", every ship kept moving" || echo ", no keys held")"
rounds_span
printf '%-44s %16s %16s %14s\n' "% of one core, median (range)" program "X server" "frames a s"
for n in "${names[@]}"; do
  fps="-"
  [ "$n" = alex4 ] || fps="$(median "$n-fps") ($(range "$n-fps"))"
  printf '%-44s %6s (%s) %6s (%s) %s\n' "${label[$n]}" "$(median "$n")" "$(range "$n")" \
    "$(median "$n-x")" "$(range "$n-x")" "$fps"
done
# verdict A OP B FACTOR: "met" when A's median OP B's median times FACTOR.
verdict() {
  awk -v a="$1" -v b="$3" -v f="$4" -v op="$2" \
    'BEGIN { b *= f; print ((op == "<" ? a < b : op == "<=" ? a <= b : a == b) ? "met" : "missed") }'
}
echo "full screen 3840 x 2160 / window, the program: $(awk -v a="$(median full2160)" -v b="$(median window)" \
  'BEGIN { printf "%.2f", a / b }'); target at most 1.2: $(verdict "$(median full2160)" "<=" "$(median window)" 1.2)"
echo "X server, full screen 3840 x 2160, server scaling against the game's own scaling of" \
  "whole frames, as before: $(median full2160-x) against $(median ownwhole2160-x); target no higher:" \
  "$(verdict "$(median full2160-x)" "<=" "$(median ownwhole2160-x)" 1)"
echo "X server, full screen 3840 x 2160, server scaling against the game's own scaling, both" \
  "sending only changes: $(median full2160-x) against $(median own2160-x):" \
  "$(verdict "$(median full2160-x)" "<=" "$(median own2160-x)" 1)"
echo "frames a second, full screen 3840 x 2160 against the window: $(median full2160-fps) against" \
  "$(median window-fps); target the same (within 2 %):" \
  "$(awk -v a="$(median full2160-fps)" -v b="$(median window-fps)" 'BEGIN { d = a / b - 1; print (d < 0 ? -d : d) <= 0.02 ? "met" : "missed" }')"
echo "the window against alex4, the program: $(median window) against $(median alex4); target below:" \
  "$(verdict "$(median window)" "<" "$(median alex4)" 1)"
