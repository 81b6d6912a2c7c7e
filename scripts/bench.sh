#!/usr/bin/env bash
# Builds the program and the benchmarks optimised as users get them, in
# build-bench/ (the test tree compiles for build speed instead), and runs
# the Google Benchmark suite with the arguments given, for instance
#   scripts/bench.sh --benchmark_filter=BM_RecordTrip
#   scripts/bench.sh --no-install --benchmark_filter=Snapshot
# bench/live-cpu.sh and bench/paint-paths.sh use the same tree.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = "--no-install" ]; then
  shift
else
  bash scripts/install-deps.sh
fi
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRTOS_BUILD_TESTS=OFF -DMIRTOS_BUILD_BENCH=ON
cmake --build build-bench
exec ./build-bench/bench/mirtos_bench "$@"
