#!/usr/bin/env bash
# Every shell script in scripts/, tests/ and bench/ is clean under shellcheck,
# with the files it sources followed (.shellcheckrc holds the settings). The
# scripts are found by name (*.sh) or by their #! line, so new ones are
# checked too.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root" || exit 1
command -v shellcheck >/dev/null || {
  echo "FAIL: no shellcheck (Debian's shellcheck; scripts/setup test installs it)" >&2
  exit 1
}
scripts=()
while IFS= read -r -d '' f; do
  case $f in
    *.sh) scripts+=("$f") ;;
    *) head -n 1 "$f" | grep -qE '^#!.*[/ ](ba|da)?sh([[:space:]]|$)' && scripts+=("$f") ;;
  esac
done < <(find scripts tests bench -type f ! -name '*.*' -print0 -o -type f -name '*.sh' -print0)
[ ${#scripts[@]} -gt 0 ] || {
  echo "FAIL: no shell scripts found" >&2
  exit 1
}
shellcheck -x "${scripts[@]}" || {
  echo "FAIL: shellcheck's findings above (shellcheck -x FILE shows them again)" >&2
  exit 1
}
echo "ok: ${#scripts[@]} shell scripts clean under shellcheck -x"
