#!/usr/bin/env bash
# The tests' wrappers, xvfb-run.sh and own-home.sh: the command gets a fresh
# home of its own, the wrapper's standard input and status, and SIGINT as the
# wrapper has it; terminated or interrupted, a wrapper ends its command and
# its X server and leaves no home behind.
set -u
here=$(cd "$(dirname "$0")" && pwd)
# As a tester runs them, not nested in another wrapper, which keeps its home.
unset SUBWAVE_OWN_HOME
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# gone PID: the process has ended within 5 s.
gone() {
  local _
  for _ in $(seq 50); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}
# The command's view, written to $work/seen by the command.
# shellcheck disable=SC2016 # expanded by the command's shell
report='{ echo "$HOME"; echo "$XDG_CACHE_HOME $XDG_CONFIG_HOME $XDG_DATA_HOME"; stat -c %a "$XDG_RUNTIME_DIR"
  ls -A "$HOME"; read -r line; echo "$line"; grep ^SigIgn: /proc/self/status; } >"$1"'

for wrapper in xvfb-run.sh own-home.sh; do
  # A run to its end: the status comes back and the home is removed.
  echo piped | "$here/$wrapper" bash -c "$report; exit 7" - "$work/seen"
  status=$?
  [ "$status" = 7 ] || fail "$wrapper: status $status, wanted the command's 7"
  home=$(sed -n 1p "$work/seen")
  case $home in "$HOME" | "") fail "$wrapper: the command ran in the tester's home" ;; esac
  read -r -a dirs <<<"$(sed -n 2p "$work/seen")"
  for dir in "${dirs[@]}"; do
    case $dir in "${home%/home}"/*) ;; *) fail "$wrapper: $dir is not in the test's own home" ;; esac
  done
  [ "$(sed -n 3p "$work/seen")" = 700 ] || fail "$wrapper: the runtime folder is not the user's alone"
  [ "$(sed -n 4p "$work/seen")" = piped ] || fail "$wrapper: the home was not empty, or standard input did not reach the command"
  sigign=$(sed -n 's/^SigIgn:[[:space:]]*//p' "$work/seen")
  (((0x$sigign & 2) == 0)) || fail "$wrapper: the command started with SIGINT ignored"
  [ ! -e "$home" ] || fail "$wrapper: the home $home is left behind"
  echo "ok: $wrapper: a fresh home, standard input, SIGINT and the status"

  # Terminated, then interrupted, in the middle of a command that waits; as
  # a job of its own, so that it starts with SIGINT not ignored.
  set -m
  for signal in TERM INT; do
    rm -f "$work/pids"
    # shellcheck disable=SC2016 # expanded by the command's shell
    "$here/$wrapper" bash -c 'echo "$$ ${XVFB_PID:-} $HOME" >"$1"; sleep 60' - "$work/pids" </dev/null &
    wrapped=$!
    for _ in $(seq 100); do
      [ -s "$work/pids" ] && break
      sleep 0.1
    done
    read -r command server home <"$work/pids" || fail "$wrapper: the command did not start"
    kill -s "$signal" "$wrapped"
    gone "$wrapped" || fail "$wrapper: still running 5 s after SIG$signal"
    gone "$command" || fail "$wrapper: its command still runs after SIG$signal"
    [ "$wrapper" = own-home.sh ] || gone "$server" || fail "$wrapper: its Xvfb still runs after SIG$signal"
    [ ! -e "$home" ] || fail "$wrapper: the home $home is left behind after SIG$signal"
  done
  set +m
  echo "ok: $wrapper: SIGTERM and SIGINT end the command and the server, and remove the home"
done
