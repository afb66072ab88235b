#!/usr/bin/env bash
# The command line: each case of a table run against the real binary, its
# standard output, standard error and status, and no window opened for any;
# the options --help prints are the ones the manual page lists; --fullscreen
# starts in full screen, --window and the default in the window.
# With "refused", on a screen smaller than the game's, --fullscreen must fall
# back to the window there, as F5 does, in place of the full-screen cases.
. "$(dirname "$0")/lib.sh"
hold_display || fail "no X display"

usage_line="Usage: subwave [OPTION]..."
try="Try 'subwave --help'."
# ARGUMENTS|STATUS|FIRST LINE OF STDOUT|STDERR, lines joined by "\n"; the
# arguments split at spaces, "~" standing for a space inside one.
cases="--help|0|$usage_line|
-h|0|$usage_line|
--he|0|$usage_line|
--version|0|subwave $VERSION|
-V|0|subwave $VERSION|
-hV|0|$usage_line|
extra --help|0|$usage_line|
--bogus|2||subwave: unrecognized option '--bogus'\n$try
-x|2||subwave: invalid option -- 'x'\n$try
-Vx|0|subwave $VERSION|
-xV|2||subwave: invalid option -- 'x'\n$try
--help=yes|2||subwave: option '--help' doesn't allow an argument\n$try
--full=1|2||subwave: option '--fullscreen' doesn't allow an argument\n$try
play|2||subwave: extra operand 'play'\n$try
--fullscreen two~words|2||subwave: extra operand 'two words'\n$try
--window --|2||
-- --help|2||subwave: extra operand '--help'\n$try
--bogus --help|2||subwave: unrecognized option '--bogus'\n$try
--fast|2||subwave: option '--fast' needs --replay FILE\n$try
--record a --replay b|2||subwave: options '--record' and '--replay' cannot be given together\n$try
--record|2||subwave: option '--record' requires an argument\n$try
--replay=missing.swr --fast|1||subwave: missing.swr: cannot be read: No such file or directory
--replay missing.swr|1||subwave: missing.swr: cannot be read: No such file or directory"

# A spy on the root window sees every window made on the display.
xev -root -event substructure >"$e2e_dir/windows.txt" 2>/dev/null &
helper_pids="$helper_pids $!"
sleep 0.3
cd "$e2e_dir" || fail "cannot enter $e2e_dir"
failed=0
while IFS='|' read -r args want_status want_out want_err; do
  read -ra argv <<<"$args"
  argv=("${argv[@]//\~/ }")
  # "--window --" starts the game; without a display it cannot, which shows
  # that the arguments were taken: the library's refusal, not the command line's.
  if [ "$args" = "--window --" ]; then
    out=$(env -u DISPLAY "$SUBWAVE" "${argv[@]}" 2>"$e2e_dir/err.txt")
    status=$?
    [ "$status" = 1 ] && grep -q "^subwave: cannot start: the game library could not start" "$e2e_dir/err.txt" ||
      { echo "FAIL: $args: status $status: $(cat "$e2e_dir/err.txt")" >&2; failed=1; }
    continue
  fi
  out=$("$SUBWAVE" "${argv[@]}" 2>"$e2e_dir/err.txt")
  status=$?
  err=$(cat "$e2e_dir/err.txt")
  if [ "$status" != "$want_status" ] || [ "$(head -1 <<<"$out")" != "$want_out" ] ||
    [ "$err" != "$(printf '%b' "$want_err")" ]; then
    echo "FAIL: subwave $args: status $status (wanted $want_status), stdout '$(head -1 <<<"$out")', stderr '$err'" >&2
    failed=1
  fi
done <<<"$cases"
sleep 0.3
grep -q CreateNotify "$e2e_dir/windows.txt" && { echo "FAIL: a window was made: $(grep -A2 CreateNotify "$e2e_dir/windows.txt")" >&2; failed=1; }
stop_helpers
[ "$failed" = 0 ] || fail "the command line"
echo "ok: $(grep -c . <<<"$cases") command lines answered as GNU's tools do, no window opened"

# --help lists every option and every key; the version names the licence.
help=$("$SUBWAVE" --help)
for k in "Arrows" "Space" "Enter" "P, or Pause" "F5" "Esc, F4"; do
  grep -qF -- "$k" <<<"$help" || fail "--help does not name the key $k"
done
"$SUBWAVE" --version | grep -q "zlib" || fail "--version names no licence"
# Output that cannot be written is said, as GNU's tools say it.
for args in --help --version; do
  err=$("$SUBWAVE" "$args" 2>&1 >/dev/full)
  status=$?
  if [ "$status" != 1 ] || [ "$err" != "subwave: write error: No space left on device" ]; then
    fail "$args >/dev/full: status $status, '$err'"
  fi
done
# The options of --help are those of the manual page's SYNOPSIS and OPTIONS.
help_options=$(sed -n '/^Options:/,/^$/p' <<<"$help" | grep -oE '(^|[ ,])--?[a-zA-Z][a-zA-Z-]*' | tr -d ' ,' | sort -u)
page=$(sed 's/\\-/-/g' "$SOURCE/packaging/subwave.6.in")
man_options=$(sed -n '/^\.SH OPTIONS/,/^\.SH /p' <<<"$page" | grep -E '^\.(B|BR|TP)' |
  grep -oE '(^|[ "])--?[a-zA-Z][a-zA-Z-]*' | tr -d ' "' | sort -u)
synopsis_options=$(sed -n '/^\.SH SYNOPSIS/,/^\.SH /p' <<<"$page" | grep -oE '(^|[ "[])--?[a-zA-Z][a-zA-Z-]*' | tr -d ' "[' | sort -u)
[ -n "$help_options" ] && [ "$help_options" = "$man_options" ] && [ "$help_options" = "$synopsis_options" ] ||
  fail "options: --help has $(xargs <<<"$help_options"), the manual page's OPTIONS $(xargs <<<"$man_options"), its SYNOPSIS $(xargs <<<"$synopsis_options")"
echo "ok: --help, the manual page's SYNOPSIS and its OPTIONS list the same options: $(xargs <<<"$help_options")"

# window_state: the game window's size and map state, as "WxH State".
window_state() {
  local w
  w=$(wait_window subwave 5) || return 1
  xwininfo -id "$w" | awk '/Width:/ {w=$2} /Height:/ {h=$2} /Map State:/ {m=$3} END {print w "x" h, m}'
}

# starts_in NAME STATE ARGUMENTS...: starts the game with those arguments in
# a fresh data directory (game_dir) and sees its window's map state.
starts_in() {
  local name=$1 want=$2 state
  shift 2
  game_dir=$(fresh_data)
  (cd "$game_dir" && exec "$SUBWAVE" "$@" 2>"$game_dir/stderr.txt" </dev/null) &
  game_pid=$!
  wait_window subwave 10 >/dev/null || fail "$name: no window: $(cat "$game_dir/stderr.txt")"
  sleep 1
  state=$(window_state)
  [ "${state#* }" = "$want" ] || fail "$name: the window is $state, wanted $want"
}

if [ "${1:-}" = refused ]; then
  starts_in "--fullscreen on $(xwininfo -root | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')" \
    IsViewable --fullscreen
  [ "$(window_state)" = "480x360 IsViewable" ] || fail "--fullscreen refused: the window is $(window_state)"
  press Escape
  wait_exit 2
  [ "$status" = 0 ] || fail "--fullscreen refused: Esc gave $status"
  echo "ok: --fullscreen where the screen is too small for it starts in the 480x360 window"
  exit 0
fi

# --fullscreen: the window is not shown, the picture fills the 1024 x 768
# screen by whole pixels, twice over and centred (960 x 720 at 32, 24), and F5
# brings back the 480 x 360 window.
starts_in --fullscreen IsUnMapped --fullscreen
d=$game_dir
import -window root "$e2e_dir/root.png"
convert "$e2e_dir/root.png" -crop 960x720+32+24 +repage -sample 50% -depth 8 "$e2e_dir/full.ppm"
ship=$(ship_at "$e2e_dir/full.ppm" "$d") || fail "--fullscreen: no ship in the scaled picture"
[ "$(convert "$e2e_dir/full.ppm" -format '%[fx:mean]' info:)" != 0 ] || fail "--fullscreen: a black screen"
press F5
sleep 1
[ "$(window_state)" = "480x360 IsViewable" ] || fail "--fullscreen, then F5, the window is $(window_state)"
ship_at "$(snap window)" "$d" >/dev/null || fail "--fullscreen, then F5, no ship in the window"
press Escape
wait_exit 2
[ "$status" = 0 ] || fail "--fullscreen: Esc gave $status"
echo "ok: --fullscreen starts in full screen (the ship at $ship, scaled by 2), F5 brings the window, Esc quits with 0"

for args in "" "--window" "--fullscreen --window"; do
  # shellcheck disable=SC2086
  starts_in "'$args'" IsViewable $args
  d=$game_dir
  [ "$(window_state)" = "480x360 IsViewable" ] || fail "'$args': the window is $(window_state)"
  ship_at "$(snap start)" "$d" >/dev/null || fail "'$args': no ship in the window"
  press Escape
  wait_exit 2
  [ "$status" = 0 ] || fail "'$args': Esc gave $status"
done
echo "ok: no option, --window, and --fullscreen --window start in the window"
