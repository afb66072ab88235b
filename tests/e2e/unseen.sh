#!/usr/bin/env bash
# The real game covered whole by a window that takes no focus plays on unseen:
# every tick its clock counts meanwhile runs, none is lost once it shows again,
# it dozes between its passes rather than waiting on the retrace, and its keys
# still reach it (P pauses, Esc ends it), all as its own reports say; silent,
# and with its tune heard through a sound server of its own.
. "$(dirname "$0")/lib.sh"
hold_display || fail "no X display"
# Ticks counted may trail the game's clock by a doze (9) and a late beat: half
# a second (45) leaves room for a loaded machine; a standing timer loses most.
slack=45

# report: "RUN DUE PASSES SECONDS" of the game's latest report.
report() {
  last_report "$game_dir" >/dev/null || fail "no tick report: $(cat "$game_dir/stderr.txt")"
  grep '^subwave: .* ticks run' "$game_dir/stderr.txt" | tail -1 | awk '{ print $2, $5, $7, $10 }'
}
# after SECONDS: waits for a report that many of the game's seconds after the
# last one, and prints it.
after() {
  local run due passes t from end=$((SECONDS + 10))
  read -r _ _ _ from <<<"$(report)"
  until read -r run due passes t <<<"$(report)" && awk -v a="$t" -v b="$from" -v s="$1" 'BEGIN { exit !(a >= b + s) }'; do
    [ $SECONDS -lt $end ] || fail "no report $1 s on"
    sleep 0.05
  done
  echo "$run $due $passes $t"
}
# in_step WHEN RUN DUE SECONDS: the ticks counted are those of the game's clock.
in_step() {
  awk -v r="$2" -v d="$3" -v t="$4" -v s="$slack" 'BEGIN { e = r + d - 90 * t; exit !(e <= s && e >= -s) }' ||
    fail "$1: $2 ticks run and $3 due in $4 s, not $(awk -v t="$4" 'BEGIN { printf "%d", 90 * t }')"
}
cover() { cover_screen || fail "no cover"; }
uncover() {
  kill "$cover_pid"
  wait "$cover_pid" 2>/dev/null
}

# unseen HOW: one game through it all, "silent" (no sound server there) or
# "heard" (the one start_pulse made).
unseen() {
  game_dir=$(fresh_data)
  local sound=()
  [ "$1" = silent ] && sound=(env PULSE_SERVER="unix:$e2e_dir/no-such-server")
  (cd "$game_dir" && SUBWAVE_STATS=0.2 exec "${sound[@]}" "$SUBWAVE" 2>"$game_dir/stderr.txt" </dev/null) &
  game_pid=$!
  wait_window subwave 10 >/dev/null || fail "$1: no game window: $(cat "$game_dir/stderr.txt")"
  wait_ship "$game_dir" 5 >/dev/null || fail "$1: no ship"
  focus_game
  if [ "$1" = heard ]; then
    [ -n "$(pactl list short sink-inputs 2>/dev/null)" ] || fail "$1: the game has no stream on the sound server"
  fi

  read -r run due passes t <<<"$(after 0.5)"
  in_step "playing" "$run" "$due" "$t"
  cover
  read -r run0 _ passes0 t0 <<<"$(after 0.5)"
  read -r run due passes t <<<"$(after 3)"
  in_step "covered" "$run" "$due" "$t"
  ran=$((run - run0))
  [ "$ran" -ge $(((${t%.*} - ${t0%.*} - 1) * 90)) ] || fail "$1: covered: $ran ticks run in $t0-$t s"
  # The retrace would pace 70 passes a second; the doze about 10, and a report's 5.
  rate=$(awk -v p=$((passes - passes0)) -v a="$t0" -v b="$t" 'BEGIN { printf "%d", p / (b - a) }')
  [ "$rate" -le 35 ] || fail "$1: covered: $rate passes a second, not dozing"
  echo "ok: $1: covered, the game ran $ran ticks from $t0 to $t s in $rate passes a second"

  uncover
  read -r run due _ t <<<"$(after 1)"
  in_step "shown again" "$run" "$due" "$t"
  echo "ok: $1: shown again, $run ticks run and $due due in $t s"

  cover
  press p
  end=$((SECONDS + 5))
  until read -r run1 _ <<<"$(after 0.2)" && read -r run2 _ <<<"$(after 0.4)" && [ "$run1" = "$run2" ]; do
    [ $SECONDS -lt $end ] || fail "$1: covered: P did not pause"
  done
  press Escape
  wait_exit 3
  [ "$status" = 0 ] || fail "$1: covered: Esc ended the game with $status: $(cat "$game_dir/stderr.txt")"
  echo "ok: $1: covered, P pauses and Esc ends the game"
}

unseen silent
start_pulse || fail "PulseAudio did not start"
unseen heard
stop_helpers
