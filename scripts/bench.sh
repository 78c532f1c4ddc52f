#!/usr/bin/env bash
# Builds and runs the benchmarks and prints their figures: the generator against the
# hand-inlined floor of its calling contract and against the walk with no host, natively and in
# the 32-bit build under Wine, where the real library is also called with its dialog confirmed;
# the reference host's window adding and drawing paths of up to a million vertices; the
# reference host's headless run with paths of a million and of 9999999 vertices; and how soon
# scripts/run.sh answers a later run and an argument error.
set -euo pipefail
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/lib.sh"
cd "$root"

scripts/install-deps.sh || fail "installing the tools failed"
build native path_benchmark vagrel-host-arguments || fail "building the native benchmark failed"
build windows wine_path_benchmark host_window_benchmark vagrel-host vagrel ||
  fail "building the Windows benchmarks failed"

echo "== native (x86_64), Google Benchmark"
build/native/path_benchmark --benchmark_min_time=0.3 --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true "$@"

echo
echo "== scripts/run.sh, a later run with nothing to build: its own virtual display and Wine, a path"
echo "   of 10 vertices made and written, the command's wall time to its return (1 s between runs,"
echo "   while the last run's Wine ends in the background); and an argument error"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
later() { env -u DISPLAY -u VAGREL_WINE_SESSION bash scripts/run.sh "$@" >/dev/null 2>&1 || true; }
milliseconds() {
  local start
  start="$(date +%s%N)"
  "$@"
  echo $((($(date +%s%N) - start) / 1000000))
}
later --out "$out/later" # builds what is missing, makes the prefix
sleep 1
runs=() errors=()
for _ in 1 2 3 4 5; do
  runs+=("$(milliseconds later --out "$out/later")")
  sleep 1
  errors+=("$(milliseconds later --vertices)")
done
median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }
echo "  later run: median $(median "${runs[@]}") ms (${runs[*]} ms)"
echo "  argument error: median $(median "${errors[@]}") ms (${errors[*]} ms)"

echo
echo "== 32-bit Windows build under Wine"
wine_session_start "$root/build/windows" || exit "$status_own_failure"
(cd build/windows && wine_console_run wine wine_path_benchmark.exe)
echo
(cd build/windows && wine_console_run wine host_window_benchmark.exe)
# 9999999 is the largest count the vertex field takes: 10^7 has eight digits.
side_by_side=()
for vertices in 1000000 9999999; do
  echo
  echo "Reference host, headless: a path of $vertices vertices made, checked, written and shown, from"
  echo "the command to its end (wall time, Wine's start included), and where the time went:"
  for run in 1 2 3; do
    start="$(date +%s%N)"
    timings="$(wine_console_run wine build/windows/vagrel-host.exe --headless --vertices "$vertices" \
                 --ratios 1 1 1 --timings --out "$out/headless" | grep '^timings:')"
    echo "  run $run: $((($(date +%s%N) - start) / 1000000)) ms in all; ${timings#timings: }"
    rm -rf "$out/headless"
    if [ "$vertices" -eq 9999999 ]; then
      call="$(sed -E 's/.*plug-in call ([0-9]+) ms.*/\1/' <<<"$timings")"
      drawing="$(sed -E "s/.*host's window drawing the path ([0-9]+) ms.*/\1/" <<<"$timings")"
      files="$(sed -E 's/.*files and screenshot ([0-9]+) ms.*/\1/' <<<"$timings")"
      side_by_side+=("$(printf '  run %s: %20s %26s %28s' "$run" "$call ms" "$((call - drawing)) ms" "$files ms")")
    fi
  done
done
wine_session_stop
echo
echo "Reference host, headless, 9999999 vertices: the plug-in's call and the host's files and"
echo "screenshot side by side, from the runs above (the call includes the host's window drawing the"
echo "new path before the call returns; without it, the plug-in's own part):"
printf '         %20s %26s %28s\n' "plug-in call" "without the host's drawing" "files and screenshot"
printf '%s\n' "${side_by_side[@]}"
echo
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')," \
  "load average $(cut -d' ' -f1-3 /proc/loadavg) (1, 5 and 15 minutes) at the end"
