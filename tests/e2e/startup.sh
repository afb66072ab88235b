#!/usr/bin/env bash
# The real binary starts, opens its window, and quits on Esc or F4 with status
# 0; what it cannot start with stops it with a message and status 1.
. "$(dirname "$0")/lib.sh"

# A window of the game's size appears, and each quit key ends the game at once.
for quit in Escape F4; do
  d=$(fresh_data)
  start_game "$d"
  w=$(wait_window subwave 10) || fail "no game window"
  # The library opens its window first and sizes it when the mode is set.
  for _ in $(seq 100); do
    size=$(xwininfo -id "$w" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
    [ "$size" = 480x360 ] && break
    sleep 0.05
  done
  [ "$size" = 480x360 ] || fail "window is $size"
  sleep 0.5
  press "$quit"
  wait_exit 2
  [ "$status" = 0 ] || fail "$quit: exit status $status, wanted 0 within two seconds"
  echo "ok: window 480x360, $quit quits with 0"
done

# expect_refusal DIR WORDS...: the game stops with status 1 and a message on
# standard error, also shown in the library's message box, holding each WORD.
expect_refusal() {
  local d=$1
  shift
  start_game "$d"
  # The message box waits for its OK: press it, as a player would.
  local box
  if box=$(wait_window Xmessage 10); then
    xdotool windowfocus "$box" key Return 2>/dev/null
  fi
  wait_exit 10
  [ "$status" = 1 ] || fail "exit status $status, wanted 1 ($*)"
  for word in "$@"; do
    grep -qF -- "$word" "$d/stderr.txt" || fail "message lacks '$word': $(cat "$d/stderr.txt")"
  done
  [ -n "$box" ] || fail "no message box ($*)"
}

for file in subscribers.bmp icecream.bmp space.bmp RPGMXP-Negative01.mid RPGM2k-dark6.wav RPGM2k-explode2.wav; do
  d=$(fresh_data)
  rm "$d/$file"
  expect_refusal "$d" "\"$file\"" "$d" missing
  echo "ok: $file missing"
done

d=$(fresh_data)
: >"$d/space.bmp"
expect_refusal "$d" '"space.bmp"' empty
echo "ok: an empty file"

# A background picture larger than the window tiles; a smaller one is refused
# with its size.
d=$(fresh_data)
convert "$d/space.bmp" -resize '600x400!' "BMP3:$d/space.bmp"
start_game "$d"
wait_window subwave 10 >/dev/null || fail "a larger background: no game window: $(cat "$d/stderr.txt")"
sleep 0.5
press Escape
wait_exit 2
[ "$status" = 0 ] || fail "a larger background: exit status $status: $(cat "$d/stderr.txt")"
echo "ok: a 600 x 400 background is played with"
d=$(fresh_data)
convert "$d/space.bmp" -resize '479x360!' "BMP3:$d/space.bmp"
expect_refusal "$d" '"space.bmp"' "479 x 360 pixels" "at least 480 x 360"
echo "ok: a 479 x 360 background is refused with its size"

# Without a display there is no message box, only the message.
d=$(fresh_data)
(cd "$d" && env -u DISPLAY "$SUBWAVE" 2>"$d/stderr.txt")
status=$?
[ "$status" = 1 ] || fail "no display: exit status $status"
grep -q "display" "$d/stderr.txt" || fail "no display: $(cat "$d/stderr.txt")"
echo "ok: no display"
echo "1 passed, 0 failed"
