# What the tests' wrappers (own-home.sh, xvfb-run.sh) share: a home of one's
# own, and a command run so that a signal to the wrapper ends it too. Sourced.
# shellcheck shell=bash

# enter_own_home: points HOME, XDG_CACHE_HOME, XDG_CONFIG_HOME, XDG_DATA_HOME
# and XDG_RUNTIME_DIR into one new folder, removed when the wrapper exits, so
# that no test reads or writes the tester's home (the game's patch index in
# the cache, PulseAudio's cookie) and tests side by side share no cache.
enter_own_home() {
  own_home=$(mktemp -d "${TMPDIR:-/tmp}/subwave-home.XXXXXX") || exit 1
  export SUBWAVE_OWN_HOME=$own_home HOME=$own_home/home XDG_CACHE_HOME=$own_home/cache \
    XDG_CONFIG_HOME=$own_home/config XDG_DATA_HOME=$own_home/data XDG_RUNTIME_DIR=$own_home/run
  mkdir -p "$HOME" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR" || exit 1
  # The runtime folder is the user's alone, as the desktop's own is.
  chmod 700 "$XDG_RUNTIME_DIR"
}

# run_command COMMAND...: runs it and returns its status. It runs in the
# background so that SIGINT, SIGTERM or SIGHUP to the wrapper acts at once:
# the command is ended by the same signal, then the wrapper exits. It keeps
# the wrapper's standard input and the signals the wrapper ignores, not the
# /dev/null and the ignored SIGINT a background job would be given.
run_command() {
  (
    trap - INT QUIT
    exec "$@"
  ) <&0 &
  command_pid=$!
  trap 'end_command INT 130' INT
  trap 'end_command TERM 143' TERM
  trap 'end_command HUP 129' HUP
  wait "$command_pid"
}
# end_command SIGNAL STATUS
end_command() {
  trap - "$1"
  kill -s "$1" "$command_pid" 2>/dev/null
  wait "$command_pid" 2>/dev/null
  exit "$2"
}
