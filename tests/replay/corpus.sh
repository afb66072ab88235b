#!/usr/bin/env bash
# The recordings corpus replayed by the real binary with --fast and no
# display, against the summaries in corpus/expected.txt; the corpus made
# again from its scripts, byte for byte; then a table of files a replay must
# refuse and of files --record must refuse, each with status 1, naming it.
# Needs SUBWAVE, MAKE_RECORDING, REPLAY_DIR (this folder) and VERSION.
set -u
unset DISPLAY
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
mkdir -p "$HOME"
corpus="${REPLAY_DIR:?}/corpus"
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}

# make_one NAME HOW...: the recording as expected.txt says it is made, in $work.
make_one() {
  local name=$1 how=$2
  shift 2
  (cd "$corpus" && case "$how" in
    make) "$MAKE_RECORDING" make "$1" "$work/$name" >/dev/null ;;
    spoil) "$MAKE_RECORDING" spoil "$1" "$work/$2" "$work/$name" ;;
  esac)
}

update=${SUBWAVE_REPLAY_UPDATE:-}
expected="$work/expected.txt"
grep '^#' "$corpus/expected.txt" >"$expected"
while IFS='|' read -r name how want; do
  case "$name" in '#'* | '') continue ;; esac
  read -ra made <<<"$how"
  make_one "$name" "${made[@]}" || fail "$name: could not be made by '$how'"
  if [ -n "$update" ]; then
    cp "$work/$name" "$corpus/$name"
  elif ! cmp -s "$work/$name" "$corpus/$name"; then
    fail "$name: made again by '$how', it differs from the committed one (after a deliberate change: SUBWAVE_REPLAY_UPDATE=1)"
  fi
  # The committed file, replayed in a folder that holds nothing of the game.
  out=$(cd "$work" && "$SUBWAVE" --replay "$corpus/$name" --fast 2>"$work/err")
  status=$?
  err=$(cat "$work/err")
  [ -n "$update" ] && want=$out
  echo "$name|$how|$want" >>"$expected"
  [ "$status" = 0 ] || fail "$name: status $status: $err"
  [ "$out" = "$want" ] || fail "$name: '$out', expected '$want'"
  case "$how" in
    "spoil cut"*) want_err="subwave: $corpus/$name: the recording was cut short after tick ${want#replayed }" ;;
    *) want_err="" ;;
  esac
  want_err=${want_err%% ticks:*}
  [ -z "$want_err" ] || want_err="$want_err; replayed up to there"
  [ "$err" = "$want_err" ] || fail "$name: standard error '$err', expected '$want_err'"
done <"$corpus/expected.txt"
if [ -n "$update" ]; then
  cp "$expected" "$corpus/expected.txt"
  echo "rewrote $corpus/expected.txt and the recordings"
fi
[ "$failed" = 0 ] && echo "ok: the corpus replays to its summaries and is made again byte for byte"

# Files a replay refuses: NAME|HOW|STANDARD ERROR (its start, after "subwave: NAME: ").
whole="$corpus/whole-game.swr"
game="subwave $VERSION"
for kind in damaged version later rules start desync trailing end; do
  "$MAKE_RECORDING" spoil "$kind" "$whole" "$work/$kind.swr" || fail "spoil $kind"
done
: >"$work/empty.swr"
head -c 20 "$whole" >"$work/header.swr"
seq 1 400 | md5sum | head -c 32 >"$work/random.swr"
mkdir "$work/folder.swr"
mkfifo "$work/fifo.swr"
refusals="damaged.swr|the chunk at byte 409, after tick 90, is damaged (its checksum is wrong)
version.swr|was recorded by subwave 0.9.0; this is $game, which replays only its own recordings
later.swr|is in recording format 2, of a later game; $game reads format 1
rules.swr|was recorded with other rules or content
start.swr|its game starts differently here
desync.swr|the game differs from the recording from tick 100 on; at tick 180: the shot is flying at
trailing.swr|there are bytes after its end record
end.swr|its end record disagrees with its ticks
empty.swr|the file is empty
header.swr|its header is cut short
random.swr|it is not a recording of this game
folder.swr|is a folder, not a recording
fifo.swr|is not a regular file
missing.swr|cannot be read: No such file or directory"
while IFS='|' read -r name want; do
  for fast in --fast ""; do
    # Without --fast the window would open after the check: it must not be
    # reached, and with no display it could not be.
    args=(--replay "$name")
    [ -z "$fast" ] || args+=("$fast")
    out=$(cd "$work" && timeout 10 "$SUBWAVE" "${args[@]}" 2>"$work/err")
    status=$?
    err=$(cat "$work/err")
    if ! { [ "$status" = 1 ] && [ -z "$out" ] && [[ "$err" == "subwave: $name: $want"* ]]; }; then
      fail "--replay $name $fast: status $status, stdout '$out', stderr '$err'"
    fi
  done
done <<<"$refusals"
[ "$failed" = 0 ] && echo "ok: $(grep -c . <<<"$refusals") kinds of file refused by name, with and without --fast"

# Files --record refuses before any window, naming them; a FIFO never blocks.
mkdir -p "$work/closed"
chmod 0500 "$work/closed"
record_refusals="$work/folder.swr|is a folder; give a file's name
$work/fifo.swr|is not a regular file
/dev/null|is not a regular file
$work/none/game.swr|cannot be written: No such file or directory"
# Root writes anywhere: a folder without permission refuses only others.
[ "$(id -u)" = 0 ] || record_refusals="$record_refusals
$work/closed/game.swr|cannot be written: Permission denied"
while IFS='|' read -r name want; do
  out=$(timeout 10 "$SUBWAVE" --record "$name" 2>"$work/err")
  status=$?
  err=$(cat "$work/err")
  if ! { [ "$status" = 1 ] && [ "$err" = "subwave: $name: $want" ]; }; then
    fail "--record $name: status $status, stdout '$out', stderr '$err'"
  fi
done <<<"$record_refusals"
chmod 0700 "$work/closed"
# A file that would have been made is not left behind by a game that could not start.
"$SUBWAVE" --record "$work/never.swr" 2>/dev/null
[ ! -e "$work/never.swr" ] || fail "--record left a file behind when the game could not start"
[ "$failed" = 0 ] && echo "ok: --record refuses $(grep -c . <<<"$record_refusals") kinds of file, and leaves none behind"
exit "$failed"
