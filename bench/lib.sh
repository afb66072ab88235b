# What the CPU benchmarks share: programs started in scratch folders of their
# own, on the X server of the script or on one of their own, silent where they
# must be, and the median of each program's share over the rounds. Sourced
# after tests/e2e/lib.sh; the script declares the associative arrays pid, dir,
# label and display (a program's own display, where it has one; xvfb, its
# server), the list names, and results, the file of "NAME ROUND SHARE" lines.
# shellcheck shell=bash disable=SC2154 # e2e_dir, names, label and results are the sourcing script's

# No sound device for a silent program: a PulseAudio server that does not
# exist and an ALSA without devices.
: >"$e2e_dir/no-alsa.conf"
chmod 644 "$e2e_dir/no-alsa.conf"
silent=(env PULSE_SERVER="unix:$e2e_dir/no-such-server" ALSA_CONFIG_PATH="$e2e_dir/no-alsa.conf")

# start_sound_server: a private PulseAudio server with a null sink for the
# programs to be heard; sets heard (their environment), pulse_runtime and
# pulse_pids, and leaves the script's own environment without it.
# shellcheck disable=SC2034 # heard and pulse_pids are the sourcing script's to use
start_sound_server() {
  start_pulse || fail "PulseAudio did not start"
  heard=(env PULSE_RUNTIME_PATH="$PULSE_RUNTIME_PATH" PULSE_STATE_PATH="$PULSE_STATE_PATH")
  pulse_runtime=$PULSE_RUNTIME_PATH
  unset PULSE_RUNTIME_PATH PULSE_STATE_PATH
  pulse_pids=$helper_pids
}

# heard_streams: how many streams the private sound server is playing.
heard_streams() {
  PULSE_RUNTIME_PATH=$pulse_runtime pactl list short sink-inputs 2>/dev/null | grep -c .
}

# launch NAME DIR COMMAND...: starts a program in DIR, which is its HOME too and
# holds its output, on its own display where it has one; sets pid[NAME] and
# dir[NAME].
launch() {
  local name=$1
  dir["$name"]=$2
  shift 2
  (cd "${dir[$name]}" && HOME="${dir[$name]}" DISPLAY="${display[$name]:-$DISPLAY}" exec "$@" \
    >stdout.txt 2>stderr.txt) &
  pid["$name"]=$!
}

# launch_alex4: the Debian game alex4 in a 640 x 480 window, which it opens by
# default; its settings say so all the same.
launch_alex4() {
  local d
  d=$(mktemp -d "$e2e_dir/alex4.XXXX")
  mkdir "$d/.alex4"
  printf '[graphics]\nfullscreen = 0\nw_width = 640\nw_height = 480\n' >"$d/.alex4/alex4.ini"
  launch alex4 "$d" "${silent[@]}" /usr/games/alex4
}

# check_running WHEN: fails when a program has ended, with its standard error.
check_running() {
  local n
  for n in "${names[@]}"; do
    kill -0 "${pid[$n]}" 2>/dev/null || fail "${label[$n]} ended $1: $(cat "${dir[$n]}/stderr.txt")"
  done
}

# median NAME: the median share of that program over the rounds.
median() {
  awk -v n="$1" '$1 == n { print $3 }' "$results" | sort -g |
    awk '{ v[NR] = $1 } END { printf "%.2f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# start_xvfb NAME SCREEN: an Xvfb of its own for that program, of SCREEN
# (WxHxDEPTH); sets xvfb[NAME] and display[NAME].
# shellcheck disable=SC2034 # xvfb is the script's
start_xvfb() {
  local fifo="$e2e_dir/fifo-$1" d
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "$2" -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
  xvfb[$1]=$!
  read -r -t 20 d <"$fifo" || fail "no Xvfb for ${label[$1]}"
  rm -f "$fifo"
  display[$1]=":$d"
}

# tap NAME KEY: KEY on that program's display, held a few ticks as a finger would.
tap() {
  on "$1" xdotool keydown "$2"
  sleep 0.1
  on "$1" xdotool keyup "$2"
}

# await_quit ROUND NAME: fails unless that program, told to quit, exits with 0 within 10 s.
await_quit() {
  local end=$((SECONDS + 10)) status
  while kill -0 "${pid[$2]}" 2>/dev/null && [ $SECONDS -lt $end ]; do sleep 0.05; done
  kill -0 "${pid[$2]}" 2>/dev/null && fail "round $1: ${label[$2]} still running 10 s after Esc"
  wait "${pid[$2]}"
  status=$?
  [ "$status" = 0 ] || fail "round $1: ${label[$2]} exit status $status: $(cat "${dir[$2]}/stderr.txt")"
}

# on NAME COMMAND...: runs an X client on that program's display.
on() {
  local n=$1
  shift
  DISPLAY="${display[$n]}" "$@"
}

# cpu_ticks: the user and system clock ticks so far of every program, in the order of names.
cpu_ticks() {
  local files=() n
  for n in "${names[@]}"; do files+=("/proc/${pid[$n]}/stat"); done
  awk '{ sub(/.*\) /, ""); printf "%d ", $12 + $13 }' "${files[@]}"
}

# range NAME: the lowest and highest share of that program over the rounds.
range() {
  awk -v n="$1" '$1 == n { print $3 }' "$results" | sort -g |
    awk '{ v[NR] = $1 } END { printf "%.2f-%.2f", v[1], v[NR] }'
}

# keep_shares ROUND TICKS_BEFORE TICKS_AFTER SECONDS_BEFORE SECONDS_AFTER:
# each program's share of one core in that round, from its clock ticks at the
# first time to those at the second, added to $results.
keep_shares() {
  awk -v r="$1" -v names="${names[*]}" -v c0="$2" -v c1="$3" -v a="$4" -v b="$5" \
    -v hz="$(getconf CLK_TCK)" 'BEGIN {
      n = split(names, name, " "); split(c0, from, " "); split(c1, to, " ")
      for (i = 1; i <= n; i++) printf "%s %d %.4f\n", name[i], r, 100 * (to[i] - from[i]) / hz / (b - a)
    }' >>"$results"
}

# measure ROUND SECONDS: the clock (t0, t1) and every program's clock ticks
# (c0, c1, from the script's cpu_ticks) at the start and end of SECONDS of
# the round, which fails where a program ended meanwhile.
# shellcheck disable=SC2034 # t0, c0, t1 and c1 are the callers'
measure() {
  t0=$(date +%s.%N)
  c0=$(cpu_ticks)
  sleep "$2"
  check_running "during round $1"
  t1=$(date +%s.%N)
  c1=$(cpu_ticks)
}

# rounds_span: the report's line of when the rounds ran, and the load before and now.
rounds_span() {
  echo "rounds from $first to $(date -u '+%H:%M UTC'); load average $load0 before," \
    "$(cut -d' ' -f1-3 /proc/loadavg) after"
}

# begin_rounds: an empty $results for the rounds' shares, and when the rounds
# began (first) with the load then (load0), for the report's heading.
# shellcheck disable=SC2034 # first and load0 are the callers'
begin_rounds() {
  results="$e2e_dir/cpu.txt"
  : >"$results"
  first=$(date -u '+%H:%M')
  load0=$(cut -d' ' -f1-3 /proc/loadavg)
}
