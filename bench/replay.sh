#!/usr/bin/env bash
# How fast a recording is checked: `subwave --replay FILE --fast`, the whole
# process with no display, over each recording of the corpus, RUNS times;
# the median wall time against the time its ticks took to play.
# Usage: bench/replay.sh BUILD_DIR [RUNS]
set -euo pipefail
build=${1:?build directory}
runs=${2:-21}
corpus="$(dirname "$0")/../tests/replay/corpus"
unset DISPLAY
for file in "$corpus"/*.swr; do
  times=()
  for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    summary=$("$build/subwave" --replay "$file" --fast 2>/dev/null)
    times+=($(($(date +%s%N) - start)))
  done
  ticks=$(awk '{print $2}' <<<"$summary")
  median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}')
  awk -v f="$(basename "$file")" -v t="$ticks" -v m="$median" -v n="$runs" -v lo="$(printf '%s\n' "${times[@]}" | sort -n | head -1)" \
    -v hi="$(printf '%s\n' "${times[@]}" | sort -n | tail -1)" 'BEGIN {
      played = t / 90
      printf "%-16s %5d ticks (%.1f s of play): median %.1f ms over %d runs (%.1f-%.1f), 1/%.0f of the play\n",
        f, t, played, m / 1e6, n, lo / 1e6, hi / 1e6, played / (m / 1e9)
    }'
done
