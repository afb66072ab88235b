#!/usr/bin/env bash
# The game from its Debian package (made by package_build in PACKAGE_DIR),
# unpacked into a temporary root and started from another directory: it
# makes its patch index from the installed freepats and plays its tune.
. "$(dirname "$0")/lib.sh"
hold_display || fail "no X display"

root="$e2e_dir/root"
dpkg-deb -x "$PACKAGE_DIR/subwave_${VERSION}_$(dpkg --print-architecture).deb" "$root"
# The packaged launcher names /usr/share/games/subwave and
# /usr/lib/games/subwave/subwave, where an installed package has them; this
# one is only unpacked, so a copy of the launcher with both under the root
# starts the unpacked game. ALLEGRO names the unpacked lib directory, so that
# the library reads the package's allegro.cfg and no other.
sed "s|\"/usr/|\"$root/usr/|" "$root/usr/games/subwave" >"$e2e_dir/launcher"
[ "$(diff "$root/usr/games/subwave" "$e2e_dir/launcher" | grep -c '^>')" = 2 ] ||
  fail "the launcher does not start the game by those two paths: $(cat "$root/usr/games/subwave")"
export ALLEGRO="$root/usr/lib/games/subwave" XDG_CACHE_HOME="$e2e_dir/cache"
# The cache exists, as a desktop session's does: the game makes only its own
# folder in it.
mkdir -p "$XDG_CACHE_HOME"
play_heard package "$root/usr/share/games/subwave" sh "$e2e_dir/launcher"
grep -q "^129 begin_multipatch$" "$XDG_CACHE_HOME/subwave/patches.cfg" || fail "no patch index made in the cache"
echo "ok: the unpacked package's game starts from another directory, makes its patch index and plays its tune (RMS $tune_rms)"
