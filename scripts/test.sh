#!/usr/bin/env bash
# The test command: installs what is missing, checks the style, builds every preset and runs
# every test, natively with g++ (plain and under the sanitizers), the fuzz targets, and the
# 32-bit Windows builds of g++ and clang under Wine on virtual displays.
#
# The stages are the table below, read top to bottom; adding a stage is adding a row. A stage
# runs when the stage it needs passed (or needs nothing: -), and each runs even when an earlier
# one failed. Its lane says where:
#   here          in this shell, in the order of the table, its output as it comes;
#   NAME          beside the others: a lane's stages run in order, from where its first row
#                 stands, and its output is printed whole when the lane has ended;
#   wine:FOLDER   the same, in a Wine session of its own (a virtual display and the prefix in
#                 FOLDER) with Wine reporting its default Windows version.
# The lanes are for the stages that wait rather than compute (the fuzz targets; the Windows
# tests, whose time is mostly dialogs waiting for their keys, each written to hold under load),
# and start once everything is built.
#
# Exit status: 0 when every stage passed, 1 when one failed, 5 when the tools could not be
# installed, 130 when interrupted.
# The functions are called through the table and the traps, which shellcheck cannot see.
# shellcheck disable=SC2317
set -uo pipefail
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/lib.sh"
cd "$root" || exit "$status_own_failure"

#  stage            needs          lane                                 command
stages='
format              -              here                                 check_format
shellcheck          -              here                                 check_scripts
native              -              here                                 build_and_test native
native-sanitize     -              here                                 build_and_test native-sanitize
fuzz-build          -              here                                 build fuzz
clang-build         -              here                                 build_clang_library
windows-build       -              here                                 build windows
validator-speed     windows-build  here                                 time_contract_checks
reproducible        windows-build  here                                 scripts/check-reproducible-build.sh
package             windows-build  here                                 scripts/check-package.sh
fuzz                fuzz-build     fuzz                                 ctest --preset fuzz
validator           windows-build  wine:build/windows/validator-session ctest --preset windows -R ^validate_vagrel$
kit                 package        wine:build/windows/validator-session scripts/check-kit.sh
clang-xp            clang-build    wine:build/windows-clang             under_windows_xp ctest --preset windows-clang -L shipped_code
host-run            windows-build  host-run                             scripts/check-host-run.sh
windows             windows-build  wine:build/windows/tests-session     ctest --preset windows -LE contract_run -E ^(validate_vagrel|validate_contract_dialog)$
validator-messages  windows-build  wine:build/windows/tests-session     scripts/check-validator-messages.sh
windows-xp          windows-build  wine:build/windows/tests-session     under_windows_xp ctest --preset windows -L shipped_code -LE contract_run
'
# What the stages mean: the style (every C++ file as clang-format writes it, and shellcheck on the
# scripts); the native unit tests, plain and under AddressSanitizer and UndefinedBehaviorSanitizer;
# the fuzz targets built, and run for a while; the second compiler's build of vagrel.dll and its
# tests' programs, and the DLL as a loader reads it; the 32-bit build; the validator's contract
# checks on the test plug-in with a dialog, timed while nothing else of the test command runs; the
# 32-bit build built again from nothing and compared byte for byte, and its release zip and the
# plug-in author's kit; the validator's full run on vagrel.dll; the kit used at Wine's command
# prompt as an author uses it on Windows; the tests of the code in vagrel.dll on the clang build
# under Windows XP with the validator's contract checks (label contract_run is for that build); the
# reference host's headless runs, their interruptions and what they leave running; the Windows
# tests; the validator's messages; and the tests of the code in vagrel.dll once more under Windows
# XP.

# The C++ files of the tree: those git tracks, or in a copy without git every one outside build/.
cpp_files() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z -- '*.cpp' '*.h'
  else
    find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print0
  fi
}

check_format() {
  cpp_files | xargs -0 clang-format --dry-run --Werror && return 0
  echo "the files above differ from what clang-format writes (.clang-format): run clang-format -i on them"
  return 1
}

check_scripts() {
  shellcheck -x scripts/*.sh .ci/run cmake/wine-run.sh && return 0
  echo "shellcheck finds the problems above; its wiki page for each code says how to fix it"
  return 1
}

build_and_test() { build "$1" && ctest --preset "$1"; }

# Only the library and what its tests need, which takes about half as long as the whole tree
# (that builds cleanly too: cmake --build --preset windows-clang).
build_clang_library() {
  build windows-clang shipped_code_programs && scripts/show-dll.sh build/windows-clang/vagrel.dll
}

# The default run a plug-in's author makes at every build, the contract checks on the test
# plug-in with a dialog, alone before the lanes start, and its time: the figure to hold to 15 s
# on a machine at rest (the load average says how near rest it was). Its verdict is the Windows
# tests' validate_contract_dialog, which the windows lane leaves to this stage. In a subshell:
# the session's display must not outlive it in the lanes' environment.
time_contract_checks() (
  wine_session_start "$root/build/windows/tests-session" && wine_set_windows_version default ||
    exit 1
  local load start milliseconds status
  load="$(cut -d' ' -f1 /proc/loadavg)"
  start="$(date +%s%N)"
  ctest --preset windows -R '^validate_contract_dialog$' --output-on-failure
  status=$?
  milliseconds=$((($(date +%s%N) - start) / 1000000))
  wine_session_stop
  printf 'validator speed: the contract checks on contract_dialog.dll (a plug-in with a dialog) took %d.%d s, the goal 15 s at rest; load average %s as they began\n' \
    $((milliseconds / 1000)) $((milliseconds % 1000 / 100)) "$load"
  exit "$status"
)

# --- the table, read and run ---------------------------------------------------------------------
logs="$(mktemp -d)" || exit "$status_own_failure"
results="$logs/results" # one line per stage: NAME OUTCOME SECONDS
names=() needs=() lanes=() commands=()
while read -r name need lane command; do
  [ -n "$name" ] || continue
  [ "$need" = - ] || [[ " ${names[*]} " == *" $need "* ]] ||
    fail "the stage table: $name needs $need, which is not a stage above it"
  names+=("$name") needs+=("$need") lanes+=("$lane") commands+=("$command")
done <<<"$stages"

outcome_of() { awk -v name="$1" '$1 == name { print $2 }' "$results" 2>/dev/null; }
can_run() { [ "${needs[$1]}" = - ] || [ "$(outcome_of "${needs[$1]}")" = passed ]; }

# run_stage INDEX: one stage, its outcome recorded.
run_stage() {
  local i="$1" start=$SECONDS outcome=passed command
  if ! can_run "$i"; then
    echo "== ${names[$i]}: not run, ${needs[$i]} did not pass"
    echo "${names[$i]} not-run 0" >>"$results"
    return
  fi
  echo "== ${names[$i]}: ${commands[$i]}"
  read -ra command <<<"${commands[$i]}"
  "${command[@]}" || outcome=FAILED
  echo "${names[$i]} $outcome $((SECONDS - start))" >>"$results"
}

# run_lane LANE: its stages in order, in a Wine session when it asks for one and one of them
# can run.
run_lane() {
  local lane="$1" i runnable=no
  for i in "${!names[@]}"; do
    [ "${lanes[$i]}" != "$lane" ] || ! can_run "$i" || runnable=yes
  done
  if [ "${lane#wine:}" != "$lane" ] && [ "$runnable" = yes ]; then
    if ! wine_session_start "$root/${lane#wine:}" || ! wine_set_windows_version default; then
      echo "== $lane: the Wine session could not start"
      for i in "${!names[@]}"; do
        [ "${lanes[$i]}" != "$lane" ] || echo "${names[$i]} FAILED 0" >>"$results"
      done
      return
    fi
    echo "== $lane: Wine on display $DISPLAY reports $(wine_windows_version)"
  fi
  for i in "${!names[@]}"; do
    [ "${lanes[$i]}" != "$lane" ] || run_stage "$i"
  done
  wine_session_stop
}

# Lanes run in process groups of their own, which an interruption ends whole.
lane_names=() lane_pids=() lane_starts=()
stop_lanes() {
  local pid
  for pid in "${lane_pids[@]}"; do kill -TERM -- "-$pid" 2>/dev/null; done
  wait 2>/dev/null
}
on_interrupt() {
  trap - INT TERM HUP
  stop_lanes
  say "interrupted; the stages above were run, the others not"
  exit "$status_interrupted"
}
trap on_interrupt INT TERM HUP
trap 'rm -rf "$logs"' EXIT

scripts/install-deps.sh || exit "$status_own_failure"

started=$SECONDS
for i in "${!names[@]}"; do
  lane="${lanes[$i]}"
  if [ "$lane" = here ]; then
    run_stage "$i"
  elif [[ " ${lane_names[*]} " != *" $lane "* ]]; then
    set -m
    run_lane "$lane" >"$logs/lane-${#lane_names[@]}" 2>&1 &
    set +m
    lane_pids+=("$!") lane_names+=("$lane") lane_starts+=("$SECONDS")
    echo "== $lane: started beside the others; its output follows when it has ended"
  fi
done

for l in "${!lane_names[@]}"; do
  wait "${lane_pids[$l]}"
  echo "== ${lane_names[$l]}: ended after $((SECONDS - lane_starts[l])) s; what it printed:"
  cat "$logs/lane-$l"
done

echo "== results, $((SECONDS - started)) s in all"
failed=()
for name in "${names[@]}"; do
  outcome="" seconds=""
  read -r outcome seconds < <(awk -v name="$name" '$1 == name { print $2, $3 }' "$results")
  printf '   %-20s %-8s %4s s\n' "$name" "${outcome:-not-run}" "${seconds:-0}"
  [ "${outcome:-}" = passed ] || failed+=("$name")
done
if [ "${#failed[@]}" -eq 0 ]; then
  echo "== all stages passed"
  exit "$status_passed"
fi
echo "== some stages FAILED or did not run: ${failed[*]}"
exit "$status_failed"
