#!/usr/bin/env bash
# Makes the two packages a Windows user downloads:
# - the release, dist/vagrel-<version>-win32.zip: vagrel.dll, LICENSE, INSTALL.txt and SHA256SUMS;
# - the plug-in author's kit, dist/vagrel-plugin-kit-<version>-win32.zip: vagrel-validate.exe,
#   vagrel-host.exe, the example plug-in square.dll, README.txt (the guide, docs/KIT-README.txt
#   with the README's recipes for the example put in at its @README sh@ and @README bat@ lines),
#   LICENSE, plugin/host_contract.h, the example's source in examples/square/ and SHA256SUMS.
# Text files get Windows line ends. Builds the windows preset's library and programs first if they
# are not up to date, and square.dll from the kit's own sources by the README's recipe. The same
# sources give the same zips: fixed order, file times (and square.dll's link time) from the last
# commit (or SOURCE_DATE_EPOCH), fixed modes, and no extra fields with owners or local times.
# Prints "package: ZIP" and the sums for each. Exit status 0, or 5 when they cannot be made.
set -euo pipefail
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/lib.sh"
cd "$root"

if ! release="$(package_zip vagrel)" || ! kit="$(package_zip vagrel-plugin-kit)"; then
  fail "no VAGREL_VERSION_TEXT in resources/resource_ids.h"
fi
epoch="${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || true)}"
[ -n "$epoch" ] || fail "no time for the files: set SOURCE_DATE_EPOCH outside a git checkout"

build windows vagrel vagrel-validate vagrel-host || fail "building the Windows programs failed"

# windows_text SOURCE COPY: the text file with Windows line ends.
windows_text() {
  mkdir -p "$(dirname "$2")"
  sed 's/$/\r/' "$1" >"$2"
}

# fresh_stage ZIP: an empty folder for the files of that zip, printed.
fresh_stage() {
  local stage
  stage="build/package/$(basename "$1" .zip)"
  rm -rf "$stage"
  mkdir -p "$stage"
  echo "$stage"
}

# pack STAGE ZIP FILE...: the files of STAGE, in this order, and SHA256SUMS of them last, into ZIP.
pack() {
  local stage="$1" zip="$2"
  shift 2
  local files=("$@")
  (cd "$stage" && sha256sum "${files[@]}" >SHA256SUMS)
  files+=(SHA256SUMS)
  # zip keeps each file's mode and its time in the local time zone.
  (cd "$stage" && chmod 0644 "${files[@]}" && TZ=UTC touch -d "@$epoch" "${files[@]}")
  mkdir -p dist
  rm -f "$zip"
  (cd "$stage" && TZ=UTC zip -q -X -D "$root/$zip" "${files[@]}")
  echo "package: $zip"
  (cd "$stage" && cat SHA256SUMS)
}

# --- the release ---------------------------------------------------------------------------------
stage="$(fresh_stage "$release")"
cp build/windows/vagrel.dll "$stage/"
windows_text LICENSE "$stage/LICENSE"
windows_text docs/INSTALL.txt "$stage/INSTALL.txt"
pack "$stage" "$release" vagrel.dll LICENSE INSTALL.txt

# --- the plug-in author's kit --------------------------------------------------------------------
stage="$(fresh_stage "$kit")"
sources=(plugin/host_contract.h examples/square/square.c examples/square/square.rc
  examples/square/square_ids.h)
for source in LICENSE "${sources[@]}"; do windows_text "$source" "$stage/$source"; done
cp build/windows/vagrel-validate.exe build/windows/vagrel-host.exe "$stage/"

# The guide, with the README's two recipes in it as written there.
recipes="build/package/recipes"
mkdir -p "$recipes"
for language in sh bat; do
  cmake -D README=README.md -D LANGUAGE="$language" -D PRINT="$recipes/$language" \
    -P cmake/readme_recipe.cmake || fail "the README's $language recipe cannot be read"
done
awk -v recipes="$recipes" '
  /^@README (sh|bat)@$/ {
    file = recipes "/" substr($2, 1, length($2) - 1)
    while ((getline line <file) > 0) print (line == "" ? "" : "    " line)
    close(file)
    put[$2] = 1
    next
  }
  { print }
  END { if (!put["sh@"] || !put["bat@"]) exit 1 }
' docs/KIT-README.txt >"$recipes/README.txt" ||
  fail "docs/KIT-README.txt lacks a line @README sh@ or @README bat@, where the recipes go"
windows_text "$recipes/README.txt" "$stage/README.txt"

# The example's DLL, built from the kit's own sources (as they are in the zip) by the README's
# recipe, the one the guide gives, linked at the commit's time: the linker writes
# SOURCE_DATE_EPOCH into the DLL's header where it would write the time of the link.
example="build/package/example"
rm -rf "$example"
mkdir -p "$example"
for source in "${sources[@]}"; do
  mkdir -p "$example/$(dirname "$source")"
  cp "$stage/$source" "$example/$source"
done
if ! SOURCE_DATE_EPOCH="$epoch" cmake -D README=README.md -D FOLDER="$example" \
  -D EXPECTED="$example/examples/square/square.dll" -P cmake/readme_recipe.cmake \
  >"$example.log" 2>&1; then
  cat "$example.log" >&2
  fail "the README's recipe did not build square.dll from the kit's sources"
fi
cp "$example/examples/square/square.dll" "$stage/"

pack "$stage" "$kit" README.txt LICENSE vagrel-validate.exe vagrel-host.exe square.dll \
  "${sources[@]}"
