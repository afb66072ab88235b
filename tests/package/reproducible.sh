#!/usr/bin/env bash
# The README's package command makes the same .deb, byte for byte, from two
# checkouts of the same commit in different folders, built at different times,
# one build folder inside its checkout and one outside, without
# SOURCE_DATE_EPOCH: its times are the commit's, and no folder's name is in
# it. (Both with umask 022: cpack gives the archive's own members the modes
# that the umask leaves.)
# Usage: reproducible.sh SOURCE_DIR
set -u
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
unset SOURCE_DATE_EPOCH
# The commit's time: the source's last commit, or a fixed one outside git.
epoch=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null || echo 1766059200)

# checkout DIR: the source's files as they are now (committed or not), in DIR,
# committed there at the commit's time.
checkout() {
  mkdir -p "$1"
  (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard | tar -cf - --null -T -) |
    tar -xmf - -C "$1" || return 1
  git -C "$1" init -q &&
    git -C "$1" add -A &&
    GIT_AUTHOR_DATE="@$epoch +0000" GIT_COMMITTER_DATE="@$epoch +0000" \
      git -C "$1" -c user.name=Subwave -c user.email=nobody@subwave.invalid commit -qm release
}
# package SOURCE BUILD UMASK: configures and builds as a packager does, and
# runs the README's package command in BUILD.
package() {
  (
    umask "$3"
    mkdir -p "$(dirname "$2")"
    cmake -S "$1" -B "$2" -DSUBWAVE_WERROR=ON >"$2.log" 2>&1 &&
      cmake --build "$2" -j4 >>"$2.log" 2>&1 &&
      cd "$2" && cpack -G DEB >>"$2.log" 2>&1
  ) || fail "building in $2: $(tail -n 20 "$2.log")"
}
checkout "$work/one/subwave" || fail "copying the sources"
package "$work/one/subwave" "$work/one/subwave/build" 022
sleep 1
checkout "$work/the-second-one" || fail "copying the sources"
package "$work/the-second-one" "$work/elsewhere/b" 022

debs=("$work"/one/subwave/build/subwave_*.deb "$work"/elsewhere/b/subwave_*.deb)
[ ${#debs[@]} = 2 ] && [ -f "${debs[0]}" ] && [ -f "${debs[1]}" ] || fail "not two packages: ${debs[*]}"
if ! cmp -s "${debs[0]}" "${debs[1]}"; then
  for i in 0 1; do
    mkdir -p "$work/x$i"
    dpkg-deb -R "${debs[$i]}" "$work/x$i"
    dpkg-deb -c "${debs[$i]}" >"$work/c$i"
  done
  fail "the two packages differ: $(cmp "${debs[0]}" "${debs[1]}"); $(diff -r "$work/x0" "$work/x1" | head -n 5);" \
    "$(diff "$work/c0" "$work/c1" | head -n 6)"
fi
echo "ok: two builds in different folders at different times make the same $(basename "${debs[0]}"), $(stat -c %s "${debs[0]}") bytes"

# Its times are the commit's, in the archive and in the changelog.
dpkg-deb -c "${debs[0]}" | awk -v d="$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M')" '$4 " " $5 != d { print; bad = 1 } END { exit bad }' >"$work/times" ||
  fail "files not of the commit's time: $(head -n 3 "$work/times")"
dpkg-deb -x "${debs[0]}" "$work/root"
changelog_date=$(LC_ALL=C date -u -d "@$epoch" '+%a, %d %b %Y %H:%M:%S +0000')
zcat "$work/root/usr/share/doc/subwave/changelog.gz" | grep -qF ">  $changelog_date" ||
  fail "the changelog's date is not the commit's ($changelog_date): $(zcat "$work/root/usr/share/doc/subwave/changelog.gz" | tail -n 1)"
grep -q "date=\"$(date -u -d "@$epoch" +%F)\"" "$work/root/usr/share/metainfo/"*.metainfo.xml ||
  fail "the metainfo's release date is not the commit's"
echo "ok: its files, its changelog and its metainfo carry the commit's time, $changelog_date"
grep -rl -e "$work" "$work/root" && fail "the package names the folders it was built in"
echo "ok: no build folder named in the package"
