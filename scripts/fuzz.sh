#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (60 by
# default). Any crash, leak or sanitizer report fails. New inputs that crash
# are left in fuzz/regressions/ for the regression test.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

bash scripts/install-deps.sh >/dev/null
CXX=clang++-14 cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz

# Seeds: the sample fare file, an empty-texts settings file and a sample
# ticket design.
mkdir -p build-fuzz/corpus/settings build-fuzz/corpus/fare build-fuzz/corpus/ticket
cp fuzz/corpus/settings/* build-fuzz/corpus/settings/ 2>/dev/null || true
cp fuzz/corpus/fare/* build-fuzz/corpus/fare/ 2>/dev/null || true
cp fuzz/corpus/ticket/* build-fuzz/corpus/ticket/ 2>/dev/null || true

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The ticket design draws text: fontconfig's process-long caches are not ours.
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
for target in fuzz_settings fuzz_fare_file fuzz_ticket_design; do
  corpus=build-fuzz/corpus/${target#fuzz_}
  [ "$target" = fuzz_fare_file ] && corpus=build-fuzz/corpus/fare
  dict=()
  if [ "$target" = fuzz_ticket_design ]; then
    corpus=build-fuzz/corpus/ticket
    dict=(-dict=fuzz/ticket.dict)
  fi
  echo "== $target for ${seconds}s"
  ./build-fuzz/$target -max_total_time="$seconds" -max_len=65536 -timeout=10 "${dict[@]}" \
    -artifact_prefix=fuzz/regressions/ "$corpus"
done
echo "fuzzing: no faults"
