#!/usr/bin/env bash
# Makes the release package twice, the second time later, in another time zone and with another
# umask, and checks that the two zips are the same file, that the zip holds exactly vagrel.dll,
# LICENSE, INSTALL.txt and SHA256SUMS with no extra fields, that the sums are right, that its
# vagrel.dll is the one built, and that its text files have Windows line ends. Exit status 0 when
# every check passes, 1 at the first that fails.
set -uo pipefail
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/lib.sh"
cd "$root" || exit "$status_own_failure"

# Runs scripts/package.sh and prints the path of the zip it made.
make_package() {
  bash scripts/package.sh | sed -n 's/^package: //p'
}

first="$(make_package)" || fail_check "scripts/package.sh failed"
[ -f "$first" ] || fail_check "scripts/package.sh made no zip"
kept="build/package/first.zip"
cp "$first" "$kept"
sleep 2
second="$(umask 077 && TZ=XST-13:45 make_package)" || fail_check "scripts/package.sh failed the second time"
[ "$second" = "$first" ] || fail_check "the second run made $second, not $first"
sha256sum "$kept" "$second"
cmp -s "$kept" "$second" || fail_check "two packages of the same sources, two different zips"

listing="$(unzip -Z1 "$second" | tr '\n' ' ')"
[ "$listing" = "vagrel.dll LICENSE INSTALL.txt SHA256SUMS " ] ||
  fail_check "the zip holds: $listing; expected vagrel.dll LICENSE INSTALL.txt SHA256SUMS"

# Extra fields would carry the builder's user and group ids, which another builder does not share.
if unzip -Zv "$second" | grep 'length of extra field:' | grep -qv ' 0 bytes'; then
  fail_check "an entry of the zip has extra fields"
fi

unpacked="build/package/unpacked"
rm -rf "$unpacked"
mkdir -p "$unpacked"
unzip -q "$second" -d "$unpacked" || fail_check "the zip cannot be unpacked"
summed="$(awk '{ print $2 }' "$unpacked/SHA256SUMS" | tr '\n' ' ')"
[ "$summed" = "vagrel.dll LICENSE INSTALL.txt " ] || fail_check "SHA256SUMS lists: $summed"
(cd "$unpacked" && sha256sum --quiet -c SHA256SUMS) || fail_check "SHA256SUMS does not match the files"
cmp -s "$unpacked/vagrel.dll" build/windows/vagrel.dll || fail_check "the zip's vagrel.dll is not the one built"
for text in LICENSE INSTALL.txt; do
  if grep -qv $'\r$' "$unpacked/$text"; then fail_check "$text has a line without a Windows line end"; fi
done
echo "package: $second: two packages, one zip; four files, sums correct"
