#!/usr/bin/env bash
# Makes the packages twice, the second time later, in another time zone and with another umask,
# and checks that each zip is the same file both times (square.dll of the kit is built again each
# time); that each holds exactly its files, in order, with no extra fields; that the sums are
# right; that its programs and vagrel.dll are the ones built; that its text files have Windows
# line ends; and that the kit's two programs import only Windows' own DLLs and carry no time of
# their link and no path of the build, so that a build elsewhere gives the same bytes. Exit status
# 0 when every check passes, 1 at the first that fails.
set -uo pipefail
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/lib.sh"
cd "$root" || exit "$status_own_failure"

# Runs scripts/package.sh and prints the paths of the zips it made.
make_packages() {
  bash scripts/package.sh | sed -n 's/^package: //p'
}

if ! release="$(package_zip vagrel)" || ! kit="$(package_zip vagrel-plugin-kit)"; then
  fail "no version in resources/resource_ids.h"
fi
zips=("$release" "$kit")
made="$(make_packages)" || fail_check "scripts/package.sh failed"
[ "$made" = "$release"$'\n'"$kit" ] || fail_check "scripts/package.sh made $made, not $release and $kit"
for zip in "${zips[@]}"; do cp "$zip" "build/package/first-$(basename "$zip")"; done
sleep 2
made="$(umask 077 && TZ=XST-13:45 make_packages)" || fail_check "scripts/package.sh failed the second time"
[ "$made" = "$release"$'\n'"$kit" ] || fail_check "the second run made $made, not $release and $kit"
for zip in "${zips[@]}"; do
  sha256sum "build/package/first-$(basename "$zip")" "$zip"
  cmp -s "build/package/first-$(basename "$zip")" "$zip" ||
    fail_check "two packages of the same sources, two different $zip"
done

# check_zip ZIP TEXT-FILES FILE...: ZIP holds exactly the files, then SHA256SUMS of them, with no
# extra fields and right sums, and the text files among them have Windows line ends. Unpacks it
# into build/package/unpacked.
unpacked="build/package/unpacked"
check_zip() {
  local zip="$1" texts="$2" listing summed text
  shift 2
  listing="$(unzip -Z1 "$zip" | tr '\n' ' ')"
  [ "$listing" = "$* SHA256SUMS " ] ||
    fail_check "$zip holds: $listing; expected $* SHA256SUMS"
  # Extra fields would carry the builder's user and group ids, which another builder does not share.
  if unzip -Zv "$zip" | grep 'length of extra field:' | grep -qv ' 0 bytes'; then
    fail_check "an entry of $zip has extra fields"
  fi
  rm -rf "$unpacked"
  mkdir -p "$unpacked"
  unzip -q "$zip" -d "$unpacked" || fail_check "$zip cannot be unpacked"
  summed="$(awk '{ print $2 }' "$unpacked/SHA256SUMS" | tr '\n' ' ')"
  [ "$summed" = "$* " ] || fail_check "the SHA256SUMS of $zip lists: $summed"
  (cd "$unpacked" && sha256sum --quiet -c SHA256SUMS) ||
    fail_check "the SHA256SUMS of $zip does not match its files"
  for text in $texts; do
    if grep -qv $'\r$' "$unpacked/$text"; then
      fail_check "$text in $zip has a line without a Windows line end"
    fi
  done
}

check_zip "$release" "LICENSE INSTALL.txt" vagrel.dll LICENSE INSTALL.txt
cmp -s "$unpacked/vagrel.dll" build/windows/vagrel.dll ||
  fail_check "the release's vagrel.dll is not the one built"
echo "package: $release: two packages, one zip; four files, sums correct"

sources="plugin/host_contract.h examples/square/square.c examples/square/square.rc examples/square/square_ids.h"
# shellcheck disable=SC2086 # the list's words are the files
check_zip "$kit" "README.txt LICENSE $sources" README.txt LICENSE vagrel-validate.exe \
  vagrel-host.exe square.dll $sources
# Windows' own DLLs, all that the kit's guide says the programs need ("What you need"): one more
# must be Windows' own and named there too, or be linked in statically if it comes with mingw-w64.
system_dlls=" ADVAPI32.DLL GDI32.DLL KERNEL32.DLL MSVCRT.DLL USER32.DLL VERSION.DLL "
for program in vagrel-validate.exe vagrel-host.exe; do
  cmp -s "$unpacked/$program" "build/windows/$program" ||
    fail_check "the kit's $program is not the one built"
  imports="$(scripts/show-dll.sh "$unpacked/$program" | sed -n 's/^  imports \([^:]*\):.*/\1/p')"
  [ -n "$imports" ] || fail_check "no imports read of the kit's $program"
  for dll in $imports; do
    [[ "$system_dlls" == *" ${dll^^} "* ]] ||
      fail_check "the kit's $program imports $dll, which is not among Windows' own DLLs the guide names:$system_dlls"
  done
  # The header's time stamp: a link at another time would give other bytes.
  header="$(od -An -tu4 -j60 -N4 "$unpacked/$program" | tr -d ' ')"
  stamp="$(od -An -tu4 -j$((header + 8)) -N4 "$unpacked/$program" | tr -d ' ')"
  [ "$stamp" = 0 ] ||
    fail_check "the kit's $program carries the time of its link ($stamp): link it with -Wl,--no-insert-timestamp"
  if grep -qaF "$root" "$unpacked/$program"; then
    fail_check "the kit's $program holds the build's path $root: another folder would give other bytes"
  fi
  echo "package: $program imports $(echo "$imports" | tr '\n' ' ')and carries no link time and no build path"
done
echo "package: $kit: two packages, one zip; ten files, sums correct"
