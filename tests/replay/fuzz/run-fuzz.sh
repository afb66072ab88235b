#!/usr/bin/env bash
# Builds the recording reader's fuzz target with clang++, or runs it for a
# bounded time from the corpus's recordings (tests/fuzz/run-target.sh).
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
mkdir -p "$run/seeds"
cp "$here"/../corpus/*.swr "$run/seeds/"
"$here/../../fuzz/run-target.sh" "$build/fuzz_recording" "$run" "$seconds" 2048 \
  "$here/recording.dict" "$run/seeds"
