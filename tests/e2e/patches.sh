#!/usr/bin/env bash
# The tune of a build whose patch set was removed after building: the game
# makes the index of the freepats patches when it starts, in the player's
# cache, rewritten only when it changes, or in a private temporary directory
# when the cache cannot be written.
. "$(dirname "$0")/lib.sh"
hold_display || fail "no X display"
if [ ! -r "$FREEPATS_CFG" ]; then
  echo "skipped: freepats is not installed ($FREEPATS_CFG), so there is no tune to hear"
  exit 77
fi

# The built game in a directory of its own, with an allegro.cfg that names
# the patch index a build once made there, now gone.
game="$e2e_dir/game"
mkdir -p "$game"
cp "$SUBWAVE" "$game/subwave"
printf '[sound]\nmidi_card = DIGI\npatches = %s/patches/default.cfg\n' "$game" >"$game/allegro.cfg"
cp "$game/allegro.cfg" "$e2e_dir/allegro.cfg.before"
d=$(fresh_data)
run_in_data() { cd "$d" && exec "$game/subwave"; }
export -f run_in_data
export d game XDG_CACHE_HOME="$e2e_dir/cache" TMPDIR="$e2e_dir/tmp"
# The cache exists, as a desktop session's does: the game makes only its own
# folder in it.
mkdir -p "$TMPDIR" "$XDG_CACHE_HOME"

play_heard removed "$d" bash -c run_in_data
index="$XDG_CACHE_HOME/subwave/patches.cfg"
grep -q "^129 begin_multipatch$" "$index" || fail "no patch index in the cache: $(ls -lR "$XDG_CACHE_HOME")"
cmp -s "$game/allegro.cfg" "$e2e_dir/allegro.cfg.before" || fail "the game changed allegro.cfg: $(cat "$game/allegro.cfg")"
echo "ok: with its patch index removed, the game plays the tune (RMS $tune_rms) from the index it made in the cache"

made=$(stat -c '%i %y' "$index")
play_heard again "$d" bash -c run_in_data
[ "$(stat -c '%i %y' "$index")" = "$made" ] || fail "the unchanged index was written again"
echo "ok: started again, it plays the tune (RMS $tune_rms) and leaves the index as it was"

# The cache's place is under a plain file, so it cannot be made.
: >"$e2e_dir/file"
export XDG_CACHE_HOME="$e2e_dir/file/cache"
play_heard uncached "$d" bash -c run_in_data
[ -z "$(ls -A "$TMPDIR")" ] || fail "the game left $(ls -A "$TMPDIR") in the temporary directory"
echo "ok: without a cache it plays the tune (RMS $tune_rms) and removes its temporary index when it quits"
