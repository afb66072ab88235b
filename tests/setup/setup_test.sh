#!/usr/bin/env bash
# scripts/setup's package step against stand-ins for the package tools: it
# names what it installs and installs only what is missing, asks at a
# terminal before it uses sudo, finds the clang runtime of the clang there
# is, and off Debian says what the build needs and goes on only when that is
# there.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/scripts/packages.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/out" ] && sed 's/^/  setup: /' "$work/out" >&2
  exit 1
}

# The query reports the packages listed in $work/installed, the package
# lists offer those in $work/known, and the installer and sudo write what
# they are given to $work/log; clang is version 17.
mkdir -p "$work/bin"
printf '#!/bin/sh\nlist=$1\nshift\nfor p; do grep -qxF "$p" "$list" && echo "$p"; done\nexit 0\n' >"$work/bin/fake-list"
printf '#!/bin/sh\necho "install $*" >>"$FAKE_LOG"\n' >"$work/bin/fake-install"
printf '#!/bin/sh\necho sudo >>"$FAKE_LOG"\nexec "$@"\n' >"$work/bin/fake-sudo"
printf '#!/bin/sh\necho "Debian clang version 17.0.6 (1)"\n' >"$work/bin/clang"
chmod +x "$work"/bin/*
installed() { printf '%s\n' "$@" >"$work/installed"; }
known() { printf '%s\n' "$@" >"$work/known"; }

# setup ANSWER ARGS...: runs scripts/setup ARGS with the stand-ins, its
# standard input a terminal that answers ANSWER, or no terminal for "-";
# sets status, and leaves its output in $work/out.
setup() {
  local answer=$1
  shift
  : >"$work/log"
  local cmd="scripts/setup $* --packages-only"
  export FAKE_LOG="$work/log" PATH="$work/bin:$PATH" SUBWAVE_PKG_INSTALL=fake-install \
    SUBWAVE_PKG_QUERY="fake-list $work/installed" SUBWAVE_PKG_KNOWN="fake-list $work/known"
  if [ "$answer" = - ]; then
    (cd "$root" && $cmd) </dev/null >"$work/out" 2>&1
  else
    printf '%s\n' "$answer" | (cd "$root" && script -qec "$cmd" /dev/null) >"$work/out" 2>&1
  fi
  status=$?
  unset FAKE_LOG SUBWAVE_PKG_QUERY SUBWAVE_PKG_KNOWN SUBWAVE_PKG_INSTALL
  PATH=${PATH#"$work/bin:"}
}
# expect NAME STATUS LOG: the run ended with STATUS and its stand-ins were
# given LOG; what it installed it named before.
expect() {
  [ "$status" = "$2" ] || fail "$1: exit status $status, wanted $2"
  [ "$(cat "$work/log")" = "$3" ] || fail "$1: the stand-ins were given '$(cat "$work/log")', wanted '$3'"
  local named
  named=$(grep "^install " "$work/log" | sed 's/^install //')
  [ -z "$named" ] || grep -qF "installing: $named" "$work/out" || fail "$1: it did not name what it installed"
  echo "ok: $1"
}

all="$build_packages $play_packages $test_packages"
list() { echo $*; }

export SUBWAVE_SUDO=""
installed
known libclang-rt-17-dev libclang-rt-dev
setup - test
expect "everything missing, no terminal: all of it installed unasked, with clang 17's runtime" 0 \
  "install $(list $all) libclang-rt-17-dev"
grep -qF "[y/N]" "$work/out" && fail "it asked without a terminal"

installed $all libclang-rt-17-dev
setup - test
expect "everything present: nothing installed" 0 ""
grep -q "installing" "$work/out" && fail "it said it installed something"

installed $all
known libclang-rt-dev
setup - test
expect "no runtime package for clang 17: the release's default one" 0 "install libclang-rt-dev"
known
setup - test
expect "no runtime package at all: nothing installed, the build leaves the fuzzers out" 0 ""

installed
setup - play
expect "playing needs neither the test tools nor the runtime" 0 "install $(list $build_packages $play_packages)"

export SUBWAVE_SUDO=fake-sudo
installed $(list $all | sed 's/ freepats//') libclang-rt-17-dev
setup n test
expect "at a terminal it asks before sudo, and no is no" 1 ""
grep -qF "[y/N]" "$work/out" || fail "it did not ask"
setup y test
expect "at a terminal, yes installs through sudo" 0 "sudo
install freepats"
unset SUBWAVE_SUDO

# Off Debian: no dpkg-query or apt-get on the PATH, only what the script and
# the build's checks use.
mkdir -p "$work/off" "$work/no-pc"
for tool in bash sh dirname sed head grep awk id cat cmake c++ pkg-config; do
  ln -s "$(command -v "$tool")" "$work/off/$tool"
done
# off [NAME=VALUE...]: runs scripts/setup so, with those in its environment.
off() { (cd "$root" && "$(command -v env)" PATH="$work/off" "$@" scripts/setup test --packages-only) </dev/null >"$work/out" 2>&1; }
off
status=$?
[ "$status" = 0 ] || fail "off Debian with all there: exit status $status"
for said in "no dpkg-query or apt-get" "cmake -B build && cmake --build build" "ctest --test-dir build" "$(list $all)"; do
  grep -qF -- "$said" "$work/out" || fail "off Debian it does not say '$said'"
done
echo "ok: off Debian it says what the build needs and the commands, and goes on when that is there"
off PKG_CONFIG_LIBDIR="$work/no-pc"
status=$?
[ "$status" = 1 ] && grep -qF "cannot build without: Allegro-4.4" "$work/out" ||
  fail "off Debian without Allegro: exit status $status"
echo "ok: off Debian without Allegro it stops, naming it"

# Where clang cannot build the fuzzers, configuring says so in one line and
# leaves them out.
cmake -S "$root" -B "$work/build" -DSUBWAVE_TESTS=ON -DSUBWAVE_FUZZ_CXX=/bin/false >/dev/null 2>"$work/out" ||
  fail "configuring failed"
[ "$(grep -c "Fuzzers skipped" "$work/out")" = 1 ] || fail "no one line on the fuzzers being skipped"
ctest --test-dir "$work/build" -N | grep -q "asset_fuzz" && fail "the fuzzers are still tests"
echo "ok: without clang's fuzzer runtime, one line says the fuzzers are skipped, and they are"
