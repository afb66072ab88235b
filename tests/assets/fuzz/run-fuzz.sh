#!/usr/bin/env bash
# Builds the asset fuzz targets with clang++ in a directory of their own, or
# runs one of them for a bounded time (tests/fuzz/run-target.sh).
#   run-fuzz.sh build BUILD_DIR [CLANG++]
#   run-fuzz.sh run BUILD_DIR bitmap|sample|midi SECONDS [GAME_DATA_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mode=${1:?mode}
build=${2:?build directory}

if [ "$mode" = build ]; then
  compiler=${3:-$(command -v clang++ || true)}
  if [ -z "$compiler" ]; then
    echo "run-fuzz.sh: clang++ is not installed" >&2
    exit 1
  fi
  cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j"$(nproc)"
  exit 0
fi

format=${3:?format}
seconds=${4:?seconds}
data=${5:-}
case "$format" in
  bitmap) extension=bmp ;;
  sample) extension=wav ;;
  midi) extension=mid ;;
  *) echo "run-fuzz.sh: unknown format $format" >&2; exit 2 ;;
esac

run="$build/runs/$format"
rm -rf "$run"
mkdir -p "$run/seeds"
# Seeds: our own small files, ImageMagick's and sox's, and the game's.
seeds="$run/seeds"
"$build/asset_seeds" "$format" "$seeds"

# Files as common tools write them; their own refusals are seeds as well.
convert=$(command -v convert-im6.q16 || command -v convert || true)
if [ "$format" = bitmap ] && [ -n "$convert" ]; then
  bitmaps=("$seeds"/*.bmp)
  source=${bitmaps[-1]}
  "$convert" "$source" -type truecolor BMP3:"$seeds/im24.bmp"
  "$convert" "$source" -type palette -compress none BMP3:"$seeds/im8.bmp"
  "$convert" "$source" "$seeds/im-v5.bmp"
fi
if [ "$format" = sample ] && command -v sox >/dev/null; then
  sox -n -r 22050 -b 16 -c 1 "$seeds/sox16.wav" synth 0.01 sine 440
  sox -n -r 11025 -b 8 -c 2 "$seeds/sox8.wav" synth 0.0101 sine 440
fi
if [ -n "$data" ] && [ -d "$data" ]; then
  find "$data" -maxdepth 1 -name "*.$extension" -exec cp {} "$seeds/" \;
fi
echo "run-fuzz.sh: $(find "$seeds" -mindepth 1 -maxdepth 1 | wc -l) seeds for $format"

# Leaks count as failures: Allegro leaks a sample for each extra "data" chunk.
"$here/../../fuzz/run-target.sh" "$build/fuzz_$format" "$run" "$seconds" 4096 \
  "$here/$format.dict" "$seeds"
