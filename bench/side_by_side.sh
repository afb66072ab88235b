#!/usr/bin/env bash
# The game's CPU share beside its yardsticks, all running at once on one X server and
# measured over the same seconds, in rounds, so that the load of a shared machine falls
# on every program alike: the game silent and with its tune, a stock program that only
# presents frames, the bare window that only sleeps, and the Debian games alex4 and garden.
# Usage (from scripts/bench): xvfb-run.sh bench/side_by_side.sh BUILD_DIR [SECONDS] [ROUNDS]
set -u
build=$(cd "$1" && pwd)
seconds=${2:-20}
rounds=${3:-5}
# From the moment every window is up to the first reading.
settle=3
export SUBWAVE="$build/subwave" DATA="$build/data"
# Only our own programs read the build's allegro.cfg (the tune's patches).
unset ALLEGRO
. "$(dirname "$0")/../tests/e2e/lib.sh"
. "$(dirname "$0")/lib.sh"

names=(game tune stock sleep alex4 garden)
declare -A label=(
  [game]="subwave, silent"
  [tune]="subwave, its tune playing"
  [stock]="stock Allegro program"
  [sleep]="bare window, sleep only"
  [alex4]="alex4, intro"
  [garden]="garden, title screen"
)
# The ones that quit on Esc, and must then exit with 0; the others are stopped.
quits_on_esc=(game tune stock sleep)
# With SUBWAVE_BENCH_PARTS set, the game also runs once with each part of its
# own presenting left to the library: what that part saves is the difference.
parts=()
if [ -n "${SUBWAVE_BENCH_PARTS:-}" ]; then
  parts=(background retrace thread conversion server changes sprites)
  for part in "${parts[@]}"; do
    names+=("$part")
    quits_on_esc+=("$part")
    label[$part]="subwave, the library's $part"
  done
fi
# All on the script's X server; only the one with the tune has a sound device.
declare -A pid dir display
start_sound_server

# garden keeps its settings in the system's own copy when it may write there, as root
# may; as any other user it keeps them in its HOME, the scratch directory.
as_player=()
if [ "$(id -u)" = 0 ]; then
  as_player=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  chmod 711 "$e2e_dir"
fi

start_all() {
  local d
  launch game "$(fresh_data)" "${silent[@]}" ALLEGRO="$build" "$SUBWAVE"
  launch tune "$(fresh_data)" "${heard[@]}" ALLEGRO="$build" "$SUBWAVE"
  for part in "${parts[@]}"; do
    launch "$part" "$(fresh_data)" "${silent[@]}" ALLEGRO="$build" SUBWAVE_LIBRARY_PRESENTING="$part" \
      "$SUBWAVE"
  done
  launch stock "$(mktemp -d "$e2e_dir/stock.XXXX")" "${silent[@]}" ALLEGRO="$build" \
    "$build/bench/subwave_stock"
  launch sleep "$(mktemp -d "$e2e_dir/sleep.XXXX")" "${silent[@]}" ALLEGRO="$build" \
    "$build/bench/subwave_bare" sleep
  launch_alex4
  # garden too opens a 640 x 480 window by default.
  d=$(mktemp -d "$e2e_dir/garden.XXXX")
  mkdir "$d/.garden"
  printf '[Misc]\nWindowed = 1\n' >"$d/.garden/init.txt"
  [ ${#as_player[@]} = 0 ] || chown -R nobody:nogroup "$d"
  launch garden "$d" "${silent[@]}" "${as_player[@]}" /usr/games/garden
  # Stopped, with the sound server, should the script end half-way.
  helper_pids="${pid[*]} $pulse_pids"
}

# windows: the top-level windows of all the programs, "ID WIDTH HEIGHT" a line, once
# they have their size: the library makes each at 320 x 200 and resizes it to the mode
# set. Ours are of class subwave, the Debian games' of the library's default class.
windows() {
  local w geometry WIDTH HEIGHT
  for w in $(xdotool search --class '^(subwave|allegro)$' 2>/dev/null); do
    geometry=$(xdotool getwindowgeometry --shell "$w" 2>/dev/null) || continue
    eval "$geometry"
    [ "$WIDTH" -gt 320 ] && echo "$w $WIDTH $HEIGHT"
  done
}

# wait_windows SECONDS: waits for a window from every program, then lays them side by
# side, the widest last, so that none hides another, and moves the pointer off them all.
wait_windows() {
  local end=$((SECONDS + $1)) found x=0 y=0 row=0 w width height
  while :; do
    check_running "before its window showed"
    found=$(windows)
    [ "$(grep -c . <<<"$found")" -ge ${#names[@]} ] && break
    [ $SECONDS -lt $end ] || fail "only $(grep -c . <<<"$found") of ${#names[@]} windows after $1 s"
    sleep 0.1
  done
  while read -r w width height; do
    [ $((x + width)) -le "$screen_w" ] || { x=0; y=$((y + row)); row=0; }
    xdotool windowmove "$w" "$x" "$y"
    x=$((x + width))
    [ "$height" -le "$row" ] || row=$height
  done < <(sort -n -k2 <<<"$found")
  xdotool mousemove "$((screen_w - 1))" "$((screen_h - 1))"
}


# stop_all ROUND: Esc to each window of ours, which must quit with 0; the others are killed.
stop_all() {
  local w n
  for w in $(xdotool search --class '^subwave$' 2>/dev/null); do
    xdotool windowfocus "$w" 2>/dev/null
    xdotool keydown Escape
    sleep 0.1
    xdotool keyup Escape
  done
  for n in "${quits_on_esc[@]}"; do await_quit "$1" "$n"; done
  for n in alex4 garden; do
    kill -0 "${pid[$n]}" 2>/dev/null || fail "round $1: ${label[$n]} ended by itself"
    kill "${pid[$n]}"
    wait "${pid[$n]}" 2>/dev/null
  done
  helper_pids=$pulse_pids
}

read -r screen_w screen_h < <(xdpyinfo | awk '/dimensions:/ { split($2, s, "x"); print s[1], s[2] }')
begin_rounds
for round in $(seq "$rounds"); do
  start_all
  wait_windows 20
  sleep "$settle"
  # The tune reaches the sound server; without it the figure would be the silent game's.
  [ "$(heard_streams)" -gt 0 ] ||
    fail "round $round: ${label[tune]} has no stream on the sound server: $(cat "${dir[tune]}/stderr.txt")"
  check_running "while settling"
  # What each showed as the stretch began and ended, kept with E2E_KEEP=DIR.
  import -window root "$e2e_dir/round-$round-start.png" 2>/dev/null
  measure "$round" "$seconds"
  import -window root "$e2e_dir/round-$round-end.png" 2>/dev/null
  stop_all "$round"
  keep_shares "$round" "$c0" "$c1" "$t0" "$t1"
done

echo "== CPU side by side: ${#names[@]} programs at once on one X server," \
  "$rounds rounds of $seconds s, $settle s after the windows showed"
rounds_span
printf '%-34s %8s   %s\n' "% of one core" median "range over the rounds"
for n in "${names[@]}"; do
  awk -v n="$n" '$1 == n { print $3 }' "$results" | sort -g |
    awk -v l="${label[$n]}" -v m="$(median "$n")" \
      '{ v[NR] = $1 } END { printf "%-34s %6.2f %%   %.2f-%.2f %%\n", l, m, v[1], v[NR] }'
done

# ratio A B: A's median over B's, and the range of the same ratio round by round.
ratio() {
  awk -v a="$1" -v b="$2" -v ma="$(median "$1")" -v mb="$(median "$2")" '
    $1 == a { x[$2] = $3 } $1 == b { y[$2] = $3 }
    END {
      lo = 1e9; hi = 0
      for (r in x) { q = x[r] / y[r]; if (q < lo) lo = q; if (q > hi) hi = q }
      printf "%.2f (%.2f-%.2f round by round)", ma / mb, lo, hi
    }' "$results"
}
# verdict A B OP LIMIT: "met" when A's median over B's is below (OP <) or at most (OP <=)
# LIMIT, else "missed".
verdict() {
  awk -v a="$(median "$1")" -v b="$(median "$2")" -v op="$3" -v l="$4" \
    'BEGIN { q = a / b; print (op == "<" ? q < l : q <= l) ? "met" : "missed" }'
}
echo "game silent / stock program: $(ratio game stock); target at most 0.8: $(verdict game stock "<=" 0.8)"
echo "game silent / garden: $(ratio game garden); target below 1: $(verdict game garden "<" 1)" \
  "(alex4: $(median alex4) %)"
echo "game with its tune / stock program: $(ratio tune stock); for information"
for part in "${parts[@]}"; do
  echo "the game's own $part saves $(awk -v a="$(median "$part")" -v b="$(median game)" \
    'BEGIN { printf "%.2f", a - b }') points of a core"
done
