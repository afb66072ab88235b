# The files of an installed Subwave, laid out as Debian lays out its games,
# checked in an install tree. Sourced after lib.sh by the install and package
# tests, which have BUILD, SOURCE, DATA and VERSION in their environment.
# shellcheck shell=bash

app_id=io.github.subwave.Subwave
content_files="subscribers.bmp icecream.bmp space.bmp RPGMXP-Negative01.mid RPGM2k-dark6.wav RPGM2k-explode2.wav"
icon_sizes="16 32 48 64 128 256"

# Every file an install holds, below its prefix.
installed_files() {
  local f s
  echo games/subwave
  echo lib/games/subwave/subwave
  echo lib/games/subwave/allegro.cfg
  for f in $content_files; do echo "share/games/subwave/$f"; done
  echo "share/applications/$app_id.desktop"
  for s in $icon_sizes; do echo "share/icons/hicolor/${s}x$s/apps/subwave.png"; done
  echo share/man/man6/subwave.6.gz
  echo "share/metainfo/$app_id.metainfo.xml"
  echo share/doc/subwave/copyright
  echo share/doc/subwave/changelog.gz
  # lintian's override of the missing homepage's warning, where lintian
  # checks metainfo.
  ! lintian-explain-tags appstream-metadata-validation-failed >/dev/null 2>&1 ||
    echo share/lintian/overrides/subwave
}

# has_tool NAME: the tool is there; otherwise says that its check is skipped.
has_tool() {
  command -v "$1" >/dev/null && return 0
  echo "skipped: $1 is not installed"
  return 1
}

# check_layout TREE PREFIX: TREE holds an install for PREFIX, the two being
# the same for a plain install and TREE being PREFIX under a staging or
# unpacked root otherwise. Checks the files, what they name and that the
# desktop's, AppStream's and man's tools take them.
# shellcheck disable=SC2154 # e2e_dir is lib.sh's, sourced first
check_layout() {
  local tree=$1 prefix=$2 f s icon cells opaque scale
  diff <(installed_files | sort) <(cd "$tree" && find . ! -type d | sed 's|^\./||' | sort) >"$e2e_dir/files.diff" ||
    fail "the installed files (< wanted, > installed): $(cat "$e2e_dir/files.diff")"
  for f in games/subwave lib/games/subwave/subwave; do
    [ -x "$tree/$f" ] || fail "$f is not a program"
  done
  for f in $content_files; do
    cmp -s "$DATA/$f" "$tree/share/games/subwave/$f" || fail "share/games/subwave/$f is not the built $f"
  done
  cmp -s "$BUILD/allegro.cfg" "$tree/lib/games/subwave/allegro.cfg" || fail "allegro.cfg is not the built one"
  # The launcher runs the game from its data directory, both under PREFIX,
  # and hands it its arguments as they were given.
  grep -qxF "cd \"$prefix/share/games/subwave\" || exit 1" "$tree/games/subwave" &&
    grep -qxF "exec \"$prefix/lib/games/subwave/subwave\" \"\$@\"" "$tree/games/subwave" ||
    fail "the launcher: $(cat "$tree/games/subwave")"
  echo "ok: the launcher in games/, the game and allegro.cfg in lib/games/subwave/, its six files in share/games/subwave/"

  local desktop="$tree/share/applications/$app_id.desktop"
  grep -qx "Exec=$prefix/games/subwave" "$desktop" || fail "the menu entry runs: $(grep Exec "$desktop")"
  grep -qx "Icon=subwave" "$desktop" || fail "the menu entry shows: $(grep Icon "$desktop")"
  grep -qx "Actions=fullscreen;" "$desktop" && grep -qx "\[Desktop Action fullscreen\]" "$desktop" &&
    grep -qx "Name=Play in full screen" "$desktop" && grep -qx "Exec=$prefix/games/subwave --fullscreen" "$desktop" ||
    fail "the menu entry's full-screen action: $(cat "$desktop")"
  if has_tool desktop-file-validate; then
    desktop-file-validate "$desktop" || fail "$app_id.desktop does not validate"
    echo "ok: the menu entry validates and runs the launcher"
  fi
  if has_tool appstreamcli; then
    # Valid with nothing above an info, before AppStream 1.0 and after it, but
    # for the homepage that 1.0 warns of: the project has none. (0.16 knows no
    # such tag to override, so the warning is set aside here.)
    appstreamcli validate --no-net "$tree/share/metainfo/$app_id.metainfo.xml" >"$e2e_dir/appstream.log" 2>&1
    local status=$? others
    others=$(grep -E '^[WE]: ' "$e2e_dir/appstream.log" | grep -v ': url-homepage-missing$')
    if [ -n "$others" ] || { [ "$status" != 0 ] && ! grep -qE '^W: .*: url-homepage-missing$' "$e2e_dir/appstream.log"; }; then
      fail "the metainfo does not validate: $(cat "$e2e_dir/appstream.log")"
    fi
    grep -qF "<release version=\"$VERSION\"" "$tree/share/metainfo/$app_id.metainfo.xml" || fail "the metainfo's release"
    echo "ok: the AppStream metainfo validates, with release $VERSION"
  fi

  # Icons of each size with the ship's outline: as many opaque pixels as the
  # ship has, times the square of its scale, whole above the ship's 47 pixels
  # and a fraction below them; above it only fully opaque or clear pixels.
  opaque=$(convert "$DATA/icecream.bmp" -fill black -opaque '#ff00ff' -fill white +opaque black \
    -format '%[fx:mean*w*h]' info:)
  for s in $icon_sizes; do
    icon="$tree/share/icons/hicolor/${s}x$s/apps/subwave.png"
    # With an alpha channel: ImageMagick 6 calls it True, 7 Blend.
    case "$(identify -format '%m %wx%h %A' "$icon")" in
      "PNG ${s}x$s True" | "PNG ${s}x$s Blend") ;;
      *) fail "$icon: $(identify -format '%m %wx%h %A' "$icon")" ;;
    esac
    # Compressed: far below the 4 bytes a pixel of stored image data.
    [ "$(stat -c %s "$icon")" -lt $((s * s + 1024)) ] || fail "$icon is not compressed: $(stat -c %s "$icon") bytes"
    cells=$(convert "$icon" -alpha extract -format '%[fx:mean*w*h]' info:)
    scale=$(awk -v s="$s" 'BEGIN { k = s / 47; print (k >= 1 ? int(k) : k) }')
    awk -v c="$cells" -v o="$opaque" -v k="$scale" 'BEGIN { e = o * k * k; exit !(c > e * 0.95 && c < e * 1.05) }' ||
      fail "the ${s}px icon covers $cells pixels, the ship $opaque at scale $scale"
    if [ "$s" -ge 47 ]; then
      [ "$(convert "$icon" -alpha extract -unique-colors -format '%w' info:)" = 2 ] ||
        fail "the ${s}px icon is not drawn in whole pixels"
    fi
  done
  echo "ok: icons of $icon_sizes pixels, the ship scaled by whole pixels above 47 and averaged below"

  # The manual page renders without a warning, for this version and these paths.
  local page="$tree/share/man/man6/subwave.6.gz"
  if has_tool man; then
    MANWIDTH=80 man -l "$page" >"$e2e_dir/man.txt" 2>"$e2e_dir/man.err" || fail "man -l failed: $(cat "$e2e_dir/man.err")"
    man --warnings -l "$page" 2>>"$e2e_dir/man.err" >/dev/null
    [ ! -s "$e2e_dir/man.err" ] || fail "man warns: $(cat "$e2e_dir/man.err")"
    for f in "SUBWAVE(6)" "Subwave $VERSION" "$prefix/share/games/subwave" "$prefix/lib/games/subwave/allegro.cfg" \
      "$prefix/games/subwave" "KEYS" "EXIT STATUS" "128+n" "SUBWAVE_STATS" "freepats"; do
      grep -qF -- "$f" "$e2e_dir/man.txt" || fail "the manual page lacks '$f'"
    done
    echo "ok: the manual page renders with man -l, without warnings"
  fi
  grep -qx "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" "$tree/share/doc/subwave/copyright" &&
    grep -qx "License: Zlib" "$tree/share/doc/subwave/copyright" || fail "the copyright file"
  echo "ok: the copyright file names the zlib licence"
  if has_tool dpkg-parsechangelog; then
    [ "$(zcat "$tree/share/doc/subwave/changelog.gz" | dpkg-parsechangelog -l - -S Version)" = "$VERSION" ] ||
      fail "the changelog's latest version is not $VERSION"
    echo "ok: the changelog's latest version is $VERSION"
  fi

  # Nothing installed names the build or the source tree; the binary may,
  # in its debugging information, unless it is stripped.
  for f in $(installed_files); do
    [ "$f" = lib/games/subwave/subwave ] && [ "${3:-}" != stripped ] && continue
    if [ "${f%.gz}" != "$f" ]; then zcat "$tree/$f"; else cat "$tree/$f"; fi |
      grep -qaF -e "$BUILD" -e "$SOURCE" && fail "$f names the build or the source tree"
  done
  return 0
}
