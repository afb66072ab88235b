#!/usr/bin/env bash
# The real game played for a long time (default 600 s) under the private X
# server of ../tests/xvfb-run.sh, keys pressed now and then: fails if its
# resident memory grows after the warm-up or its tick rate drifts from 90.
# Usage (from scripts/endurance): xvfb-run.sh bench/endurance.sh BUILD_DIR [SECONDS]
set -u
build=$(cd "$1" && pwd)
seconds=${2:-600}
export SUBWAVE="$build/subwave" DATA="$build/data"
. "$(dirname "$0")/../tests/e2e/lib.sh"

warmup=60          # seconds before resident memory has to stay flat
growth_kb=256      # resident growth allowed after the warm-up
sample_every=5     # seconds between samples of resident memory
window=60          # seconds over which each tick rate is taken

rss_kb() {
  awk '/^VmRSS:/ {print $2}' "/proc/$1/status"
}

d=$(fresh_data)
export SUBWAVE_STATS=$window
start_game "$d"
wait_window subwave 10 >/dev/null || fail "no game window"

# The player's round: steer, fire, let the wave fly past, one step every sample.
keys=("hold Right 0.4" "hold space 1" "hold Up 0.3" "hold Left 0.4" "hold Return 2"
  "hold Down 0.3" "press space" "hold Right 0.2")
start=$SECONDS
base=""
peak=0
samples=0
step=0
while [ $((SECONDS - start)) -lt "$seconds" ]; do
  kill -0 "$game_pid" 2>/dev/null || fail "the game ended after $((SECONDS - start)) s"
  ${keys[$((step % ${#keys[@]}))]}
  step=$((step + 1))
  sleep "$sample_every"
  rss=$(rss_kb "$game_pid")
  samples=$((samples + 1))
  if [ $((SECONDS - start)) -ge "$warmup" ]; then
    [ -z "$base" ] && base=$rss && echo "resident after the warm-up: $base kB"
    [ "$rss" -gt "$peak" ] && peak=$rss
    [ $((rss - base)) -le "$growth_kb" ] ||
      fail "resident memory grew from $base kB to $rss kB after $((SECONDS - start)) s"
  fi
  echo "$((SECONDS - start)) s: resident $rss kB"
done
press Escape
wait_exit 2
[ "$status" = 0 ] || fail "Esc at the end: exit status $status"

# Each report line holds the totals since the timer started; the rate over
# each window is the difference of two lines.
awk -v w="$window" '/^subwave: .* ticks run/ {
    n++; run[n] = $2; due[n] = $5; t[n] = $10
  }
  END {
    if (n < 1) { print "FAIL: no tick report"; exit 1 }
    bad = 0
    run[0] = 0; t[0] = 0
    for (i = 1; i <= n; i++) {
      r = (run[i] - run[i - 1]) / (t[i] - t[i - 1])
      printf "ticks %6.0f to %6.0f s: %.3f a second, %d due\n", t[i - 1], t[i], r, due[i]
      # A window short of a whole one (the last, cut by Esc) counts only overall.
      if (t[i] - t[i - 1] >= w * 0.99 && (r < 90 * 0.995 || r > 90 * 1.005)) bad = 1
      if (due[i] > 10) bad = 1
    }
    overall = run[n] / t[n]
    printf "overall: %d ticks in %.3f s, %.4f a second (%+.3f %% from 90)\n", run[n], t[n], overall, 100 * (overall / 90 - 1)
    if (overall < 90 * 0.999 || overall > 90 * 1.001) bad = 1
    if (bad) { print "FAIL: the tick rate drifted"; exit 1 }
  }' "$d/stderr.txt" || exit 1
echo "resident memory: $base kB after the warm-up, at most $peak kB after it ($samples samples)"
echo "ok: $seconds s of play, memory flat within $growth_kb kB, ticks at 90 a second"
