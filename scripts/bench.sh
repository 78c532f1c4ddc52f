#!/usr/bin/env bash
# Builds and runs the benchmarks and prints their table: the generator against the hand-inlined
# floor of its calling contract and against the walk with no host.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset native >/dev/null
cmake --build --preset native --target path_benchmark
build/native/path_benchmark --benchmark_min_time=0.3 --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true "$@"
