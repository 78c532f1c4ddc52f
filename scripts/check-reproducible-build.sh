#!/usr/bin/env bash
# Builds vagrel.dll a second time, from nothing, in another folder and compares it with the one
# in build/windows: the same sources must give the same file, byte for byte, wherever they are
# built. Prints both SHA-256 hashes; exit status 0 when the two files are identical.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
first="build/windows/vagrel.dll"
again="build/windows-again"

fail() {
  echo "reproducible build: FAILED: $*" >&2
  exit 1
}

[ -f "$first" ] || fail "$first is missing; build the windows preset first"
rm -rf "$again"
cmake --preset windows -B "$again" >/dev/null || fail "configuring $again failed"
if ! cmake --build "$again" --target vagrel -j 2 >"$again/build.log" 2>&1; then
  cat "$again/build.log" >&2
  fail "building vagrel in $again failed"
fi
sha256sum "$first" "$again/vagrel.dll"
if ! cmp -s "$first" "$again/vagrel.dll"; then
  cmp -l "$first" "$again/vagrel.dll" | head -n 8 >&2
  fail "two builds, two different files (differing bytes above: offset, octal values)"
fi
echo "reproducible build: two builds, one hash"
