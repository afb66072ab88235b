#!/usr/bin/env bash
# The game installed from the build (BUILD) as Debian's games are: the layout
# and what its files name, a staged install for a package, and the installed
# game run from elsewhere, with its tune, until Esc.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/layout.sh"
hold_display || fail "no X display"

prefix="$e2e_dir/prefix"
cmake --install "$BUILD" --prefix "$prefix" >"$e2e_dir/install.log" 2>&1 ||
  fail "install failed: $(cat "$e2e_dir/install.log")"
check_layout "$prefix" "$prefix"

# Staged for a package: the files name the prefix they will be found under.
DESTDIR="$e2e_dir/stage" cmake --install "$BUILD" --prefix /opt/subwave >"$e2e_dir/stage.log" 2>&1 ||
  fail "staged install failed: $(cat "$e2e_dir/stage.log")"
check_layout "$e2e_dir/stage/opt/subwave" /opt/subwave
echo "ok: a staged install names its final prefix"

# The launcher hands the game its arguments, each as it was given.
[ "$("$prefix/games/subwave" --version | head -1)" = "subwave $VERSION" ] ||
  fail "the installed subwave --version: $("$prefix/games/subwave" --version 2>&1)"
said=$("$prefix/games/subwave" "two words" 2>&1)
status=$?
[ "$status" = 2 ] && [ "$(head -1 <<<"$said")" = "subwave: extra operand 'two words'" ] ||
  fail "the installed subwave 'two words': status $status: $said"
echo "ok: the launcher passes the arguments on, quoted"

# The installed game, started from an unrelated directory: it finds its
# content (the ship shows), makes the index of the freepats patches in the
# player's cache, plays its tune with it, and quits on Esc with 0.
export XDG_CACHE_HOME="$e2e_dir/cache"
# The cache exists, as a desktop session's does: the game makes only its own
# folder in it.
mkdir -p "$XDG_CACHE_HOME"
play_heard installed "$prefix/share/games/subwave" "$prefix/games/subwave"
echo "ok: the installed game starts from another directory, plays its tune (RMS $tune_rms) and quits with 0"
patches=$(awk '$1 ~ /^[0-9]+$/ && $2 ~ /^\// { print $2 }' "$XDG_CACHE_HOME/subwave/patches.cfg")
[ "$(wc -l <<<"$patches")" -ge 100 ] || fail "the patch index lists $(wc -l <<<"$patches") patches"
while read -r p; do
  [ -r "$p" ] || fail "the patch index names $p, which is not there"
done <<<"$patches"
echo "ok: it made its patch index of $(wc -l <<<"$patches") freepats patches in the cache"
