#!/usr/bin/env bash
# Runs a command with a gamepad of the test's own: JSFS (the jsfs tool) serves
# /dev/input/js0 in a private mount namespace, over a /dev of its own that
# holds only what a game needs. Exits 77, which CTest counts as skipped, where
# FUSE or a mount namespace cannot be had (no /dev/fuse, not root).
set -u
if [ "${WITH_PAD_INSIDE:-}" != 1 ]; then
  [ -c /dev/fuse ] || { echo "with-pad.sh: no /dev/fuse here; skipped" >&2; exit 77; }
  command -v unshare >/dev/null || { echo "with-pad.sh: no unshare here; skipped" >&2; exit 77; }
  unshare --mount --propagation private true 2>/dev/null ||
    { echo "with-pad.sh: no mount namespace to be had (run as root); skipped" >&2; exit 77; }
  WITH_PAD_INSIDE=1 exec unshare --mount --propagation private "$0" "$@"
fi
keep=$(mktemp -d)
mount --bind /dev "$keep"
mount -t tmpfs -o mode=755 subwave-dev /dev
for node in null zero tty ptmx fuse urandom; do
  touch "/dev/$node"
  mount --bind "$keep/$node" "/dev/$node"
done
for dir in pts shm; do
  mkdir "/dev/$dir"
  mount --bind "$keep/$dir" "/dev/$dir"
done
ln -s /proc/self/fd /dev/fd
ln -s /proc/self/fd/0 /dev/stdin
ln -s /proc/self/fd/1 /dev/stdout
ln -s /proc/self/fd/2 /dev/stderr
mkdir /dev/input
"$JSFS" /dev/input &
fs=$!
end=$((SECONDS + 10))
until [ -e /dev/input/feed ]; do
  if ! kill -0 "$fs" 2>/dev/null || [ $SECONDS -ge $end ]; then
    echo "with-pad.sh: jsfs did not mount" >&2
    exit 1
  fi
  sleep 0.05
done
"$@"
status=$?
kill "$fs" 2>/dev/null
wait "$fs" 2>/dev/null
umount -l /dev/input 2>/dev/null
exit $status
