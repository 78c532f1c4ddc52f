#!/usr/bin/env bash
# What an author of a plug-in meets first in the validator, shown and checked: --help, --list, a
# missing file, a 64-bit file, a DLL whose dependency is missing, wrong arguments, a correct
# plug-in that is not Vagrel, a run without a display, and a plug-in in a folder whose name has
# spaces and non-ASCII letters, named as a user types it: it breaks only good practice (a warning,
# exit 0; with --strict a failure), its repeat line runs as printed, and its JUnit file is read by
# an XML parser. Each must end with its exit status and say what is wrong in plain words, in lines
# a script reads: each ends in "\n", with no "\r" and no terminal codes, whether the output is a
# pipe, a file or a terminal. Runs inside the test command's Wine session (DISPLAY and WINEPREFIX
# set), after the build.
# Exit status 0 when every message is as expected, 1 when one is not.
set -uo pipefail
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/lib.sh"
build="$root/build/windows"
failed=0
printed="$(mktemp)"
kit="$build/validator messages"
trap 'rm -rf "$printed" "$kit"' EXIT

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

# also NAME PATTERN: what $printed holds has a line matching PATTERN as well.
also() {
  grep -qE -- "$2" "$printed" && return 0
  echo "   FAILED: $1 printed no line matching: $2"
  failed=$((failed + 1))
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
  "verdict: 9 checks, 8 passed, 0 warned, 1 skipped, 0 failed" \
  "${validate[@]}" "$build/contract_no_dialog.dll" --seed 1
expect "a run without a display" 5 "no display: " \
  env -u DISPLAY wine "$build/vagrel-validate.exe" "$build/vagrel.dll"
# The same lines in a terminal.
expect "--list in a terminal" 0 "^  dialog-fuzz +1000 seeded sets" \
  python3 "$root/scripts/terminal.py" -- "${validate[@]}" --list

# A user in "$kit", with a locale that is not UTF-8, names a plug-in by a relative path with
# spaces and non-ASCII letters.
folder="Plug-ins für Ünïcødé"
mkdir -p "$kit/$folder" || exit "$status_own_failure"
cp "$build/bad_practice_calls_on_after_refusal.dll" "$kit/$folder/Trëppe.dll" &&
  cp "$build/vagrel.dll" "$kit/$folder/vagrel.dll" || exit "$status_own_failure"
in_kit() { (cd "$kit" && LC_ALL=C "$@"); }
expect "good practice broken, in a folder of spaces and non-ASCII letters" 0 \
  '^failing-host +WARN +broke the good practice "once the host did not do what a call asked' \
  in_kit "${validate[@]}" "$folder/Trëppe.dll" --check failing-host --seed 1
also "the same" "^vagrel-validate $folder/Trëppe.dll: the contract checks"
also "the same" "verdict: 1 checks, 0 passed, 1 warned, 0 skipped, 0 failed"
expect "the same with --strict, and a JUnit file" 1 \
  '^failing-host +FAIL +broke the rule "once the host did not do what a call asked' \
  in_kit "${validate[@]}" "$folder/Trëppe.dll" --check failing-host --seed 1 --strict \
  --junit "$folder/report.xml"
repeat="$(sed -n 's/^    repeat: //p' "$printed")"
also "the same" "^    repeat: bash $root/scripts/validate.sh '$folder/Trëppe.dll' --check failing-host --seed 1 --strict\$"
# The JUnit file as a CI system reads it: one case, failed, with its rule, its time and the
# command that repeats it.
if ! python3 - "$kit/$folder/report.xml" "$repeat" <<'EOF'; then
import sys
import xml.etree.ElementTree as ElementTree

suites = ElementTree.parse(sys.argv[1]).getroot()
case = suites.find("testsuite/testcase")
properties = {p.get("name"): p.get("value") for p in case.iter("property")}
assert suites.get("tests") == "1" and suites.get("failures") == "1", suites.attrib
assert case.get("name") == "failing-host" and float(case.get("time")) > 0, case.attrib
assert case.find("failure").get("type") == "fail", case.find("failure").attrib
assert properties["rule"].startswith("once the host did not do what a call asked"), properties
assert properties["repeat"] == sys.argv[2], (properties["repeat"], sys.argv[2])
EOF
  echo "   FAILED: the JUnit file is not as a CI system needs it"
  failed=$((failed + 1))
fi
expect "the repeat line, run as printed" 1 \
  '^failing-host +FAIL +broke the rule "once the host did not do what a call asked' \
  in_kit eval "$repeat"
expect "vagrel.dll's version resource, read from a folder of non-ASCII letters" 0 \
  "^vagrel-library +PASS" \
  in_kit "${validate[@]}" "$folder/vagrel.dll" --vagrel --check vagrel-library --seed 1

if [ "$failed" -eq 0 ]; then
  echo "validator messages: all as expected"
else
  echo "validator messages: $failed not as expected"
  exit "$status_failed"
fi
