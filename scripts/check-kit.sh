#!/usr/bin/env bash
# The plug-in author's kit used as an author on Windows uses it: its zip (scripts/package.sh)
# unpacked into a folder of the Wine prefix's C: drive whose name has a space and non-ASCII
# letters, and there, at Wine's command prompt (wine cmd /c), every command that its guide,
# README.txt, tells an author to type, each held to its exit status and its words; the exit
# statuses the guide lists held to what the programs' --help prints; the validator on a broken
# test plug-in copied in beside the example, and the JUnit file it writes read by an XML parser;
# and the reference host's replay line run as printed, which must make the same path.
# Runs in the test command's Wine session, or in one of its own on the prefix in build/windows.
# Exit status 0 when all is as expected, 1 when something is not, 5 when the kit is missing or
# Wine cannot run.
set -uo pipefail
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/lib.sh"
cd "$root" || exit "$status_own_failure"

# The commands of the guide, each with the exit status it must end with and a line it must print.
# The guide's commands are its lines of four spaces and a program of the kit; each of them must be
# here, and each here must be in the guide.
expected_runs=(
  "vagrel-validate.exe square.dll|0|^verdict: 9 checks, 9 passed, 0 warned, 0 skipped, 0 failed"
  "vagrel-validate.exe --help|0|^usage: vagrel-validate PLUGIN.dll"
  "vagrel-host.exe square.dll --headless --type 101=25|0|^added 4 vertices and 4 edges; bounding box \(0, 0, 0\) to \(25, 25, 0\); "
  "vagrel-host.exe --help|0|^usage: vagrel-host.exe \[PLUGIN.dll\]"
)
# A test plug-in broken in one rule, and the check that finds it.
broken=broken_notify_twice.dll
broken_check=moving-arrays
broken_rule="notifyModelChanged at most once"

zip="$(package_zip vagrel-plugin-kit)" || fail "no version in resources/resource_ids.h"
[ -f "$zip" ] || fail "$zip is missing: make it with bash scripts/package.sh"
[ -f "build/windows/$broken" ] || fail "build/windows/$broken is missing: build the windows preset"
wine_session_use "$root/build/windows" || exit "$status_own_failure"

# Unpacked as a user unpacks it, into a folder of its own.
parent="$WINEPREFIX/drive_c/Plug-in kit"
kit="$parent/Ünïcødé"
rm -rf "$parent"
mkdir -p "$kit" || exit "$status_own_failure"
unzip -q "$zip" -d "$kit" || fail "$zip cannot be unpacked into $kit"
guide="$(tr -d '\r' <"$kit/README.txt")"
printed="$parent/printed.txt"
failed=0

# at_prompt COMMAND: runs COMMAND as typed at the command prompt in the kit's folder (a batch file
# holds it as typed: Wine would quote a command passed on its own command line once more), with
# its output into $printed; returns its exit status.
at_prompt() {
  printf '@%s\r\n' "$1" >"$parent/typed.cmd"
  (cd "$kit" && wine_console_run wine cmd /c 'C:\Plug-in kit\typed.cmd') >"$printed" 2>&1
}

# expect NAME STATUS PATTERN COMMAND: runs it at the prompt, prints what it printed, checks both.
expect() {
  local name="$1" want="$2" pattern="$3" command="$4" status
  at_prompt "$command"
  status=$?
  echo "-- $name: $command (exit $status):"
  sed 's/^/   /' "$printed"
  if [ "$status" -ne "$want" ] || ! grep -qE -- "$pattern" "$printed"; then
    echo "   FAILED: expected exit $want and a line matching: $pattern"
    failed=$((failed + 1))
  fi
}

# also NAME PATTERN: what $printed holds has a line matching PATTERN as well.
also() {
  grep -qE -- "$2" "$printed" && return 0
  echo "   FAILED: $1 printed no line matching: $2"
  failed=$((failed + 1))
}

# not_as_expected WHAT: one more thing that is not as expected.
not_as_expected() {
  echo "   FAILED: $*"
  failed=$((failed + 1))
}

# The table of exit statuses, from its heading to the blank line after it.
exit_statuses() { sed -n '/^Exit status:$/,/^$/p' | sed '/^$/d'; }
statuses="$(exit_statuses <<<"$guide")"
[ -n "$statuses" ] || not_as_expected "the guide lists no exit statuses (Exit status:)"

typed="$(sed -n 's/^    \(vagrel-[a-z]*\.exe\( .*\)\?\)$/\1/p' <<<"$guide")"
while read -r command; do
  printf '%s\n' "${expected_runs[@]%%|*}" | grep -qxF -- "$command" ||
    not_as_expected "the guide tells authors to type \"$command\", which this check does not run: add it to expected_runs"
done <<<"$typed"
for row in "${expected_runs[@]}"; do
  IFS='|' read -r command status pattern <<<"$row"
  if ! grep -qxF -- "$command" <<<"$typed"; then
    not_as_expected "the guide no longer says to type \"$command\": take it out of expected_runs"
    continue
  fi
  expect "the guide's command" "$status" "$pattern" "$command"
  case "$command" in
    *--help)
      [ "$(tr -d '\r' <"$printed" | exit_statuses)" = "$statuses" ] ||
        not_as_expected "the exit statuses of its --help differ from those the guide lists"
      ;;
    vagrel-validate.exe\ square.dll)
      also "the same" '^windows the plug-in showed: "Square at Cursor"$'
      ;;
    vagrel-host.exe\ square.dll\ *)
      host_line="$(grep -m1 '^added ' "$printed")"
      if [ "$(grep -c '^v ' "$kit/out/path.obj")" != 4 ] || [ "$(grep -c '^l ' "$kit/out/path.obj")" != 4 ]; then
        not_as_expected "out/path.obj does not hold the square's 4 vertices and 4 edges"
      fi
      [ -s "$kit/out/model.txt" ] || not_as_expected "out/model.txt is missing or empty"
      [ "$(head -c 8 "$kit/out/host.png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] ||
        not_as_expected "out/host.png is not a PNG file"
      ;;
  esac
done

# The replay line, run as printed, makes the same path again.
replay="${host_line:-}"
replay="${replay##*; replay: }"
if [ -z "${host_line:-}" ] || [ "$replay" = "$host_line" ]; then
  not_as_expected "the host printed no replay line"
else
  mv "$kit/out/path.obj" "$parent/first-path.obj"
  expect "the host's replay line" 0 "^added 4 vertices and 4 edges; " "$replay"
  cmp -s "$parent/first-path.obj" "$kit/out/path.obj" ||
    not_as_expected "the replay made another out/path.obj"
fi

# A plug-in broken in one rule fails, naming it, and the JUnit file says so as a CI system reads it.
cp "build/windows/$broken" "$kit/" || exit "$status_own_failure"
expect "a plug-in broken in one rule" 1 "^$broken_check +FAIL +broke the rule \"$broken_rule" \
  "vagrel-validate.exe $broken --check $broken_check --seed 1 --junit report.xml"
also "the same" "^verdict: 1 checks, 0 passed, 0 warned, 0 skipped, 1 failed"
if ! python3 - "$kit/report.xml" "$broken_check" "$broken_rule" <<'EOF'; then
import sys
import xml.etree.ElementTree as ElementTree

suites = ElementTree.parse(sys.argv[1]).getroot()
case = suites.find("testsuite/testcase")
properties = {p.get("name"): p.get("value") for p in case.iter("property")}
assert suites.get("tests") == "1" and suites.get("failures") == "1", suites.attrib
assert case.get("name") == sys.argv[2] and float(case.get("time")) > 0, case.attrib
assert case.find("failure").get("type") == "fail", case.find("failure").attrib
assert properties["rule"].startswith(sys.argv[3]), properties
assert "--check " + sys.argv[2] + " --seed 1" in properties["repeat"], properties
EOF
  not_as_expected "report.xml is not the JUnit file a CI system needs"
fi

if [ "$failed" -eq 0 ]; then
  rm -rf "$parent"
  echo "kit: every command of its guide and the broken plug-in as expected, in C:\\Plug-in kit\\Ünïcødé"
else
  echo "kit: $failed not as expected; the kit is left in $kit"
  exit "$status_failed"
fi
