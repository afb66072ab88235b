# What the CPU benchmarks share: programs started in scratch folders of their
# own, on the X server of the script or on one of their own, silent where they
# must be, and the median of each program's share over the rounds. Sourced
# after tests/e2e/lib.sh; the script declares the associative arrays pid, dir,
# label and display (a program's own display, where it has one), the list
# names, and results, the file of "NAME ROUND SHARE" lines.
# shellcheck shell=bash disable=SC2154 # e2e_dir, names, label and results are the sourcing script's

# No sound device for a silent program: a PulseAudio server that does not
# exist and an ALSA without devices.
: >"$e2e_dir/no-alsa.conf"
chmod 644 "$e2e_dir/no-alsa.conf"
silent=(env PULSE_SERVER="unix:$e2e_dir/no-such-server" ALSA_CONFIG_PATH="$e2e_dir/no-alsa.conf")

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

# begin_rounds: an empty $results for the rounds' shares, and when the rounds
# began (first) with the load then (load0), for the report's heading.
# shellcheck disable=SC2034 # first and load0 are the callers'
begin_rounds() {
  results="$e2e_dir/cpu.txt"
  : >"$results"
  first=$(date -u '+%H:%M')
  load0=$(cut -d' ' -f1-3 /proc/loadavg)
}
