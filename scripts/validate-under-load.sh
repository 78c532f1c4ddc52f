#!/usr/bin/env bash
# Runs the validator's full run on vagrel.dll several times in a row with busy processes beside
# it, the way a loaded machine runs it, and prints each run's seed and verdicts. Builds the
# windows preset first if needed.
#   scripts/validate-under-load.sh [RUNS] [BUSY-PROCESSES]     (defaults: 10 and 4)
# Exit status 0 when every run passed, 1 when one failed, 5 when it could not run.
set -uo pipefail
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/lib.sh"
cd "$root" || exit "$status_own_failure"
runs="${1:-10}"
busy="${2:-4}"

build windows vagrel vagrel-validate || fail "building vagrel.dll and vagrel-validate.exe failed"

# The programs run from a copy, so that a build meanwhile cannot change them under the runs.
work="$(mktemp -d)"
cp build/windows/vagrel.dll build/windows/vagrel-validate.exe "$work/"

busy_pids=()
stop() {
  for pid in "${busy_pids[@]}"; do kill "$pid" 2>/dev/null; done
  wine_session_stop
  rm -rf "$work"
}
trap stop EXIT
wine_session_start "$root/build/windows" || exit "$status_own_failure"

for _ in $(seq 1 "$busy"); do
  (while :; do :; done) &
  busy_pids+=("$!")
done
echo "validate-under-load: $runs runs beside $busy busy processes on $(nproc) processors"

failed=0
for run in $(seq 1 "$runs"); do
  seed="$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')"
  start="$(date +%s)"
  output="$(wine_console_run wine "$work/vagrel-validate.exe" "$work/vagrel.dll" --vagrel --seed "$seed" 2>&1)"
  status=$?
  verdicts="$(printf '%s\n' "$output" | grep -oE '^[a-z-]+ +(PASS|WARN|FAIL|CRASH|HANG|SKIP|ERROR)' | awk '{printf "%s %s, ", $1, $2}')"
  echo "run $run: seed $seed, exit $status, $(($(date +%s) - start)) s: ${verdicts%, }"
  if [ "$status" -ne 0 ]; then
    failed=$((failed + 1))
    printf '%s\n' "$output" | grep -E '^[a-z-]+ +(FAIL|CRASH|HANG|ERROR)' | sed 's/^/  /'
  fi
done
echo "validate-under-load: $failed of $runs runs failed"
[ "$failed" -eq 0 ] || exit "$status_failed"
