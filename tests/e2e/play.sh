#!/usr/bin/env bash
# One game played with the keys and watched through screenshots: the start, two
# shots that score, steering and the camera, a ramming, Enter to the end, Esc.
. "$(dirname "$0")/lib.sh"
hold_display || fail "no X display"

d=$(fresh_data)
start_game "$d"
wait_window subwave 10 >/dev/null || fail "no game window"

# aim INDEX: steers the ship to the height of that enemy, so that the shot,
# which leaves level with the ship's middle (10 pixels down), meets it; sets
# ex ey (the enemy) and sx sy (the ship).
aim() {
  local end=$((SECONDS + 8)) at
  until at=$(enemy_at "$(snap enemy)" "$d" "$1"); do
    [ $SECONDS -lt $end ] || fail "enemy $1 never showed (score $(score_at "$e2e_dir/enemy.ppm" 0 0 left))"
    sleep 0.1
  done
  read -r ex ey <<<"$at"
  steer_to "$d" $((ey + 33)) >/dev/null || fail "could not steer to enemy $1 at $ex $ey"
  at=$(wait_ship "$d" 5) || fail "no ship after steering"
  read -r sx sy <<<"$at"
  [ $((sy + 10 - ey)) -ge 8 ] && [ $((sy + 10 - ey)) -le 80 ] ||
    fail "the ship at $sx $sy is not level with enemy $1 at $ex $ey"
}

# shoot INDEX X SCORE: waits until that enemy has come left to X, fires, and
# sees the shot fly and the score go up to SCORE, and the enemy gone. The
# first screenshots are taken back to back, to catch the shot in flight.
shoot() {
  local at shot score seen="" end n=0
  while at=$(enemy_at "$(snap wait)" "$d" "$1"); do
    read -r ex _ <<<"$at"
    [ "$ex" -gt "$2" ] || break
  done
  [ "$ex" -gt $((sx + 90)) ] || fail "enemy $1 at $ex came too near the ship at $sx $sy to be shot"
  # Let go well before the shot arrives, or a second one would follow it.
  press space
  for n in 0 1 2 3; do snap hit$n >/dev/null; done
  n=0
  end=$((SECONDS + 4))
  while :; do
    [ $SECONDS -lt $end ] || fail "the score never went up to $3 (ship $sx $sy, enemy $1 near $ex $ey)"
    if [ $n -le 3 ]; then
      shot="$e2e_dir/hit$n.ppm"
      n=$((n + 1))
    else
      shot=$(snap hit)
    fi
    score=$(score_at "$shot" 0 0 left) || continue
    # The shot in flight, right of the ship.
    if at=$("$PROBE" bullet "$shot"); then
      read -r bx _ <<<"$at"
      [ "$bx" -gt "$sx" ] || fail "a shot at $at, left of the ship at $sx $sy"
      # With SCREENSHOT=FILE, the picture for the README: the shot on its way,
      # the enemy not yet hit.
      [ -n "${SCREENSHOT:-}" ] && [ -z "$seen" ] && [ "$score" = $(($3 - 1)) ] && convert "$shot" "$SCREENSHOT"
      seen=yes
    fi
    [ "$score" = "$3" ] && break
    [ "$score" = $(($3 - 1)) ] || fail "score $score after a shot, wanted $3"
  done
  [ -n "$seen" ] || echo "note: the shot flew between two screenshots"
  if at=$(enemy_at "$(snap gone)" "$d" "$1"); then fail "enemy $1 is still at $at after the hit"; fi
  echo "ok: a shot at enemy $1 at height $ey scores $3 and the enemy is gone"
}

# background_follows SHOT SX SY RIGHT: the background's tile has its corner
# where the camera puts it for a ship at (SX, SY), within the truncations;
# compared on the part of that tile left of RIGHT, where an enemy passing
# may cover a tenth of it.
background_follows() {
  local cx=$((263 - $2)) cy=$((190 - $3)) x0=250 y0=20 x1=$4 y1=350 bx by share
  [ $x0 -gt $cx ] || x0=$((cx + 1))
  [ $y0 -gt $cy ] || y0=$((cy + 1))
  [ $y1 -lt $((cy + 359)) ] || y1=$((cy + 359))
  read -r bx by share <<<"$("$PROBE" background "$1" "$d/space.bmp" "$cx" "$cy" "$x0" "$y0" "$x1" "$y1")"
  [ $((bx - cx)) -ge -1 ] && [ $((bx - cx)) -le 1 ] && [ $((by - cy)) -ge -1 ] && [ $((by - cy)) -le 1 ] ||
    fail "background tile at $bx $by with the ship at $2 $3"
  awk -v s="$share" 'BEGIN { exit !(s < 0.2) }' || fail "background differs in $share of its pixels"
}

# The ship at (16, 180), the score at 0, and the background placed by the
# camera: it centres the point half a ship above and left of the ship's
# corner, so the tile's corner is at (-(16 - 23.5 - 240), -(180 - 10.5 - 180)).
end=$((SECONDS + 10))
while :; do
  [ $SECONDS -lt $end ] || fail "the start never showed: ship $(ship_at "$shot" "$d"), score $("$PROBE" score "$shot" 0 0 left)"
  shot=$(snap start)
  [ "$(ship_at "$shot" "$d")" = "16 180" ] && [ "$(score_at "$shot" 0 0 left)" = 0 ] && break
  sleep 0.05
done
# Only the part of the background left of the first enemy, coming in from the right.
right=370
if at=$(enemy_at "$shot" "$d" 0); then
  read -r ex _ <<<"$at"
  right=$((ex - 70 < right ? ex - 70 : right))
fi
read -r bx by share <<<"$("$PROBE" background "$shot" "$d/space.bmp" 247 10 250 20 "$right" 350)"
[ "$bx $by" = "247 10" ] || fail "background tile at $bx $by, wanted 247 10"
awk -v s="$share" 'BEGIN { exit !(s < 0.01) }' || fail "background differs in $share of its pixels"
echo "ok: the ship at 16 180 in the icecream.bmp pixels, the score 0, the background centred on the ship"

# The first enemy, shot from afar before it gets near.
aim 0
shoot 0 270 1

# The second enemy, shot once the third one shows behind it, for the picture.
aim 1
shoot 1 215 2

# Steering: right, and the ship coasts to a stop further right, with the
# camera following it; then left, back toward where it started.
read -r x0 y0 <<<"$(wait_ship "$d" 5)"
hold Right 0.25
wait_ship "$d" 5 >/dev/null || fail "no ship after steering right"
shot=$(snap moved)
read -r sx sy <<<"$(ship_at "$shot" "$d")"
[ "${sx:-0}" -gt $((x0 + 8)) ] && [ $((sy - y0)) -ge -10 ] && [ $((sy - y0)) -le 10 ] ||
  fail "ship at $sx $sy after steering right from $x0 $y0"
background_follows "$shot" "$sx" "$sy" 400
hold Left 0.25
at=$(wait_ship "$d" 5) || fail "no ship after steering left"
read -r lx ly <<<"$at"
[ "$lx" -lt "$sx" ] && [ $((ly - sy)) -ge -10 ] && [ $((ly - sy)) -le 10 ] ||
  fail "ship at $lx $ly after steering left from $sx $sy"
echo "ok: Right moves the ship from $x0 to $sx and the background with it, Left back to $lx"

# A ramming: Enter, pressed for a moment between screenshots, brings the wave
# at the waiting ship, and the first enemy at its height rams it. Both blow
# up, the score drops by one from the last frame before, three orange rings
# grow around the ship's top-left corner, and the ship returns at (16, 180).
# The ship first goes level with the next enemy still well ahead of it: the
# heights are the seed's, and a ship left high above the rest of the wave
# would wait for a ramming that never comes.
ahead=""
for i in 2 3 4 5; do
  at=$(enemy_at "$(snap ahead)" "$d" "$i") || continue
  read -r ex _ <<<"$at"
  [ "$ex" -gt $((lx + 120)) ] && ahead=$i && break
done
[ -n "$ahead" ] || fail "no enemy well ahead of the ship at $lx $ly to ram it"
aim "$ahead"
end=$((SECONDS + 5))
until at=$(ship_at "$(snap alive)" "$d") && before=$(score_at "$e2e_dir/alive.ppm" 0 0 left); do
  [ $SECONDS -lt $end ] || fail "no ship or no score before the ramming"
done
read -r sx sy <<<"$at"
radii=""
end=$((SECONDS + 12))
while :; do
  [ $SECONDS -lt $end ] || fail "no ramming: the ship waited at $sx $sy (rings seen:$radii)"
  [ -n "$radii" ] || hold Return 0.15
  shot=$(snap ram)
  if at=$(ship_at "$shot" "$d"); then
    [ -n "$radii" ] && [ "$at" = "16 180" ] && break
    # Drag leaves the ship creeping while it waits.
    if [ -z "$radii" ]; then
      read -r sx sy <<<"$at"
      if score=$(score_at "$shot" 0 0 left); then before=$score; fi
    fi
    continue
  fi
  read -r count r cx cy off <<<"$("$PROBE" rings "$shot" "$sx" "$sy")"
  [ "$count" -gt 0 ] || continue
  [ $((off * 10)) -le "$count" ] || fail "orange pixels off three rings around $cx $cy: $off of $count"
  [ $((cx - sx)) -ge -3 ] && [ $((cx - sx)) -le 3 ] && [ $((cy - sy)) -ge -3 ] && [ $((cy - sy)) -le 3 ] ||
    fail "rings around $cx $cy, the ship's corner was $sx $sy"
  radii="$radii $r"
  if score=$(score_at "$shot" 0 0 left) && [ "$score" != $((before - 1)) ]; then
    fail "score $score after the ramming, wanted $((before - 1)) (ship last seen at $sx $sy)"
  fi
done
# The rings only grow.
prev=-1
for r in $radii; do
  [ "$r" -ge "$prev" ] || fail "rings shrank: radii$radii"
  prev=$r
done
last=$((before - 1))
echo "ok: ramming at $sx $sy: rings of radius$radii around its corner, score $last, the ship back at 16 180"

# Enter held: the rest of the wave flies past, and once the last enemy is far
# enough behind, the end line and the final score show centred. The player
# no longer fires, so the score can only go down on the way.
key_down Return
end=$((SECONDS + 45))
while :; do
  [ $SECONDS -lt $end ] || fail "no end after 45 s of Enter (last score $last)"
  shot=$(snap flight)
  text_at "$shot" 240 170 centre yellow " T  H  E   E  N  D " && break
  if score=$(score_at "$shot" 0 0 left); then
    [ "$score" -le "$last" ] || fail "score rose from $last to $score without a shot"
    last=$score
  fi
  sleep 0.2
done
key_up Return
final=$(score_at "$shot" 240 190 centre) || fail "no final score under the end line"
[ "$final" -le "$last" ] || fail "final score $final, above the last one seen, $last"
score_at "$shot" 0 0 left >/dev/null && fail "the score still shows at the top-left at the end"
echo "ok: the end line and the final score $final show centred"

press Escape
wait_exit 5
[ "$status" = 0 ] || fail "Esc at the end: exit status $status"
echo "ok: Esc quits with 0"
