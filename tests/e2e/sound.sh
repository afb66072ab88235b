#!/usr/bin/env bash
# The game heard through a private PulseAudio null sink: the tune, a shot and
# its explosion above the music; and silent play without any sound device.
. "$(dirname "$0")/lib.sh"
hold_display || fail "no X display"

start_pulse || fail "PulseAudio did not start"
rec="$e2e_dir/heard.wav"
record "$rec" || fail "no recording"
pos() { "$PROBE" length "$rec"; }
# above A B: succeeds when A > B.
above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }

d=$(fresh_data)
start_game "$d"
wait_window subwave 10 >/dev/null || fail "no game window"
started=$(pos)
# Allegro's ALSA driver plays, through ALSA's PulseAudio plugin; the tune is
# synthesised into the same stream, so it is the game's only one.
for _ in $(seq 50); do
  inputs=$(pactl list sink-inputs)
  [ -n "$inputs" ] && break
  sleep 0.1
done
grep -q 'application.process.binary = "subwave"' <<<"$inputs" || fail "the game has no stream: $inputs"
grep -q 'application.name = "ALSA plug-in \[subwave\]"' <<<"$inputs" || fail "not through ALSA: $inputs"
[ "$(grep -c '^Sink Input #' <<<"$inputs")" = 1 ] || fail "more than one stream: $inputs"
echo "ok: the game plays one stream through ALSA"

# A shot that hits: the shot's sound when Space goes down, the explosion's
# when the score goes up.
end=$((SECONDS + 8))
until at=$(enemy_at "$(snap enemy)" "$d" 0); do
  [ $SECONDS -lt $end ] || fail "the first enemy never showed"
  sleep 0.1
done
read -r ex ey <<<"$at"
steer_to "$d" $((ey + 33)) >/dev/null || fail "could not steer to the enemy at $ex $ey"
# A second and a half of the tune alone first, to compare with.
until above "$(pos)" "$(awk -v s="$started" 'BEGIN { print s + 1.5 }')"; do sleep 0.05; done
fired=$(pos)
press space
end=$((SECONDS + 4))
until [ "$(score_at "$(snap hit)" 0 0 left)" = 1 ]; do
  [ $SECONDS -lt $end ] || fail "the shot did not hit"
done
hit=$(pos)
sleep 1
press Escape
wait_exit 5
[ "$status" = 0 ] || fail "Esc: exit status $status"
stop_helpers

# The tune: heard within a second and a half of the window, and then in
# every quarter of a second up to the shot.
levels=$("$PROBE" levels "$rec" 250)
onset=$(awk -v s="$started" '$1 >= s - 0.5 && $2 > 0.01 { print $1; exit }' <<<"$levels")
[ -n "$onset" ] || fail "no tune"
above "$onset" "$(awk -v s="$started" 'BEGIN { print s + 1.5 }')" && fail "the tune starts at $onset s, the window at $started s"
gap=$(awk -v a="$onset" -v b="$fired" '$1 >= a && $1 + 0.25 <= b - 0.1 && $2 <= 0.01 { print $1; exit }' <<<"$levels")
[ -z "$gap" ] || fail "the tune falls silent at $gap s"
music=$(awk -v a="$onset" -v b="$fired" '$1 >= a && $1 + 0.25 <= b { s += $2 * $2; n++ } END { printf "%.4f", sqrt(s / n) }' <<<"$levels")
echo "ok: the tune from $onset s (window at $started s), RMS $music up to the shot"

# heard NAME SOUND FROM TO: SOUND, one of the game's effects, is heard in the
# recording between FROM and TO seconds (its first quarter of a second inside
# them), louder than the music just before it.
heard() {
  local onset corr before during
  read -r onset corr before during <<<"$("$PROBE" event "$rec" "$d/$2" "$3" "$4")"
  above "$corr" 0.25 || fail "$1 not found between $3 and $4 s (best match $corr at $onset s)"
  above "$during" "$before" || fail "$1 at $onset s: RMS $during, not above the music's $before"
  echo "ok: $1 at $onset s (Space at $3 s), match $corr: RMS $during over the music's $before"
}
heard "the shot" RPGM2k-dark6.wav "$fired" "$(awk -v a="$fired" 'BEGIN { print a + 0.8 }')"
heard "the explosion" RPGM2k-explode2.wav "$fired" "$(awk -v a="$hit" 'BEGIN { print a + 0.8 }')"
# Neither is found in the music alone, before the shot.
alone=$(awk -v a="$fired" 'BEGIN { print a - 0.4 }')
above "$alone" "$(awk -v a="$onset" 'BEGIN { print a + 0.5 }')" || fail "the shot came too soon after the tune's start"
for sound in RPGM2k-dark6.wav RPGM2k-explode2.wav; do
  read -r _ corr _ <<<"$("$PROBE" event "$rec" "$d/$sound" "$onset" "$alone")"
  [ -n "$corr" ] && ! above "$corr" 0.25 || fail "$sound matched ${corr:-nothing} in the music alone"
done
echo "ok: the effects are not found in the music alone"

# The player's folders as they are, at a terminal: the sound server's client
# would make a missing home or configuration folder for its cookie, and a
# missing runtime folder (with a link in the home and a folder in TMPDIR) to
# look for a server in. The game makes none of them, still finds the server
# its environment, its client.conf or the system's socket names, plays its
# stream, and lets none of the client's complaints through. Its own cache
# folder, in an XDG_CACHE_HOME that exists, is all it may add.
start_pulse || fail "PulseAudio did not start again"
# The system's own server, on the socket in /run/pulse that every client
# tries: in a /run of its own, which only root can mount.
system_pid=""
if [ "$(id -u)" = 0 ] && unshare --mount --propagation private true 2>/dev/null; then
  mkdir -p "$e2e_dir/system"
  unshare --mount --propagation private sh -c 'mount -t tmpfs subwave-run /run && mkdir /run/pulse && exec "$@"' _ \
    env HOME="$e2e_dir/system" PULSE_RUNTIME_PATH="$e2e_dir/system" PULSE_STATE_PATH="$e2e_dir/system" \
    pulseaudio --daemonize=no --exit-idle-time=-1 -n --use-pid-file=no --load="module-null-sink sink_name=cap" \
    --load="module-native-protocol-unix auth-anonymous=1 socket=/run/pulse/native" >"$e2e_dir/system.log" 2>&1 &
  system_pid=$!
  helper_pids="$helper_pids $system_pid"
  for _ in $(seq 100); do
    nsenter --mount --target "$system_pid" pactl -s unix:/run/pulse/native info >/dev/null 2>&1 && break
    sleep 0.1
  done
fi
# plays: the game's stream is among the sink inputs of the server $pactl reaches.
plays() { $pactl list sink-inputs 2>/dev/null | grep -q 'application.process.binary = "subwave"'; }
while IFS='|' read -r what prepare environment; do
  in_run=() pactl=pactl
  if [[ $what == *"system's socket"* ]]; then
    [ -n "$system_pid" ] || { echo "note: $what: tried only as root, in a /run of its own"; continue; }
    in_run=(nsenter --mount --target "$system_pid")
    pactl="nsenter --mount --target $system_pid pactl -s unix:/run/pulse/native"
  fi
  d=$(fresh_data)
  p="$d/player" h="$d/player/home"
  mkdir -p "$p/tmp" "$p/cache"
  echo "default-server = unix:$PULSE_RUNTIME_PATH/native" >"$p/client.conf"
  eval "$prepare"
  listing() { find "$d" ! -path "$p/cache/*" ! -name terminal.txt | sort; }
  before=$(listing)
  extra=()
  eval "extra=($environment)"
  env -u XDG_CONFIG_HOME -u XDG_RUNTIME_DIR -u PULSE_COOKIE -u PULSE_RUNTIME_PATH -u PULSE_SERVER \
    HOME="$h" TMPDIR="$p/tmp" XDG_CACHE_HOME="$p/cache" "${extra[@]}" "${in_run[@]}" script -qec "cd '$d' && exec '$SUBWAVE'" /dev/null >"$d/terminal.txt" </dev/null &
  game_pid=$!
  wait_window subwave 10 >/dev/null || fail "$what: no window: $(cat "$d/terminal.txt")"
  end=$((SECONDS + 5))
  until plays; do
    [ $SECONDS -lt $end ] || fail "$what: the game has no stream: $(cat "$d/terminal.txt")"
    sleep 0.1
  done
  press Escape
  wait_exit 5
  [ "$status" = 0 ] || fail "$what: exit status $status"
  [ -z "$(tr -d '\r' <"$d/terminal.txt")" ] || fail "$what: the terminal got: $(cat "$d/terminal.txt")"
  made=$(comm -13 <(echo "$before") <(listing))
  [ -z "$made" ] || fail "$what: made $made"
  echo "ok: $what: the stream played, nothing on the terminal, nothing made"
done <<'EOF'
a home that does not exist, the server named by PULSE_RUNTIME_PATH||PULSE_RUNTIME_PATH=$PULSE_RUNTIME_PATH
a home that does not exist, the server named in client.conf||PULSE_CLIENTCONFIG=$p/client.conf
a home that does not exist, the server on the system's socket||
a read-only home, the server named in client.conf|mkdir "$h" && chmod 555 "$h"|PULSE_CLIENTCONFIG=$p/client.conf
a home whose .config is a file|mkdir "$h" && touch "$h/.config"|PULSE_RUNTIME_PATH=$PULSE_RUNTIME_PATH
a fresh home, the server in XDG_RUNTIME_DIR|mkdir "$h"|XDG_RUNTIME_DIR=$e2e_dir
an XDG_RUNTIME_DIR that does not exist|mkdir "$h"|XDG_RUNTIME_DIR=$p/run PULSE_CLIENTCONFIG=$p/client.conf
an XDG_CONFIG_HOME that does not exist|mkdir "$h"|XDG_CONFIG_HOME=$p/config PULSE_CLIENTCONFIG=$p/client.conf
EOF
stop_helpers

# No sound device at all: no PulseAudio server to reach and no ALSA device.
# The game starts, steers, shoots and quits with 0 all the same, and says
# nothing about it where nobody reads it.
: >"$e2e_dir/no-alsa.conf"
# without_sound COMMAND...: runs it with no sound device to be found.
without_sound() {
  env -u PULSE_RUNTIME_PATH -u PULSE_STATE_PATH PULSE_SERVER="unix:$e2e_dir/no-such-server" \
    ALSA_CONFIG_PATH="$e2e_dir/no-alsa.conf" "$@"
}
d=$(fresh_data)
(cd "$d" && without_sound "$SUBWAVE" 2>"$d/stderr.txt") &
game_pid=$!
wait_window subwave 10 >/dev/null || fail "no window without a sound device: $(cat "$d/stderr.txt")"
wait_ship "$d" 5 >/dev/null || fail "no ship without a sound device"
press space
end=$((SECONDS + 3))
until "$PROBE" bullet "$(snap silent)" >/dev/null; do
  [ $SECONDS -lt $end ] || fail "no shot without a sound device"
done
press Escape
wait_exit 5
[ "$status" = 0 ] || fail "without a sound device: exit status $status"
[ ! -s "$d/stderr.txt" ] || fail "without a sound device and a terminal the game said: $(cat "$d/stderr.txt")"
echo "ok: without a sound device the game plays silently, says nothing, and quits with 0"

# At a terminal, one line says so, and the sound library's complaints do not
# come through.
d=$(fresh_data)
without_sound script -qec "cd '$d' && exec '$SUBWAVE'" /dev/null >"$d/terminal.txt" </dev/null &
game_pid=$!
wait_window subwave 10 >/dev/null || fail "no window at a terminal: $(cat "$d/terminal.txt")"
sleep 0.5
press Escape
wait_exit 5
[ "$status" = 0 ] || fail "at a terminal without a sound device: exit status $status"
tr -d '\r' <"$d/terminal.txt" >"$d/said.txt"
[ "$(cat "$d/said.txt")" = "subwave: no sound device; playing silently" ] ||
  fail "at a terminal without a sound device the game said: $(cat "$d/said.txt")"
echo "ok: at a terminal, one line: $(cat "$d/said.txt")"
