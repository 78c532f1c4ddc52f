#!/usr/bin/env bash
# What an author of a plug-in meets first in the validator, shown and checked: --help, --list, a
# missing file, a 64-bit file, a DLL whose dependency is missing, wrong arguments, a correct
# plug-in that is not Vagrel and a run without a display. Each must end with its exit status and
# say what is wrong in plain words, in lines a script reads: each ends in "\n", with no "\r" and
# no terminal codes, whether the output is a pipe, a file or a terminal. Runs inside the test
# command's Wine session (DISPLAY and WINEPREFIX set), after the build.
# Exit status 0 when every message is as expected, 1 when one is not.
set -uo pipefail
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/lib.sh"
build="$root/build/windows"
failed=0
printed="$(mktemp)"
trap 'rm -f "$printed"' EXIT

# lines_of NAME: what $printed holds must be lines a script reads.
lines_of() {
  local wrong=""
  grep -q $'\r' "$printed" && wrong="a carriage return"
  grep -q $'\e' "$printed" && wrong="${wrong:+$wrong and }terminal control codes"
  if [ -s "$printed" ] && [ "$(tail -c 1 "$printed" | od -An -tx1 | tr -d ' ')" != 0a ]; then
    wrong="${wrong:+$wrong and }a last line without its line feed"
  fi
  [ -z "$wrong" ] && return 0
  echo "   FAILED: $1 printed $wrong"
  failed=$((failed + 1))
}

# expect NAME STATUS PATTERN COMMAND...: runs it with its output into a pipe, prints the output,
# checks both.
expect() {
  local name="$1" want="$2" pattern="$3"
  shift 3
  local status
  "$@" 2>&1 | cat >"$printed"
  status=${PIPESTATUS[0]}
  echo "-- $name (exit $status):"
  sed 's/^/   /' "$printed"
  if [ "$status" -ne "$want" ] || ! grep -qE -- "$pattern" "$printed"; then
    echo "   FAILED: expected exit $want and a line matching: $pattern"
    failed=$((failed + 1))
  fi
  lines_of "$name"
}

# into_file COMMAND...: the command's output goes into a file, and then on.
into_file() {
  local file status
  file="$(mktemp)"
  "$@" >"$file" 2>&1
  status=$?
  cat "$file"
  rm -f "$file"
  return "$status"
}

validate=("$root/scripts/validate.sh")
expect "--help, into a file" 0 "^usage: vagrel-validate PLUGIN.dll" into_file "${validate[@]}" --help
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
# The same lines in a terminal.
expect "--list in a terminal" 0 "^  dialog-fuzz +1000 seeded sets" \
  python3 "$root/scripts/terminal.py" -- "${validate[@]}" --list

if [ "$failed" -eq 0 ]; then
  echo "validator messages: all as expected"
else
  echo "validator messages: $failed not as expected"
  exit "$status_failed"
fi
