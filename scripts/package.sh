#!/usr/bin/env bash
# Makes the release a Windows user downloads: dist/vagrel-<version>-win32.zip with vagrel.dll,
# LICENSE, INSTALL.txt (text files with Windows line ends) and SHA256SUMS of the three. Builds
# the windows preset's library first if it is not up to date. The same sources give the same
# zip: fixed order, file times from the last commit (or SOURCE_DATE_EPOCH), fixed modes, and no
# extra fields with owners or local times. Exit status 0, or 5 when it cannot be made.
set -euo pipefail
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/lib.sh"
cd "$root"

# The version the version resource and the dialog carry.
version="$(sed -n 's/^#define VAGREL_VERSION_TEXT "\([^"]*\)"$/\1/p' resources/resource_ids.h)"
[ -n "$version" ] || fail "no VAGREL_VERSION_TEXT in resources/resource_ids.h"
epoch="${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || true)}"
[ -n "$epoch" ] || fail "no time for the files: set SOURCE_DATE_EPOCH outside a git checkout"

build windows vagrel || fail "building vagrel.dll failed"

name="vagrel-$version-win32"
stage="build/package/$name"
zip="dist/$name.zip"
rm -rf "$stage"
mkdir -p "$stage" dist
cp build/windows/vagrel.dll "$stage/"
sed 's/$/\r/' LICENSE >"$stage/LICENSE"
sed 's/$/\r/' docs/INSTALL.txt >"$stage/INSTALL.txt"
files=(vagrel.dll LICENSE INSTALL.txt)
(cd "$stage" && sha256sum "${files[@]}" >SHA256SUMS)
files+=(SHA256SUMS)

# zip keeps each file's mode and its time in the local time zone.
(cd "$stage" && chmod 0644 "${files[@]}" && TZ=UTC touch -d "@$epoch" "${files[@]}")
rm -f "$zip"
(cd "$stage" && TZ=UTC zip -q -X -D "$OLDPWD/$zip" "${files[@]}")
echo "package: $zip"
(cd "$stage" && cat SHA256SUMS)
