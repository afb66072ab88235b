#!/usr/bin/env bash
# Whole-process figures of the real game under the private X server that
# ../tests/xvfb-run.sh starts: time from launch to the first frame, peak memory
# over a run (default 30 s), ticks per second, and the same memory of a bare
# window program for comparison. The CPU share is side_by_side.sh's.
# Usage (from scripts/bench): xvfb-run.sh bench/process.sh BUILD_DIR [SECONDS]
set -u
build=$(cd "$1" && pwd)
seconds=${2:-30}
export SUBWAVE="$build/subwave" DATA="$build/data"
# Both programs read the build's allegro.cfg, so that they set up the same drivers.
export ALLEGRO="$build"
. "$(dirname "$0")/../tests/e2e/lib.sh"

launcher="$build/bench/subwave_first_frame"
bare="$build/bench/subwave_bare"
# peak_kb PID: the peak resident set, VmHWM, in kB.
peak_kb() {
  awk '/^VmHWM:/ {print $2}' "/proc/$1/status"
}

# launch DIR PROGRAM OUT: starts PROGRAM in DIR through the first-frame
# launcher, its report in OUT, the program's stderr in DIR/stderr.txt; sets
# game_pid (which lib.sh's cleanup stops) and launcher_pid.
launch() {
  (cd "$1" && exec "$launcher" . "$2" >"$3" 2>"$1/stderr.txt") &
  launcher_pid=$!
  local _
  for _ in $(seq 200); do
    game_pid=$(awk '/^pid/ {print $2}' "$3")
    [ -n "$game_pid" ] && return 0
    sleep 0.01
  done
  fail "no pid from the launcher"
}

# first_frame_s OUT: the seconds to the first frame the launcher saw, or fails.
first_frame_s() {
  local _ t
  for _ in $(seq 400); do
    t=$(awk '/^first frame after/ {print $4}' "$1")
    [ -n "$t" ] && { echo "$t"; return 0; }
    grep -q "^no frame" "$1" && return 1
    sleep 0.05
  done
  return 1
}

# quit_game: Esc, as a player quits, then the launcher passes on the exit status.
quit_game() {
  press Escape
  wait "$launcher_pid"
  status=$?
  game_pid=""
}

echo "== time from launch to the first frame (5 launches)"
times=()
for i in 1 2 3 4 5; do
  d=$(fresh_data)
  launch "$d" "$SUBWAVE" "$d/launch.txt"
  t=$(first_frame_s "$d/launch.txt") || fail "launch $i: no frame: $(cat "$d/stderr.txt")"
  times+=("$t")
  wait_window subwave 5 >/dev/null
  sleep 0.3
  quit_game
  [ "$status" = 0 ] || fail "launch $i: exit status $status"
done
printf '%s\n' "${times[@]}" | sort -n | awk '{t[NR]=$1} END {printf "first frame: min %.3f s, median %.3f s, max %.3f s\n", t[1], t[int((NR+1)/2)], t[NR]}'

echo "== the game, $seconds s without input"
d=$(fresh_data)
SUBWAVE_STATS=0 launch "$d" "$SUBWAVE" "$d/launch.txt"
first_frame_s "$d/launch.txt" >/dev/null || fail "no frame: $(cat "$d/stderr.txt")"
# The stretch, and a second to settle after the first frame before it.
sleep "$((seconds + 1))"
game_peak=$(peak_kb "$game_pid")
quit_game
[ "$status" = 0 ] || fail "exit status $status: $(cat "$d/stderr.txt")"
echo "game peak resident memory (VmHWM): $game_peak kB"
stats=$(grep '^subwave: .* ticks run' "$d/stderr.txt" | tail -1)
[ -n "$stats" ] || fail "no tick count on standard error"
echo "$stats" | awk '{run=$2; due=$5; frames=$7; s=$10;
  printf "ticks: %d run and %d due in %.3f s: %.3f run a second (%+.3f %% from 90), %.3f counted by the timer\n", run, due, s, run / s, 100 * (run / s / 90 - 1), (run + due) / s;
  printf "frames: %d, %.1f a second\n", frames, frames / s}'

# The bare window program for the same stretch: its peak memory.
echo "== the bare window program, $seconds s: vsync() and rest(1) in turn"
d=$(fresh_data)
(cd "$d" && exec "$bare" 2>"$d/stderr.txt") &
game_pid=$!
launcher_pid=$game_pid
wait_window subwave 10 >/dev/null || fail "no bare window"
sleep "$((seconds + 1))"
bare_peak=$(peak_kb "$game_pid")
quit_game
[ "$status" = 0 ] || fail "bare: exit status $status"
echo "bare peak resident memory (VmHWM): $bare_peak kB"
echo "game over bare: $((game_peak - bare_peak)) kB"
