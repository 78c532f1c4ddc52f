#!/usr/bin/env bash
# Runs the validator's full run on vagrel.dll several times in a row with busy processes beside
# it, the way a loaded machine runs it, and prints each run's seed and verdicts. Exits non-zero
# when any run fails. Builds the windows preset first if needed.
#   scripts/validate-under-load.sh [RUNS] [BUSY-PROCESSES]     (defaults: 10 and 4)
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
root="$(pwd)"
runs="${1:-10}"
busy="${2:-4}"

if ! { cmake --preset windows >/dev/null &&
       cmake --build --preset windows --target vagrel vagrel-validate >/dev/null; }; then
  echo "validate-under-load: building vagrel.dll and vagrel-validate.exe failed" >&2
  exit 1
fi

# The programs run from a copy, so that a build meanwhile cannot change them under the runs.
work="$(mktemp -d)"
cp build/windows/vagrel.dll build/windows/vagrel-validate.exe "$work/"

# shellcheck source=scripts/wine-session.sh
. scripts/wine-session.sh
busy_pids=()
stop() {
  for pid in "${busy_pids[@]}"; do kill "$pid" 2>/dev/null; done
  wine_session_stop
  rm -rf "$work"
}
trap stop EXIT
wine_session_start "$root/build/windows" || exit 1

for _ in $(seq 1 "$busy"); do
  (while :; do :; done) &
  busy_pids+=("$!")
done
echo "validate-under-load: $runs runs beside $busy busy processes on $(nproc) processors"

failed=0
for run in $(seq 1 "$runs"); do
  seed="$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')"
  start="$(date +%s)"
  output="$(wine "$work/vagrel-validate.exe" "$work/vagrel.dll" --vagrel --seed "$seed" 2>&1)"
  status=$?
  verdicts="$(printf '%s\n' "$output" | grep -oE '^[a-z-]+ +(PASS|FAIL|CRASH|HANG|SKIP)' | awk '{printf "%s %s, ", $1, $2}')"
  echo "run $run: seed $seed, exit $status, $(( $(date +%s) - start )) s: ${verdicts%, }"
  if [ "$status" -ne 0 ]; then
    failed=$((failed + 1))
    printf '%s\n' "$output" | grep -E '^[a-z-]+ +(FAIL|CRASH|HANG)' | sed 's/^/  /'
  fi
done
echo "validate-under-load: $failed of $runs runs failed"
[ "$failed" -eq 0 ]
