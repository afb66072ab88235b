#!/usr/bin/env bash
# Runs one libFuzzer target for a bounded time from the seeds into RUN_DIR's
# corpus; any sanitizer report, leak or hang fails the run, with its log.
#   run-target.sh TARGET RUN_DIR SECONDS RSS_MB DICT SEED_DIR
set -euo pipefail
target=${1:?fuzz target}
run=${2:?run directory}
seconds=${3:?seconds}
rss=${4:?memory limit in MB}
dict=${5:?dictionary}
seeds=${6:?seed directory}
name=$(basename "$target")
mkdir -p "$run/corpus" "$run/artifacts"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
"$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb="$rss" \
  -print_final_stats=1 -dict="$dict" -artifact_prefix="$run/artifacts/" \
  "$run/corpus" "$seeds" >"$run/log" 2>&1 || status=$?
grep -E "^(Done|stat::number_of_executed_units|stat::peak_rss_mb)| fuzz:|ERROR|SUMMARY" "$run/log" || true
if [ "$status" -ne 0 ]; then
  echo "run-target.sh: $name failed (status $status); log and input in $run" >&2
  tail -n 60 "$run/log" >&2
  ls "$run/artifacts" >&2
  exit 1
fi
