#!/usr/bin/env bash
# scripts/setup's package step against stand-ins for the package tools: it
# names what it installs and installs only what is missing, in one round after
# refreshing the package lists, asks once at a terminal, finds the clang
# runtime of the clang there is or will be, says what failed and where its log
# is, waits for another package manager's lock and names it, and off Debian
# says what the build needs and goes on only when that is there; and
# scripts/play with no display says so before it sets anything up.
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
# lists offer those in $work/known (and, once refreshed, those in
# $work/known-later when there is one), clang depends on clang-17, and the
# refresh, the installer and sudo write what they are given to $work/log;
# clang is version 17. The installer fails as apt does when $work/broken is
# there, and the refresh when $work/offline is.
mkdir -p "$work/bin"
# shellcheck disable=SC2016 # the stand-ins' own variables, expanded when they run
{
  printf '#!/bin/sh\nlist=$1\nshift\nfor p; do grep -qxF "$p" "$list" && echo "$p"; done\nexit 0\n' >"$work/bin/fake-list"
  printf '#!/bin/sh\n[ "$1" = clang ] && echo clang-17\nexit 0\n' >"$work/bin/fake-depends"
  printf '#!/bin/sh\necho "install $*" >>"$FAKE_LOG"\n[ -f "$FAKE_WORK/broken" ] || exit 0\necho "E: Sub-process /usr/bin/dpkg returned an error code (1)"\nexit 100\n' >"$work/bin/fake-install"
  printf '#!/bin/sh\necho update >>"$FAKE_LOG"\n[ -f "$FAKE_WORK/offline" ] && { echo "E: Failed to fetch"; exit 100; }\n[ ! -f "$FAKE_WORK/known-later" ] || mv "$FAKE_WORK/known-later" "$FAKE_WORK/known"\n' >"$work/bin/fake-update"
  # The lock of $work/locked (the lists' or dpkg's), held by another package
  # manager for as many more tries as that file's second word says ("always":
  # for good), in apt 2.6's words: the install has waited for dpkg's lock.
  cat >"$work/bin/fake-locked" <<'STAND_IN'
#!/bin/sh
[ -f "$FAKE_WORK/locked" ] || exec "$@"
read -r which tries <"$FAKE_WORK/locked"
echo "$1" | grep -q "$which" || exec "$@"
case $tries in
  always) ;;
  1) rm "$FAKE_WORK/locked" ;;
  *) echo "$which $((tries - 1))" >"$FAKE_WORK/locked" ;;
esac
echo "$which locked" >>"$FAKE_LOG"
held="It is held by process 4242 (unattended-upgr)"
if [ "$which" = install ]; then
  echo "Waiting for cache lock: Could not get lock /var/lib/dpkg/lock-frontend. $held..."
  echo "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?"
else
  echo "E: Could not get lock /var/lib/apt/lists/lock. $held"
  echo "E: Unable to lock directory /var/lib/apt/lists/"
fi
exit 100
STAND_IN
  printf '#!/bin/sh\necho sudo >>"$FAKE_LOG"\nexec "$@"\n' >"$work/bin/fake-sudo"
  printf '#!/bin/sh\necho "Debian clang version 17.0.6 (1)"\n' >"$work/bin/clang"
}
chmod +x "$work"/bin/*
# words LIST...: the words of the lists, one a line.
words() {
  local w
  read -r -a w <<<"$*"
  printf '%s\n' "${w[@]}"
}
installed() { words "$@" >"$work/installed"; }
known() { rm -f "$work/known-later"; words "$@" >"$work/known"; }
known_later() { words "$@" >"$work/known-later"; }
# The scripts run from a copy, so that their log, build/setup.log, is the
# copy's.
mkdir -p "$work/tree/scripts"
cp "$root/scripts/setup" "$root/scripts/packages.sh" "$work/tree/scripts/"

# setup ANSWER ARGS...: runs scripts/setup ARGS with the stand-ins, its
# standard input a terminal that answers ANSWER, or no terminal for "-";
# sets status, and leaves its output in $work/out.
setup() {
  local answer=$1
  shift
  : >"$work/log"
  rm -f "$work/tree/build/setup.log"
  local cmd="scripts/setup $* --packages-only"
  export FAKE_LOG="$work/log" FAKE_WORK="$work" PATH="$work/bin:$PATH" SUBWAVE_PKG_INSTALL="fake-locked fake-install" \
    SUBWAVE_PKG_QUERY="fake-list $work/installed" SUBWAVE_PKG_KNOWN="fake-list $work/known" \
    SUBWAVE_PKG_DEPENDS=fake-depends SUBWAVE_PKG_UPDATE="fake-locked fake-update"
  if [ "$answer" = - ]; then
    (cd "$work/tree" && $cmd) </dev/null >"$work/out" 2>&1
  else
    printf '%s\n' "$answer" | (cd "$work/tree" && script -qec "$cmd" /dev/null) >"$work/out" 2>&1
  fi
  status=$?
  unset FAKE_LOG FAKE_WORK SUBWAVE_PKG_QUERY SUBWAVE_PKG_KNOWN SUBWAVE_PKG_INSTALL SUBWAVE_PKG_DEPENDS SUBWAVE_PKG_UPDATE
  PATH=${PATH#"$work/bin:"}
}
# expect NAME STATUS LOG: the run ended with STATUS and its stand-ins were
# given LOG; what it installed it named before, with how many, and the
# installer's own output went to the log, not to the terminal.
expect() {
  [ "$status" = "$2" ] || fail "$1: exit status $status, wanted $2"
  [ "$(cat "$work/log")" = "$3" ] || fail "$1: the stand-ins were given '$(cat "$work/log")', wanted '$3'"
  local named
  named=$(grep "^install " "$work/log" | sed 's/^install //')
  local count
  count=$(wc -w <<<"$named")
  [ "$count" = 1 ] && count="1 package" || count="$count packages"
  [ -z "$named" ] || grep -qF "installing $count: $named" "$work/out" ||
    fail "$1: it did not name what it installed, and how many"
  if [ "$status" = 0 ] && grep -qE "^E: " "$work/out"; then fail "$1: apt's output reached the terminal"; fi
  echo "ok: $1"
}
# questions: how many times the run asked.
questions() { grep -c "\[y/N\]" "$work/out"; }

all="$build_packages $play_packages $test_packages"
# list LIST...: the words of the lists, one space apart.
list() { words "$@" | paste -sd ' '; }

export SUBWAVE_SUDO=""
installed
known
known_later libclang-rt-17-dev libclang-rt-dev
setup - test
expect "everything missing, no terminal: the lists refreshed, then all of it installed unasked in one round, with the runtime of the clang it brings" 0 \
  "update
install $(list "$all") libclang-rt-17-dev"
[ "$(questions)" = 0 ] || fail "it asked without a terminal"

installed "$all" libclang-rt-17-dev
setup - test
expect "everything present: nothing installed" 0 ""
grep -q "installing" "$work/out" && fail "it said it installed something"

installed "$all"
known libclang-rt-dev
setup - test
expect "no runtime package for clang 17: the release's default one" 0 "update
install libclang-rt-dev"
known
setup - test
expect "no runtime package at all: nothing installed, not even the lists refreshed; the build leaves the fuzzers out" 0 ""

installed
setup - play
expect "playing needs neither the test tools nor the runtime" 0 "update
install $(list "$build_packages $play_packages")"

export SUBWAVE_SUDO=fake-sudo
installed "$(list "$all" | sed 's/ freepats//')" libclang-rt-17-dev
setup n test
expect "at a terminal it asks before sudo, and no is no: not even the lists refreshed" 1 ""
[ "$(questions)" = 1 ] || fail "it did not ask"
grep -qF "apt-get install freepats" "$work/out" || fail "no says nothing of how to install them"
setup y test
expect "at a terminal, yes installs through sudo" 0 "sudo
update
sudo
install freepats"
installed
known
known_later libclang-rt-17-dev
setup y test
expect "at a terminal with everything missing: one question, then one round with the runtime" 0 "sudo
update
sudo
install $(list "$all") libclang-rt-17-dev"
[ "$(questions)" = 1 ] || fail "it asked $(questions) times"
unset SUBWAVE_SUDO

# Failures: each says what failed, names the log, which holds apt's words,
# and stops with a non-zero status; a failed refresh installs nothing.
export SUBWAVE_SUDO=""
installed "$(list "$all" | sed 's/ sox//')" libclang-rt-17-dev
touch "$work/offline"
setup - test
expect "the lists cannot be refreshed: nothing installed" 1 "update"
rm "$work/offline"
grep -qF "refreshing the package lists failed" "$work/out" && grep -qF "log: build/setup.log" "$work/out" ||
  fail "a failed refresh does not say so, with the log"
grep -qF "E: Failed to fetch" "$work/tree/build/setup.log" || fail "the log lacks apt's words"
touch "$work/broken"
setup - test
rm "$work/broken"
expect "the install fails" 1 "update
install sox"
grep -qF "installing failed" "$work/out" && grep -qF "log: build/setup.log" "$work/out" ||
  fail "a failed install does not say so, with the log"
grep -qF "returned an error code" "$work/tree/build/setup.log" || fail "the log lacks apt's words"

# Another package manager holding apt's locks: setup waits for the lists'
# lock, trying the refresh again, and names the lock when it gives up; apt
# waits for dpkg's lock itself, and setup names that one too.
export SUBWAVE_APT_LOCK_WAIT=3
echo "update 2" >"$work/locked"
setup - test
expect "the lists locked for two tries: it waits, then installs" 0 "update locked
update locked
update
install sox"
grep -qF "waiting up to 3 seconds for another package manager to let go of /var/lib/apt/lists/lock (process 4242, unattended-upgr)" "$work/out" ||
  fail "it did not say what it waits for"
# locked WHICH STATUS LOCK: a lock held for good, before the refresh or the
# install, ends the run with STATUS, naming LOCK and not the network.
locked() {
  echo "$1 always" >"$work/locked"
  local start=$SECONDS
  setup - test
  rm -f "$work/locked"
  [ "$status" = 1 ] || fail "$1 locked for good: exit status $status"
  grep -qF "another package manager held $2 (process 4242, unattended-upgr) for all of 3 seconds" "$work/out" ||
    fail "$1 locked for good: the lock is not named"
  grep -qi "network" "$work/out" && fail "$1 locked for good: it blames the network"
  [ $((SECONDS - start)) -lt 30 ] || fail "$1 locked for good: it waited $((SECONDS - start)) s"
}
locked update /var/lib/apt/lists/lock
[ "$(grep -c "^update locked$" "$work/log")" -ge 3 ] || fail "it gave up on the lists' lock without trying again"
grep -q "^install" "$work/log" && fail "it installed with the lists locked"
echo "ok: the lists locked for good: it gives up after the wait, naming the lock"
locked install /var/lib/dpkg/lock-frontend
echo "ok: dpkg locked for good: it names the lock"
unset SUBWAVE_APT_LOCK_WAIT SUBWAVE_SUDO

# Off Debian: no dpkg-query or apt-get on the PATH, only what the script and
# the build's checks use.
mkdir -p "$work/off" "$work/no-pc"
for tool in bash sh dirname sed head grep awk id cat cmake c++ pkg-config; do
  ln -s "$(command -v "$tool")" "$work/off/$tool"
done
# off [NAME=VALUE...]: runs scripts/setup so, with those in its environment.
off() { (cd "$work/tree" && "$(command -v env)" PATH="$work/off" "$@" scripts/setup test --packages-only) </dev/null >"$work/out" 2>&1; }
off
status=$?
[ "$status" = 0 ] || fail "off Debian with all there: exit status $status"
for said in "no dpkg-query or apt-get" "cmake -B build && cmake --build build" "ctest --test-dir build" "$(list "$all")"; do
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

# scripts/play with no display: it says so at once, and sets up only when
# asked, at a terminal; its set-up here is a stand-in that says it ran.
mkdir -p "$work/play/scripts"
cp "$root/scripts/play" "$work/play/scripts/"
# shellcheck disable=SC2016 # the stand-in's own variables
printf '#!/bin/sh\necho "setup $*" >>"$FAKE_LOG"\n' >"$work/play/scripts/setup"
chmod +x "$work/play/scripts/setup"
# play ANSWER ARGS...: scripts/play ARGS with no display, at a terminal that
# answers ANSWER or at none for "-"; sets status, output in $work/out.
play() {
  local answer=$1
  shift
  : >"$work/log"
  local cmd=("$(command -v env)" -u DISPLAY -u WAYLAND_DISPLAY FAKE_LOG="$work/log" "$work/play/scripts/play" "$@")
  if [ "$answer" = - ]; then
    "${cmd[@]}" </dev/null >"$work/out" 2>&1
  else
    printf '%s\n' "$answer" | script -qec "$(printf '%q ' "${cmd[@]}")" /dev/null >"$work/out" 2>&1
  fi
  status=$?
}
# ANSWER|WHAT|WHAT THE SET-UP RAN AS|WHAT IS SAID AS WELL
while IFS='|' read -r answer what want said; do
  play "$answer" --fullscreen
  [ "$status" = 1 ] || fail "play with no display, $what: exit status $status"
  grep -qF "no display to play on (DISPLAY and WAYLAND_DISPLAY are unset)" "$work/out" ||
    fail "play with no display, $what: it does not say so"
  grep -qF -- "$said" "$work/out" || fail "play with no display, $what: it does not say '$said'"
  [ "$(cat "$work/log")" = "$want" ] || fail "play with no display, $what: the set-up ran as '$(cat "$work/log")'"
done <<'CASES'
-|no terminal||to set up and build it now without playing: scripts/setup play
n|a terminal and no||Set up and build it now, to play later? [y/N]
y|a terminal and yes|setup play|set up and built; scripts/play in a desktop session starts the game
CASES
play - --help
[ "$(cat "$work/log")" = "setup play" ] || fail "play --help with no display did not go on to the game"
echo "ok: play with no display says so at once, sets up only when asked, and --help needs none"
