#!/usr/bin/env bash
# The game's CPU share when nobody plays, beside the same game played: each on
# an Xvfb of its own under openbox, all at once and measured over the same
# seconds, in rounds: playing, paused by P, minimised, on another desktop,
# covered whole by another window (which takes the focus, as a new window
# does), and covered whole by a window that takes no focus, so that it plays on
# unseen. Whole-process CPU from /proc/PID/stat. Silent, as no sound device,
# unless the fourth argument is "tune": then every game plays into one
# private sound server, its tune heard wherever the game plays on.
# Usage (from the top of the tree): bench/sleep.sh BUILD_DIR [SECONDS] [ROUNDS] [silent|tune]
set -u
build=$(cd "$1" && pwd)
seconds=${2:-20}
rounds=${3:-3}
sound=${4:-silent}
settle=3
export SUBWAVE="$build/subwave" DATA="$build/data"
unset ALLEGRO
. "$(dirname "$0")/../tests/e2e/lib.sh"
. "$(dirname "$0")/lib.sh"

case $sound in
  silent) sound_env=("${silent[@]}") ;;
  tune)
    start_sound_server
    sound_env=("${heard[@]}")
    ;;
  *) fail "the fourth argument is silent or tune, not $sound" ;;
esac

names=(playing paused minimised desktop covered unseen)
declare -A label=(
  [playing]="playing, no keys held"
  [paused]="paused by P"
  [minimised]="minimised"
  [desktop]="on another desktop"
  [covered]="covered whole by another window"
  [unseen]="covered whole, the keys its own"
)
declare -A pid dir xvfb display wm cover

# start_server NAME: an Xvfb of its own with openbox on it; sets xvfb, display, wm.
start_server() {
  local _
  start_xvfb "$1" 1024x768x24
  mkdir -p "$e2e_dir/wm-$1"
  HOME="$e2e_dir/wm-$1" DISPLAY="${display[$1]}" openbox --sm-disable >"$e2e_dir/wm-$1/log" 2>&1 &
  wm[$1]=$!
  for _ in $(seq 100); do
    on "$1" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return 0
    sleep 0.05
  done
  fail "openbox did not start for ${label[$1]}"
}


# window_of NAME: the game's window there.
window_of() {
  on "$1" xdotool search --class '^subwave$' 2>/dev/null | head -1
}

# key NAME KEY: a key to the game there.
key() {
  local w
  w=$(window_of "$1")
  on "$1" xdotool windowactivate --sync "$w" 2>/dev/null || on "$1" xdotool windowfocus "$w"
  tap "$1" "$2"
}

# ticks NAME: the ticks run, from the game's last SUBWAVE_STATS line.
ticks() {
  grep '^subwave: .* ticks run' "${dir[$1]}/stderr.txt" | tail -1 | awk '{ print $2 }'
}

start_all() {
  local n end
  for n in "${names[@]}"; do start_server "$n"; done
  for n in "${names[@]}"; do
    launch "$n" "$(fresh_data)" "${sound_env[@]}" ALLEGRO="$build" SUBWAVE_STATS=2 "$SUBWAVE"
  done
  helper_pids="${pid[*]} ${wm[*]} ${xvfb[*]} ${pulse_pids:-}"
  end=$((SECONDS + 20))
  for n in "${names[@]}"; do
    until [ -n "$(window_of "$n")" ]; do
      check_running "before its window showed"
      [ $SECONDS -lt $end ] || fail "no window for ${label[$n]}"
      sleep 0.1
    done
  done
  sleep 1
  key paused p
  on minimised xdotool windowminimize "$(window_of minimised)"
  on desktop wmctrl -s 1
  on covered xmessage -geometry 1024x768+0+0 "covering the game" >/dev/null 2>&1 &
  cover[covered]=$!
  on unseen cover_screen || fail "no cover for ${label[unseen]}"
  cover[unseen]=$cover_pid
  helper_pids="${cover[*]} $helper_pids"
}

stop_all() {
  local n status
  kill "${cover[@]}" 2>/dev/null
  wait "${cover[@]}" 2>/dev/null
  for n in "${names[@]}"; do
    kill -s TERM "${pid[$n]}"
    wait "${pid[$n]}"
    status=$?
    # Ended in order by SIGTERM, as the shell sees it: 128 + 15.
    [ "$status" = 143 ] || fail "round $1: ${label[$n]} ended with $status: $(cat "${dir[$n]}/stderr.txt")"
  done
  for n in "${names[@]}"; do
    kill "${wm[$n]}" "${xvfb[$n]}" 2>/dev/null
    wait "${wm[$n]}" "${xvfb[$n]}" 2>/dev/null
  done
  helper_pids=${pulse_pids:-}
}


begin_rounds
for round in $(seq "$rounds"); do
  start_all
  sleep "$settle"
  check_running "while settling"
  # The two games that play on are heard; the tunes of the others are paused.
  if [ "$sound" = tune ]; then
    [ "$(heard_streams)" -ge 2 ] || fail "round $round: the games that play on have no streams on the sound server"
  fi
  declare -A k0=()
  for n in "${names[@]}"; do k0[$n]=$(ticks "$n"); done
  measure "$round" "$seconds"
  # Every state but play must have stood still: no tick run in the stretch.
  for n in "${names[@]}"; do
    ran=$(($(ticks "$n") - k0[$n]))
    if [ "$n" = playing ] || [ "$n" = unseen ]; then
      [ "$ran" -gt $((seconds * 80)) ] || fail "round $round: the played game ran $ran ticks only"
    else
      [ "$ran" = 0 ] || fail "round $round: ${label[$n]}: $ran ticks ran, not paused"
    fi
  done
  stop_all "$round"
  keep_shares "$round" "$c0" "$c1" "$t0" "$t1"
done

echo "== CPU when nobody plays: ${#names[@]} games at once, each on an Xvfb of its own under" \
  "openbox, $sound, $rounds rounds of $seconds s, $settle s after the state was set"
rounds_span
printf '%-36s %8s   %s\n' "% of one core" median "range over the rounds"
for n in "${names[@]}"; do
  printf '%-36s %6s %%   %s %%\n' "${label[$n]}" "$(median "$n")" "$(range "$n")"
done
for n in paused minimised desktop covered unseen; do
  echo "${label[$n]}: $(median "$n") % against $(median playing) % playing; target at most 0.5 %:" \
    "$(awk -v a="$(median "$n")" 'BEGIN { print a <= 0.5 ? "met" : "missed" }')"
done
