#!/usr/bin/env bash
# Builds the recording reader's fuzz target with clang++, or runs it for a
# bounded time from the corpus's recordings; any report or hang fails the run.
#   run-fuzz.sh build BUILD_DIR CLANG++
#   run-fuzz.sh run BUILD_DIR SECONDS
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src="$here/../../../src/loop"
mode=${1:?mode}
build=${2:?build directory}
mkdir -p "$build"
if [ "$mode" = build ]; then
  "${3:?clang++}" -std=c++17 -Wall -Wextra -Werror -ffp-contract=off -g -O1 \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer \
    -I"$src" "$here/RecordingFuzz.cpp" "$src/RecordingFormat.cpp" -o "$build/fuzz_recording"
  exit 0
fi
seconds=${3:?seconds}
run="$build/run"
rm -rf "$run"
mkdir -p "$run/corpus" "$run/seeds" "$run/artifacts"
cp "$here"/../corpus/*.swr "$run/seeds/"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
"$build/fuzz_recording" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
  -print_final_stats=1 -dict="$here/recording.dict" -artifact_prefix="$run/artifacts/" \
  "$run/corpus" "$run/seeds" >"$run/log" 2>&1 || status=$?
grep -E "^(Done|stat::number_of_executed_units|stat::peak_rss_mb)|recording fuzz:|ERROR|SUMMARY" "$run/log" || true
if [ "$status" -ne 0 ]; then
  echo "run-fuzz.sh: fuzz_recording failed (status $status); log and input in $run" >&2
  tail -n 60 "$run/log" >&2
  ls "$run/artifacts" >&2
  exit 1
fi
