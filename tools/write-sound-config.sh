#!/bin/sh
# Writes the game's sound configuration: DESTDIR/allegro.cfg for the game's binary
# there, and PATCHDIR/default.cfg, Debian's freepats patch list as Allegro's DIGMID synth reads it.
# Usage: write-sound-config.sh DESTDIR PATCHDIR [FREEPATS_CFG]
# The build runs it for the build directory; an install step can run it for
# the directory of the installed binary.
set -eu
if [ $# -lt 2 ]; then
  echo "usage: $0 DESTDIR PATCHDIR [FREEPATS_CFG]" >&2
  exit 2
fi
dest=$1
patchdir=$2
source=${3:-/etc/timidity/freepats.cfg}

# Moves $1 over $2 only when they differ, so that a rebuild touches nothing.
replace_if_changed() {
  if [ -f "$2" ] && cmp -s "$1" "$2"; then rm -f "$1"; else mv -f "$1" "$2"; fi
}

mkdir -p "$dest"
cfg=$dest/allegro.cfg.new.$$
if [ -r "$source" ]; then
  mkdir -p "$patchdir"
  patchdir=$(cd "$patchdir" && pwd)
  dir=$(awk '$1 == "dir" { print $2; exit }' "$source")
  [ -n "$dir" ] || dir=$(cd "$(dirname "$source")" && pwd)
  index=$patchdir/default.cfg.new.$$
  # TiMidity counts programs from 0 and lists the drums under "drumset 0";
  # DIGMID counts programs from 1 and wants the drums of General MIDI's
  # channel 10 between "129 begin_multipatch" and "end_multipatch".
  awk -v dir="$dir" '
    function path(f) { return f ~ /^\// ? f : dir "/" f }
    $1 == "drumset" { section = ($2 == 0) ? "drums" : "other"; next }
    $1 == "bank" { section = ($2 == 0) ? "tones" : "other"; next }
    $1 ~ /^[0-9]+$/ && NF >= 2 {
      if (section == "drums") drums[$1 + 0] = path($2)
      else if (section == "tones") tones[$1 + 1] = path($2)
    }
    END {
      print "# The freepats General MIDI patches, numbered for Allegro DIGMID."
      for (p = 1; p <= 128; p++) if (p in tones) print p, tones[p]
      print "129 begin_multipatch"
      for (n = 0; n < 128; n++) if (n in drums) print n, drums[n]
      print "end_multipatch"
    }' "$source" >"$index"
  replace_if_changed "$index" "$patchdir/default.cfg"
  printf '[sound]\n# Music from the DIGMID software synth playing the freepats patches.\nmidi_card = DIGI\npatches = %s/default.cfg\n' \
    "$patchdir" >"$cfg"
else
  # Allegro finds no MIDI driver then and the game plays without music.
  printf '[sound]\n# No freepats patch set was found: sound effects only, no music.\n' >"$cfg"
fi
replace_if_changed "$cfg" "$dest/allegro.cfg"
