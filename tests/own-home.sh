#!/usr/bin/env bash
# Runs one command in a home of its own, made fresh and removed afterwards
# (wrapper.sh): for the tests that need no X server; tests/xvfb-run.sh does
# the same for those that do.
set -u
. "$(dirname "$0")/wrapper.sh"
own_home=""
trap 'rm -rf ${own_home:+"$own_home"}' EXIT
enter_own_home
run_command "$@"
