#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test suite.
#   scripts/test.sh               normal build in build/
#   scripts/test.sh --sanitize    AddressSanitizer + UndefinedBehaviorSanitizer build (clang) in
#                                 build-asan/, which also builds the fuzzers
#   scripts/test.sh --no-install  skips scripts/install-deps.sh (the daily loop);
#                                 combines with --sanitize in either order
set -euo pipefail
cd "$(dirname "$0")/.."

sanitize=0
install=1
for arg in "$@"; do
  case $arg in
    --sanitize) sanitize=1 ;;
    --no-install) install=0 ;;
    *)
      echo "usage: scripts/test.sh [--sanitize] [--no-install]" >&2
      exit 2
      ;;
  esac
done

if [ "$install" -eq 1 ]; then
  bash scripts/install-deps.sh
fi
if [ "$sanitize" -eq 1 ]; then
  source scripts/sanitize-build.sh
  build_dir=$sanitize_dir
  sanitize_configure
else
  build_dir=build
  # Line tables are enough for test failures, and -O1 runs every test fast
  # enough while costing a sixth less to build than -O2. The benchmarks
  # are built here too, not run, so a change that breaks them shows; they
  # are timed optimised in a tree of their own (scripts/bench.sh).
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
    -DMIRTOS_BUILD_BENCH=ON
fi
cmake --build "$build_dir"
# No test depends on another or on the wall clock: one per core.
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)"
