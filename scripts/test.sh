#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test suite.
#   scripts/test.sh               normal build in build/
#   scripts/test.sh --sanitize    AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/
#   scripts/test.sh --no-install  skips scripts/install-deps.sh (the daily loop);
#                                 combines with --sanitize in either order
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=build
extra=()
install=1
for arg in "$@"; do
  case $arg in
    --sanitize)
      build_dir=build-asan
      extra=(-DMIRTOS_SANITIZE=ON -DMIRTOS_BUILD_BENCH=OFF)
      export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
      export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
      export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
      ;;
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
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${extra[@]}"
cmake --build "$build_dir"
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build_dir" --output-on-failure
