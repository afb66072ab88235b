#!/usr/bin/env bash
# The game installed from the build (BUILD): the layout, the menu entry, a staged
# install, and the installed game run from elsewhere, with its tune, until Esc.
. "$(dirname "$0")/lib.sh"
hold_display || fail "no X display"

prefix="$e2e_dir/prefix"
cmake --install "$BUILD" --prefix "$prefix" >"$e2e_dir/install.log" 2>&1 ||
  fail "install failed: $(cat "$e2e_dir/install.log")"

for f in bin/subwave lib/subwave/subwave; do
  [ -x "$prefix/$f" ] || fail "$f is not an installed program"
done
for f in subscribers.bmp icecream.bmp space.bmp RPGMXP-Negative01.mid RPGM2k-dark6.wav RPGM2k-explode2.wav; do
  cmp -s "$DATA/$f" "$prefix/share/subwave/$f" || fail "share/subwave/$f is not the built $f"
done
echo "ok: the launcher, the game and its six asset files"

# allegro.cfg beside the game, as built: it names no patch set, which the
# game finds or makes when it starts.
cmp -s "$BUILD/allegro.cfg" "$prefix/lib/subwave/allegro.cfg" || fail "lib/subwave/allegro.cfg is not the built one"
echo "ok: allegro.cfg beside the game"

# The menu entry and the icons.
desktop="$prefix/share/applications/subwave.desktop"
desktop-file-validate "$desktop" || fail "subwave.desktop does not validate"
grep -qx "Exec=$prefix/bin/subwave" "$desktop" || fail "subwave.desktop runs: $(grep Exec "$desktop")"
grep -qx "Icon=subwave" "$desktop" || fail "subwave.desktop shows: $(grep Icon "$desktop")"
for size in 48 96; do
  icon="$prefix/share/icons/hicolor/${size}x$size/apps/subwave.png"
  [ "$(identify -format '%m %wx%h %A' "$icon")" = "PNG ${size}x$size True" ] ||
    fail "$icon: $(identify "$icon")"
done
echo "ok: subwave.desktop validates and runs the launcher; PNG icons of 48 and 96 pixels"

# Nothing installed leans on the build or source tree.
for f in bin/subwave lib/subwave/allegro.cfg share/applications/subwave.desktop; do
  grep -qF -e "$BUILD" -e "$SOURCE" "$prefix/$f" && fail "$f names the build or source tree"
done

# Staged for a package: the files name the prefix they will be found under.
DESTDIR="$e2e_dir/stage" cmake --install "$BUILD" --prefix /opt/subwave >"$e2e_dir/stage.log" 2>&1 ||
  fail "staged install failed: $(cat "$e2e_dir/stage.log")"
staged="$e2e_dir/stage/opt/subwave"
grep -qx 'exec "/opt/subwave/lib/subwave/subwave"' "$staged/bin/subwave" || fail "staged launcher: $(cat "$staged/bin/subwave")"
grep -qx "Exec=/opt/subwave/bin/subwave" "$staged/share/applications/subwave.desktop" || fail "staged menu entry"
echo "ok: a staged install names its final prefix"

# The installed game, started from an unrelated directory: it finds its
# content (the ship shows), makes the index of the freepats patches in the
# player's cache, plays its tune with it, and quits on Esc with 0.
export XDG_CACHE_HOME="$e2e_dir/cache"
play_heard installed "$prefix/share/subwave" "$prefix/bin/subwave"
echo "ok: the installed game starts from another directory, plays its tune (RMS $tune_rms) and quits with 0"
patches=$(awk '$1 ~ /^[0-9]+$/ && $2 ~ /^\// { print $2 }' "$XDG_CACHE_HOME/subwave/patches.cfg")
[ "$(wc -l <<<"$patches")" -ge 100 ] || fail "the patch index lists $(wc -l <<<"$patches") patches"
while read -r p; do
  [ -r "$p" ] || fail "the patch index names $p, which is not there"
done <<<"$patches"
echo "ok: it made its patch index of $(wc -l <<<"$patches") freepats patches in the cache"
