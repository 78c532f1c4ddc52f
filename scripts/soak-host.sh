#!/usr/bin/env bash
# Runs the reference host headless many times, small paths and the largest, the way a user runs
# it (scripts/run.sh without a display: each run with its own virtual display and Wine), beside
# busy processes if asked, and counts what no run may show: a run that fails, a Wine fault
# message from any Windows program of a run's session (the host, or Wine's own services, which
# write to the host's standard error), and a process left behind once the runs have ended.
#   scripts/soak-host.sh [SMALL-RUNS] [LARGE-RUNS] [BUSY-PROCESSES]   (defaults: 100, 20 and 0)
# Small runs make 10 vertices, large ones 9999999. Exit status 0 when every count is 0, 1 when
# one is not, 2 for a wrong argument, 5 when the programs could not be built.
set -uo pipefail
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/lib.sh"
cd "$root" || exit "$status_own_failure"
small_runs="${1:-100}"
large_runs="${2:-20}"
busy="${3:-0}"
for number in "$small_runs" "$large_runs" "$busy"; do
  case "$number" in
    '' | *[!0-9]*)
      fail_with "$status_arguments" "the counts of runs and busy processes are whole numbers," \
        "not \"$number\"; usage: scripts/soak-host.sh [SMALL-RUNS] [LARGE-RUNS] [BUSY-PROCESSES]"
      ;;
  esac
done

# Before the runs, so that no run's time includes a build.
build windows vagrel vagrel-host || fail "building vagrel.dll and vagrel-host.exe failed"
build native vagrel-host-arguments || fail "building the host's argument check failed"

work="$(mktemp -d)"
busy_pids=()
stop_busy() {
  for pid in "${busy_pids[@]}"; do kill "$pid" 2>/dev/null; done
  busy_pids=()
}
trap 'stop_busy; rm -rf "$work"' EXIT
for _ in $(seq 1 "$busy"); do
  (while :; do :; done) &
  busy_pids+=("$!")
done

# Every process of the runs carries this in its environment, and nothing else does.
marker="VAGREL_SOAK_RUN=$$-$(od -An -N4 -tx4 /dev/urandom | tr -d ' ')"
failed=0
echo "soak-host: $small_runs runs of 10 vertices and $large_runs of 9999999 through scripts/run.sh," \
  "each with its own virtual display and Wine, beside $busy busy processes on $(nproc) processors" \
  "(load average $(cut -d' ' -f1 /proc/loadavg) as they begin)"

# run KIND NUMBER VERTICES
run() {
  local kind="$1" number="$2" vertices="$3" out="$work/out" start took status
  start="$(date +%s%N)"
  env -u DISPLAY "$marker" bash scripts/run.sh --vertices "$vertices" --out "$out" \
    >"$work/$kind-$number.out" 2>"$work/$kind-$number.err" </dev/null
  status=$?
  took=$((($(date +%s%N) - start) / 1000000))
  echo "$took" >>"$work/$kind.times"
  local problem=""
  if [ "$status" -ne 0 ]; then
    problem="exit status $status: $(tr -d '\r' <"$work/$kind-$number.err" | head -n 1)"
  elif ! grep -q "^added $vertices vertices and $((vertices - 1)) edges; " "$work/$kind-$number.out"; then
    problem="the summary line does not report $vertices vertices"
  elif [ "$(tail -n 1 "$out/path.obj")" != "l $((vertices - 1)) $vertices" ] ||
    [ "$(head -n 1 "$out/model.txt")" != "vertices $vertices" ]; then
    problem="the files do not hold the whole path"
  fi
  rm -rf "$out"
  if [ -n "$problem" ]; then
    failed=$((failed + 1))
    echo "  $kind run $number: FAILED, $took ms: $problem"
  elif [ "$kind" = large ] || [ $((number % 20)) -eq 0 ]; then
    echo "  $kind run $number: exit 0, $took ms"
  fi
}

for number in $(seq 1 "$small_runs"); do run small "$number" 10; done
for number in $(seq 1 "$large_runs"); do run large "$number" 9999999; done
stop_busy

# run.sh ends each run's Wine and display in the background: wait for the last of them, then
# count what is still there.
processes_of_runs() {
  local environ pid
  grep -lzx -- "$marker" /proc/[0-9]*/environ 2>/dev/null | while read -r environ; do
    pid="${environ#/proc/}"
    pid="${pid%/environ}"
    echo "$pid $(cat "/proc/$pid/comm" 2>/dev/null)"
  done
}
for _ in $(seq 1 300); do
  [ -z "$(processes_of_runs)" ] && break
  sleep 0.1
done
left="$(processes_of_runs)"

# A Windows program of a run's session that ends later still writes to the run's standard error:
# the files are read only now.
faults="$(grep -lE 'Unhandled|starting debugger|Backtrace:' "$work"/*.err 2>/dev/null | wc -l)"
summary() {
  [ -s "$work/$1.times" ] || return 0
  sort -n "$work/$1.times" | awk -v kind="$2" '
    { t[NR] = $1 }
    END { printf "  %s: %d runs, median %d ms (%d-%d)\n", kind, NR, t[int((NR + 1) / 2)], t[1], t[NR] }'
}
echo "soak-host: results (load average $(cut -d' ' -f1-3 /proc/loadavg) at the end)"
summary small "10 vertices"
summary large "9999999 vertices"
echo "  runs: $((small_runs + large_runs)), failed: $failed"
echo "  faults seen: $faults"
grep -lE 'Unhandled|starting debugger|Backtrace:' "$work"/*.err 2>/dev/null | while read -r file; do
  run_name="$(basename "$file" .err)"
  echo "    in ${run_name/-/ run }'s session:"
  tr -d '\r' <"$file" | sed 's/^/      /'
done
count_left() { printf '%s\n' "$left" | grep -c "$1"; }
echo "  processes left: $(count_left .) (Xvfb $(count_left ' Xvfb$'), wineserver" \
  "$(count_left ' wineserver'), Windows programs $(count_left '\.exe$'), others" \
  "$(printf '%s\n' "$left" | grep -v -e ' Xvfb$' -e ' wineserver' -e '\.exe$' | grep -c .))"
[ "$failed" -eq 0 ] && [ "$faults" -eq 0 ] && [ -z "$left" ] || exit "$status_failed"
