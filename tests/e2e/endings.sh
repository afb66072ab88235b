#!/usr/bin/env bash
# The ways a desktop ends the game, each seen as the parent sees it: the close
# button quits with 0; SIGINT, SIGTERM, SIGHUP and SIGQUIT, alone or two
# together, end it after an orderly shutdown by that same signal, so that a
# script that ran it stops; SIGKILL, a window destroyed under it and the X
# server gone end it at once. However it ends, no shared-memory segment of its
# own and no temporary directory is left. A frozen sound server cannot hold up
# the quit, a signal closes a refusal's message box, and the refusals at a
# terminal say what failed. WM (e2e_wm) sends what a window manager sends;
# REAP (e2e_reap) says how the game ended.
. "$(dirname "$0")/lib.sh"
hold_display || fail "no X display"

# No home: the game keeps its patch index in a private temporary directory
# under TMPDIR, the one place an ending could leave a directory behind. The
# home lies under a file, so that not even the sound library can make it.
touch "$e2e_dir/file"
export HOME="$e2e_dir/file/home" TMPDIR="$e2e_dir/tmp"
unset XDG_CACHE_HOME
mkdir -p "$TMPDIR"
[ -r /etc/timidity/freepats.cfg ] ||
  echo "note: freepats is not installed, so no patch index and no temporary directory is made"

# await_game_pid MESSAGE: the game's pid, as the reaper writes it once it has
# started the game, in game_pid; fails with MESSAGE when none comes in 2 s.
await_game_pid() {
  local _
  for _ in $(seq 100); do
    [ -s "$game_dir/pid" ] && break
    sleep 0.02
  done
  game_pid=$(cat "$game_dir/pid") || fail "$1"
}

# start_reaped [window|SECONDS]: a game in a fresh data directory
# (game_dir), run by the reaper (reaper_pid), its own pid in game_pid, its
# window up (window); with a number, as soon as the pid is known instead.
start_reaped() {
  game_dir=$(fresh_data)
  # GAME_WITHOUT, where set, is a data file taken away first.
  [ -z "${GAME_WITHOUT:-}" ] || rm "$game_dir/$GAME_WITHOUT"
  # Segments already in the system cannot be this game's, even one whose
  # creator had the pid this game is about to be given.
  segments_before=$(ipcs -m -p | awk 'NR > 3 { print $1 }')
  # GAME_PRELOAD, where set, is loaded into the game alone, not its reaper.
  (cd "$game_dir" && exec "$REAP" "$game_dir/pid" "$game_dir/end" \
    env ${GAME_PRELOAD:+"LD_PRELOAD=$GAME_PRELOAD"} "$SUBWAVE" 2>"$game_dir/stderr.txt" </dev/null) &
  reaper_pid=$!
  await_game_pid "the game did not start"
  [ "${1:-window}" = window ] || return 0
  window=$(wait_window subwave 10) || fail "no game window: $(cat "$game_dir/stderr.txt")"
}

# segments_of PID: the shared-memory segments that process created and that
# are still in the system, leaving out those there before it started.
segments_of() {
  ipcs -m -p | awk -v p="$1" -v before="${segments_before:-}" '
    BEGIN { n = split(before, ids, " "); for (i = 1; i <= n; i++) old[ids[i]] = 1 }
    $3 == p && !($1 in old) { print $1 }'
}

# ended_as END WHAT: the game has ended ("exit N" or "signal N") within
# three seconds of ending_at, and left nothing behind; sets took.
ended_as() {
  local end=$(($(date +%s%N) + 3000000000)) _
  while kill -0 "$reaper_pid" 2>/dev/null; do
    [ "$(date +%s%N)" -lt "$end" ] || fail "$2: still running after 3 s: $(cat "$game_dir/stderr.txt")"
    sleep 0.01
  done
  took=$(awk -v a="$ending_at" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }')
  wait "$reaper_pid"
  local got
  got=$(cat "$game_dir/end")
  [ "$got" = "$1" ] || fail "$2: ended by $got, wanted $1: $(cat "$game_dir/stderr.txt")"
  # The X server lets go of the segment as it sees the connection close,
  # which under load can take it a while; one not marked for removal would
  # stay for good.
  local left
  for _ in $(seq 250); do
    left=$(segments_of "$game_pid")
    [ -z "$left" ] && break
    sleep 0.02
  done
  [ -z "$left" ] || fail "$2: left shared memory behind: $(ipcs -m -i "$left")"
  [ -z "$(ls -A "$TMPDIR")" ] || fail "$2: left in TMPDIR: $(ls -A "$TMPDIR")"
  game_pid=""
}

# The endings that share a shape: what is done to the playing game, how it
# ends, and whether its report of the ticks (printed after the loop) shows an
# orderly end. Each signal 20 times, each at a random moment of play.
close_request() { "$WM" close "$window"; }
# Two quit signals before the game can act on either: sent while it is
# stopped, they reach it together as it goes on, SIGINT first as the lower
# number, and are one request, which ends it by SIGINT. (Sent a moment apart
# to a running game, the second may rightly come during the shutdown and end
# it by SIGTERM: how long the moment is, only the machine's load says.)
signal_pair() {
  kill -s STOP "$game_pid"
  kill -s INT "$game_pid"
  kill -s TERM "$game_pid"
  kill -s CONT "$game_pid"
}
destroy_window() { xdotool windowclose "$window"; }
export SUBWAVE_STATS=0
while IFS='|' read -r what runs action end orderly; do
  for run in $(seq "$runs"); do
    start_reaped
    sleep "$(awk -v r="$RANDOM" 'BEGIN { printf "%.3f", 0.3 + r / 32767 * 1.2 }')"
    ending_at=$(now)
    eval "$action"
    ended_as "$end" "$what, run $run"
    slowest=$(awk -v a="${slowest:-0}" -v b="$took" 'BEGIN { print (b > a ? b : a) }')
    if [ "$orderly" = yes ]; then
      grep -q "ticks run" "$game_dir/stderr.txt" || fail "$what, run $run: no orderly end: $(cat "$game_dir/stderr.txt")"
    fi
    if [ "$what" = "the window destroyed" ]; then
      [ "$(grep -c "^subwave:" "$game_dir/stderr.txt")" = 2 ] && grep -q "window was closed" "$game_dir/stderr.txt" ||
        fail "the window destroyed: the game said $(cat "$game_dir/stderr.txt")"
    fi
    rm -rf "$game_dir"
  done
  echo "ok: $what: $end, $runs runs, each within $slowest s, nothing left behind"
  slowest=0
done <<'EOF'
the close button|1|close_request|exit 0|yes
SIGINT|20|kill -s INT "$game_pid"|signal 2|yes
SIGTERM|20|kill -s TERM "$game_pid"|signal 15|yes
SIGHUP|20|kill -s HUP "$game_pid"|signal 1|yes
SIGQUIT|20|kill -s QUIT "$game_pid"|signal 3|yes
SIGINT and SIGTERM together|20|signal_pair|signal 2|yes
SIGKILL|3|kill -s KILL "$game_pid"|signal 9|no
the window destroyed|3|destroy_window|exit 1|yes
EOF
unset SUBWAVE_STATS

# Quit signals ignored at the start stay ignored, as shells and nohup rely on:
# SIGHUP under nohup, SIGINT and SIGQUIT for a job a script starts with &.
# The ignored ones are sent first, then SIGTERM: the game ends by SIGTERM
# only if none of them was taken as a request.
# start_ignoring HOW: start_reaped, the reaper started as HOW says.
start_ignoring() {
  game_dir=$(fresh_data)
  segments_before=$(ipcs -m -p | awk 'NR > 3 { print $1 }')
  case $1 in
    nohup) (trap '' HUP && cd "$game_dir" && exec "$REAP" "$game_dir/pid" "$game_dir/end" "$SUBWAVE" \
      2>"$game_dir/stderr.txt" </dev/null) & ;;
    script) bash -c 'cd "$1" && "$2" "$1/pid" "$1/end" "$3" 2>"$1/stderr.txt" </dev/null & wait' _ \
      "$game_dir" "$REAP" "$SUBWAVE" & ;;
  esac
  reaper_pid=$!
  await_game_pid "$1: the game did not start"
  window=$(wait_window subwave 10) || fail "$1: no game window: $(cat "$game_dir/stderr.txt")"
}
# ignores PID SIGNAL: that signal's bit is set in the process's SigIgn.
ignores() {
  local mask
  mask=$(awk '/^SigIgn:/ { print $2 }' "/proc/$1/status")
  (( (0x$mask >> ($(kill -l "$2") - 1)) & 1 ))
}
export SUBWAVE_STATS=0
while IFS='|' read -r how ignored; do
  start_ignoring "$how"
  for s in $ignored; do
    ignores "$game_pid" "$s" || fail "$how: SIG$s is not ignored: $(grep '^Sig' "/proc/$game_pid/status")"
  done
  ! ignores "$game_pid" TERM || fail "$how: SIGTERM is ignored"
  for s in $ignored; do kill -s "$s" "$game_pid"; done
  ending_at=$(now)
  kill -s TERM "$game_pid"
  ended_as "signal 15" "$how, SIG${ignored// /, SIG} then SIGTERM"
  grep -q "ticks run" "$game_dir/stderr.txt" || fail "$how: no orderly end: $(cat "$game_dir/stderr.txt")"
  echo "ok: $how: SIG${ignored// /, SIG} stay ignored, and SIGTERM ends it in $took s"
done <<'EOF2'
nohup|HUP
script|INT QUIT
EOF2
unset SUBWAVE_STATS

# Ctrl+C at a terminal sends SIGINT to the whole foreground process group: the
# script that started the game must stop with it, not go on to its next line.
# With job control on, the script runs in a process group of its own and,
# unlike a plain background job, does not ignore SIGINT.
d=$(fresh_data)
set -m
bash -c 'cd "$1" && "$2" </dev/null 2>"$1/stderr.txt"; echo after' _ "$d" "$SUBWAVE" >"$d/script.txt" &
group=$!
set +m
wait_window subwave 10 >/dev/null || fail "Ctrl+C: no game window: $(cat "$d/stderr.txt")"
sleep 0.5
kill -s INT -- "-$group"
wait "$group"
! grep -q after "$d/script.txt" || fail "Ctrl+C: the script went on after the game: $(cat "$d/script.txt")"
echo "ok: Ctrl+C to the process group stops the script that ran the game"

# The sound server frozen: the quit still ends the game within the
# shutdown's deadline, Esc with 0 and SIGTERM by that signal; a signal during
# that shutdown ends it at once, by that signal; none leaves anything behind.
esc_then_term() { press Escape; sleep 0.2; kill -s TERM "$game_pid"; }
if start_pulse; then
  pulse_pid=${helper_pids// /}
  while IFS='|' read -r what action end; do
    start_reaped
    sleep 1
    kill -s STOP "$pulse_pid"
    ending_at=$(now)
    eval "$action"
    ended_as "$end" "$what with the sound server frozen"
    kill -s CONT "$pulse_pid"
    echo "ok: $what with the sound server frozen: $end in $took s, nothing left behind"
  done <<'EOF'
Esc|press Escape|exit 0
SIGTERM|kill -s TERM "$game_pid"|signal 15
Esc, then SIGTERM during the shutdown|esc_then_term|signal 15
EOF
  # Frozen before the game starts: the sound's start is given up after about
  # a second and the game plays silently; a quit request at any moment of
  # that start ends it all the same. WHEN is how long after the start the
  # request comes; "window" is once the window shows.
  kill -s STOP "$pulse_pid"
  # First, while the frozen server's queue of connections is not yet full of
  # those of the games given up on (then connecting fails at once).
  d=$(fresh_data)
  script -qec "cd '$d' && exec timeout -s TERM 3 '$SUBWAVE'" /dev/null >"$d/terminal.txt" </dev/null
  tr -d '\r' <"$d/terminal.txt" >"$d/said.txt"
  [ "$(cat "$d/said.txt")" = "subwave: the sound server did not answer within a second; playing silently" ] ||
    fail "the sound server frozen, at a terminal: the game said $(cat "$d/said.txt")"
  echo "ok: the sound server frozen, at a terminal: one line, $(cat "$d/said.txt")"
  export SUBWAVE_STATS=0.2
  while IFS='|' read -r what when action end; do
    start_reaped "$when"
    if [ "$when" = window ]; then
      # Playing: the loop's first report is out.
      for _ in $(seq 200); do
        grep -q "ticks run" "$game_dir/stderr.txt" && break
        sleep 0.02
      done
      grep -q "ticks run" "$game_dir/stderr.txt" || fail "$what: the game does not play"
    else
      sleep "$when"
    fi
    ending_at=$(now)
    eval "$action"
    ended_as "$end" "$what, the sound server frozen from the start"
    echo "ok: $what, the sound server frozen from the start: $end in $took s, nothing left behind"
  done <<'EOF'
Esc once the window shows|window|press Escape|exit 0
the close button once the window shows|window|close_request|exit 0
SIGTERM at once|0|kill -s TERM "$game_pid"|signal 15
SIGINT half a second in|0.5|kill -s INT "$game_pid"|signal 2
SIGHUP a second in|1|kill -s HUP "$game_pid"|signal 1
EOF
  unset SUBWAVE_STATS
  kill -s CONT "$pulse_pid"
  # Frozen the moment the game's try at the device has ended, so that the
  # library's start then waits on it: the game, loaded with SLOWREAP, reaps
  # the try half a second late, and the server is stopped while the try's
  # zombie waits. Each quit signal still ends the game by that signal within
  # the start-up's deadline, and nothing of it is left (no process, segment or
  # temporary directory). The window is not up yet, so Esc and the close
  # button cannot come.
  while read -r what signal; do
    GAME_PRELOAD=$SLOWREAP start_reaped 0
    try=""
    for _ in $(seq 500); do
      for child in $(pgrep -P "$game_pid"); do
        [ "$(awk '{ print $3 }' "/proc/$child/stat" 2>/dev/null)" = Z ] && try=$child
      done
      [ -n "$try" ] && break
      sleep 0.01
    done
    [ -n "$try" ] || fail "$what: the game's try at the device never ended"
    kill -s STOP "$pulse_pid"
    # Past the half second, the start is held in the library's connect.
    sleep 1
    [ -z "$(xdotool search --onlyvisible --class subwave 2>/dev/null)" ] ||
      fail "$what: the game's start got past the frozen sound server"
    children=$(pgrep -P "$game_pid")
    ending_at=$(now)
    kill -s "$signal" "$game_pid"
    ended_as "signal $(kill -l "$signal")" "$what, the sound server frozen after the game's try"
    for child in $children; do
      ! kill -0 "$child" 2>/dev/null || fail "$what: the game's process $child is left"
    done
    kill -s CONT "$pulse_pid"
    echo "ok: $what, the sound server frozen after the game's try: ended by it in $took s, nothing left behind"
  done <<'EOF'
SIGTERM TERM
SIGINT INT
SIGHUP HUP
EOF
  stop_helpers
else
  echo "note: no PulseAudio server, so the frozen sound server is not tried"
fi

# A refusal's message box, started from a menu, and the game asked to end
# while it is up: once, or twice 2 ms apart. The box goes and the game ends by
# the signal.
term_twice() { kill -s TERM "$game_pid"; sleep 0.002; kill -s TERM "$game_pid"; }
for action in "kill -s TERM \"\$game_pid\"" term_twice; do
  GAME_WITHOUT=space.bmp start_reaped 0
  wait_window Xmessage 10 >/dev/null || fail "refusal: no message box: $(cat "$game_dir/stderr.txt")"
  ending_at=$(now)
  eval "$action"
  ended_as "signal 15" "the message box and $action"
  for _ in $(seq 50); do
    [ -z "$(xdotool search --class Xmessage 2>/dev/null)" ] && break
    sleep 0.02
  done
  [ -z "$(xdotool search --class Xmessage 2>/dev/null)" ] || fail "the message box and $action: the box stayed"
  echo "ok: a refusal's message box and $action: the box gone, the game ended by SIGTERM in $took s"
done

# Refusals with standard error on a terminal: their line, at once, no box.
# With a file limit of 4 the line says the system's reason.
while IFS='|' read -r what prepare limit line; do
  d=$(fresh_data)
  eval "$prepare"
  start=$(now)
  script -qec "cd '$d' && exec 3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&- && ulimit -n $limit && exec '$SUBWAVE'" /dev/null >"$d/terminal.txt" </dev/null
  status=$?
  took=$(awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }')
  [ "$status" = 1 ] || fail "$what: exit status $status: $(cat "$d/terminal.txt")"
  grep -q "$line" "$d/terminal.txt" || fail "$what: the game said: $(cat "$d/terminal.txt")"
  ! grep -q "reinstall" "$d/terminal.txt" || [ "$what" != "a limit of 4 open files" ] ||
    fail "$what: blames the game's files: $(cat "$d/terminal.txt")"
  awk -v t="$took" 'BEGIN { exit !(t < 2) }' || fail "$what: took $took s"
  [ -z "$(xdotool search --class Xmessage 2>/dev/null)" ] || fail "$what: a message box opened at a terminal"
  echo "ok: $what at a terminal: its line and 1 in $took s, no box"
done <<'EOF'
a missing file|rm "$d/space.bmp"|1024|subwave: cannot start: "space.bmp" in .*: missing; run the game from the folder that holds its files
a limit of 4 open files|:|4|"subscribers.bmp" in .*: the system would not open it: Too many open files
EOF

# No home, and a TMPDIR that does not exist: the patch index goes to a
# private directory under /tmp, as the C library's temporary paths would, and
# the game says nothing of it. A TMPDIR where nothing can be made (/proc):
# the game plays without music and says why once at a terminal.
if [ -r /etc/timidity/freepats.cfg ]; then
  while IFS='|' read -r tmpdir said; do
    d=$(fresh_data)
    script -qec "cd '$d' && TMPDIR=$tmpdir exec timeout -s TERM 2 '$SUBWAVE'" /dev/null >"$d/terminal.txt" </dev/null
    # (No sound server runs here: the sound's own line may come too.)
    tr -d '\r' <"$d/terminal.txt" | grep -v "playing silently$" >"$d/said.txt"
    [ "$(cat "$d/said.txt")" = "$said" ] || fail "TMPDIR=$tmpdir: the game said $(cat "$d/terminal.txt")"
    [ ! -e "$tmpdir" ] || [ "$tmpdir" = /proc ] || fail "TMPDIR=$tmpdir was made"
    echo "ok: TMPDIR=$tmpdir: ${said:-nothing said}"
  done <<EOF2
$e2e_dir/no-such-tmp|
/proc|subwave: nowhere to keep the tune's patch index (no cache folder in $HOME, and /proc: No such file or directory); playing without music
EOF2
fi

# The X server gone: the last case, since it takes this script's display.
start_reaped
sleep 1
ending_at=$(now)
kill -KILL "$XVFB_PID"
ended_as "exit 1" "the X server killed"
[ "$(grep -c "^subwave:" "$game_dir/stderr.txt")" = 1 ] && grep -q "connection to the X display was lost" "$game_dir/stderr.txt" ||
  fail "the X server killed: the game said $(cat "$game_dir/stderr.txt")"
echo "ok: the X server killed: exit 1 in $took s, nothing left behind: $(cat "$game_dir/stderr.txt")"
