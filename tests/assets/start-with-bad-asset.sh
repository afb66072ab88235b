#!/usr/bin/env bash
# Starts the game on a copy of its files with one spoiled, once per format, and
# expects exit status 1 and one line on standard error naming file and reason.
#   start-with-bad-asset.sh GAME DATA_DIR
# Runs under tests/xvfb-run.sh; needs xdotool to close the game's message box.
# Exits 77 (skipped) while the game's files have not been generated.
set -uo pipefail
game=${1:?game binary}
data=${2:?directory of the game files}
assets="subscribers.bmp icecream.bmp space.bmp RPGMXP-Negative01.mid RPGM2k-dark6.wav RPGM2k-explode2.wav"
for file in $assets; do
  if [ ! -f "$data/$file" ]; then
    echo "start-with-bad-asset.sh: no $file among the game's files yet"
    exit 77
  fi
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

# Cut off in its pixel data.
SpoilPicture() { truncate -s 1000 "$1"; }

# The last track's end-of-track event becomes an empty text event.
SpoilTune() {
  local size
  size=$(stat -c %s "$1")
  [ "$(tail -c 3 "$1" | od -An -tx1 | tr -d ' \n')" = ff2f00 ] || return 1
  printf '\377\001\000' | dd of="$1" bs=1 seek=$((size - 3)) conv=notrunc status=none
}

# A sample rate of 0 in the "fmt " chunk that follows the RIFF header.
SpoilSound() {
  [ "$(dd if="$1" bs=1 skip=12 count=4 status=none)" = "fmt " ] || return 1
  printf '\000\000\000\000' | dd of="$1" bs=1 seek=24 conv=notrunc status=none
}

Try() {
  local file=$1 spoil=$2 reason=$3 dir status
  mkdir "$scratch/$file"
  dir=$(cd "$scratch/$file" && pwd -P)
  cp "$data"/* "$dir"/
  if ! "$spoil" "$dir/$file"; then
    echo "FAIL $file: the generated file is not laid out as this test expects"
    failures=$((failures + 1))
    return
  fi
  (cd "$dir" && exec timeout 30 "$game" </dev/null >"$scratch/$file.out" 2>"$scratch/$file.err") &
  local pid=$!
  # Under X the game shows the message in a box too, and waits for the player
  # to close it: press its default button as a player would.
  while kill -0 "$pid" 2>/dev/null; do
    for box in $(xdotool search --class xmessage 2>/dev/null); do
      xdotool windowfocus --sync "$box" key Return 2>/dev/null || true
    done
    sleep 0.2
  done
  wait "$pid"
  status=$?
  local want="subwave: cannot start: \"$file\" in $dir: $reason"
  local lines
  lines=$(grep -c "^subwave:" "$scratch/$file.err")
  if [ "$status" -eq 124 ]; then
    echo "FAIL $file: the game did not stop within 30 seconds"
  elif [ "$status" -ne 1 ] || ! grep -qF -- "$want" "$scratch/$file.err" || [ "$lines" -ne 1 ]; then
    echo "FAIL $file: exit status $status, wanted 1 and one line starting:"
    echo "  $want"
  else
    echo "ok   $file: $(grep "^subwave:" "$scratch/$file.err")"
    return
  fi
  echo "  standard error was:"
  sed 's/^/  | /' "$scratch/$file.err"
  failures=$((failures + 1))
}

Try subscribers.bmp SpoilPicture "cut off: 1,000 of "
Try RPGMXP-Negative01.mid SpoilTune "MIDI track "
Try RPGM2k-explode2.wav SpoilSound "sample rate 0 is out of range"
grep -h "no end-of-track event" "$scratch"/*.err >/dev/null || { echo "FAIL the tune's reason is not the missing end-of-track event"; failures=$((failures + 1)); }
[ "$failures" -eq 0 ]
