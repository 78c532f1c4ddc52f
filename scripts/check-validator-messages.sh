#!/usr/bin/env bash
# What an author of a plug-in meets first in the validator, shown and checked: --help, --list, a
# missing file, a 64-bit file, a DLL whose dependency is missing, wrong arguments, a correct
# plug-in that is not Vagrel and a run without a display. Each must end with its exit status and say what is wrong in plain words.
# Runs inside the test command's Wine session (DISPLAY and WINEPREFIX set), after the build.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/windows"
failed=0

# expect NAME STATUS PATTERN COMMAND...: runs it, prints its output, checks both.
expect() {
  local name="$1" want="$2" pattern="$3"
  shift 3
  local output status
  output="$("$@" 2>&1)"
  status=$?
  echo "-- $name (exit $status):"
  printf '%s\n' "$output" | sed 's/^/   /'
  if [ "$status" -ne "$want" ] || ! printf '%s\n' "$output" | grep -qE -- "$pattern"; then
    echo "   FAILED: expected exit $want and a line matching: $pattern"
    failed=$((failed + 1))
  fi
}

validate=("$root/scripts/validate.sh")
expect "--help" 0 "^usage: vagrel-validate PLUGIN.dll" "${validate[@]}" --help
expect "--list" 0 "^  dialog-fuzz +1000 seeded sets" "${validate[@]}" --list
expect "a missing file" 3 'the plug-in file "[^"]*no_such_plugin.dll" does not exist' \
  "${validate[@]}" "$build/no_such_plugin.dll"
expect "a 64-bit file" 3 "is a 64-bit DLL; the host and its plug-ins are 32-bit x86" \
  "${validate[@]}" "$build/x64_plugin.dll"
expect "a DLL whose dependency is missing" 3 "needs missing_library.dll, which is missing" \
  "${validate[@]}" "$build/needs_missing_library.dll"
expect "a seed that is no number" 2 '--seed takes a whole number from 0 to 4294967295, not "abc"' \
  "${validate[@]}" "$build/vagrel.dll" --seed abc
expect "a check that does not exist" 2 '--check takes the names of checks, separated by commas, of these: binary, .*, not "nosuch"' \
  "${validate[@]}" "$build/vagrel.dll" --check nosuch
expect "a correct plug-in that is not Vagrel" 0 \
  "verdict: 9 checks, 8 passed, 1 skipped, 0 failed" \
  "${validate[@]}" "$build/contract_no_dialog.dll" --seed 1
expect "a run without a display" 5 "no display: " \
  env -u DISPLAY wine "$build/vagrel-validate.exe" "$build/vagrel.dll"

if [ "$failed" -eq 0 ]; then
  echo "validator messages: all as expected"
else
  echo "validator messages: $failed not as expected"
fi
[ "$failed" -eq 0 ]
