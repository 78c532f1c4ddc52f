#!/usr/bin/env bash
# Builds vagrel.dll a second time, from nothing, in another folder and compares it with the one
# in build/windows: the same sources must give the same file, byte for byte, wherever they are
# built. Prints both SHA-256 hashes. Exit status 0 when the two files are identical, 1 when they
# differ, 5 when the second build cannot be made.
set -uo pipefail
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/lib.sh"
cd "$root" || exit "$status_own_failure"
first="build/windows/vagrel.dll"
again="build/windows-again"

[ -f "$first" ] || fail "$first is missing; build the windows preset first"
rm -rf "$again"
mkdir -p "$again"
if ! build_in "$root/$again" windows vagrel 2>"$again.log"; then
  cat "$again.log" >&2
  fail "building vagrel in $again failed"
fi
sha256sum "$first" "$again/vagrel.dll"
if ! cmp -s "$first" "$again/vagrel.dll"; then
  cmp -l "$first" "$again/vagrel.dll" | head -n 8 >&2
  fail_check "two builds, two different files (differing bytes above: offset, octal values)"
fi
echo "reproducible build: two builds, one hash"
