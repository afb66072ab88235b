#!/usr/bin/env bash
# Makes the Debian package from the build, as the README says: cpack with the
# build's configuration, into OUT, which is emptied first.
# Usage: build.sh CPACK BUILD_DIR OUT
set -euo pipefail
rm -rf "$3"
mkdir -p "$3"
cd "$2"
"$1" -G DEB -B "$3"
