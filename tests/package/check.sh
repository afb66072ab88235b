#!/usr/bin/env bash
# The Debian package that package_build made (in PACKAGE_DIR): its name, its
# control fields and dependencies, its files as the package holds them, and
# lintian's verdict.
. "$(dirname "$0")/../e2e/lib.sh"
. "$(dirname "$0")/../e2e/layout.sh"

deb="$PACKAGE_DIR/subwave_${VERSION}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $(basename "$deb"), only: $(ls "$PACKAGE_DIR")"
field() { dpkg-deb -f "$deb" "$1"; }
for want in "Package subwave" "Version $VERSION" "Section games" "Priority optional" "Recommends freepats"; do
  [ "$(field "${want% *}")" = "${want#* }" ] || fail "${want% *}: $(field "${want% *}")"
done
[ -n "$(field Maintainer)" ] && [ -n "$(field Description)" ] || fail "no maintainer or description"
echo "ok: $(basename "$deb"): package subwave $VERSION in section games, recommending freepats"

root="$e2e_dir/root"
dpkg-deb -x "$deb" "$root"
game="$root/usr/lib/games/subwave/subwave"
# Its dependencies name the package of every library that the binary links:
# the library's path as the dynamic loader resolves it for this binary (ldd,
# not ldconfig, which is not on a user's PATH), and the package that dpkg
# records for that exact path, with or without the /usr that merged-/usr
# systems put before /lib.
# owner PATH: the package that holds exactly PATH, if one does.
owner() {
  dpkg-query -S "$1" 2>/dev/null | awk -v p="$1" '{
    i = index($0, ": "); if (substr($0, i + 2) != p) next
    n = split(substr($0, 1, i - 1), pkgs, ", "); sub(/:.*/, "", pkgs[1]); print pkgs[1]; exit }'
}
depends=$(field Depends)
resolved=$(ldd "$game" | awk '$2 == "=>" && $3 ~ /^\// { print $1, $3 }')
needed=$(readelf -d "$game" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
[ -n "$needed" ] || fail "the game links no libraries: $(readelf -d "$game")"
for lib in $needed; do
  path=$(awk -v l="$lib" '$1 == l { print $2; exit }' <<<"$resolved")
  [ -n "$path" ] || fail "ldd does not find $lib: $(ldd "$game" 2>&1)"
  real=$(readlink -f "$path")
  pkg=""
  for p in "$path" "$real" "/usr$path" "/usr$real" "${path#/usr}" "${real#/usr}"; do
    pkg=$(owner "$p")
    [ -z "$pkg" ] || break
  done
  [ -n "$pkg" ] || fail "no package holds $lib ($path)"
  tr ',|' '\n' <<<"$depends" | awk '{ print $1 }' | grep -qxF "$pkg" ||
    fail "Depends lacks $pkg, which holds $lib ($path): $depends"
  echo "ok: $lib is $pkg's"
done
echo "ok: Depends: $depends"

# Owned by root, directories and programs 0755, every other file 0644.
dpkg-deb -c "$deb" | awk '
  $2 != "root/root" { print "owner " $2 " of " $NF; bad = 1 }
  $1 ~ /^d/ && $1 != "drwxr-xr-x" { print "mode " $1 " of " $NF; bad = 1 }
  $1 ~ /^-/ && $1 != "-rw-r--r--" && $NF != "./usr/games/subwave" && $NF != "./usr/lib/games/subwave/subwave" {
    print "mode " $1 " of " $NF; bad = 1 }
  END { exit bad }' >"$e2e_dir/modes.txt" || fail "$(cat "$e2e_dir/modes.txt")"
readelf -S "$game" | grep -qE '\.(symtab|debug_)' && fail "the game is not stripped"
echo "ok: owned by root, the usual modes, the game stripped"

check_layout "$root/usr" /usr stripped

if has_tool lintian; then
  lintian --fail-on error --display-level ">=info" "$deb" >"$e2e_dir/lintian.txt" 2>&1 ||
    fail "lintian: $(cat "$e2e_dir/lintian.txt")"
  sed 's/^/lintian: /' "$e2e_dir/lintian.txt"
  # Built as Debian hardens its own: no hardening tag of any level.
  grep -q "hardening-" "$e2e_dir/lintian.txt" && fail "lintian: $(grep "hardening-" "$e2e_dir/lintian.txt")"
  echo "ok: lintian reports no error and no hardening tag"
fi
