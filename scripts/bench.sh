#!/usr/bin/env bash
# Builds and runs the benchmarks and prints their figures: the generator against the
# hand-inlined floor of its calling contract and against the walk with no host, natively and in
# the 32-bit build under Wine, where the real library is also called with its dialog confirmed;
# the reference host's window adding and drawing paths of up to a million vertices; and the
# reference host's headless run with a path of a million vertices.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"

scripts/install-deps.sh
cmake --preset native >/dev/null
cmake --build --preset native --target path_benchmark
cmake --preset windows >/dev/null
cmake --build --preset windows --target wine_path_benchmark host_window_benchmark vagrel-host vagrel

echo "== native (x86_64), Google Benchmark"
build/native/path_benchmark --benchmark_min_time=0.3 --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true "$@"

echo
echo "== 32-bit Windows build under Wine"
# shellcheck source=scripts/wine-session.sh
. scripts/wine-session.sh
trap wine_session_stop EXIT
wine_session_start "$root/build/windows"
(cd build/windows && wine wine_path_benchmark.exe)
echo
(cd build/windows && wine host_window_benchmark.exe)
echo
echo "Reference host, headless: a path of 10^6 vertices made, checked, written and shown, from the"
echo "command to its end (wall time, Wine's start included), and where the time went:"
out="$(mktemp -d)"
for run in 1 2 3; do
  start="$(date +%s%N)"
  timings="$(wine build/windows/vagrel-host.exe --headless --vertices 1000000 --ratios 1 1 1 --timings \
               --out "$out" | grep '^timings:')"
  echo "  run $run: $(( ($(date +%s%N) - start) / 1000000 )) ms in all; ${timings#timings: }"
done
rm -rf "$out"
echo
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"
