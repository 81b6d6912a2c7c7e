#!/usr/bin/env bash
# Builds the libFuzzer targets in the sanitizer tree (scripts/sanitize-build.sh,
# shared with test.sh --sanitize) and runs each for SECONDS (60 by default),
# two at a time (one a core). Any crash, leak or sanitizer report
# fails. New inputs that crash are left in fuzz/regressions/<target>/, where
# the test builds replay them.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

# Each target's seeds are fuzz/corpus/<name>/; its name is the binary's
# without "fuzz_".
targets=(settings fare_file ticket_design gtfs csv_stream tape midi reading kanjidic place_names voice_settings hy3_build trip_times stop_names remote_command request_head board_size hex_font)

bash scripts/install-deps.sh >/dev/null
source scripts/sanitize-build.sh
sanitize_configure >/dev/null
cmake --build "$sanitize_dir" --target fuzzers
# A fuzzer's input may be any string: strict string checks are for tests.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
run=$sanitize_dir/fuzz-run
mkdir -p "$run"

dictionary() {
  case $1 in
    hy3_build) echo fuzz/csv.dict ;;
    *) [ -f "fuzz/$1.dict" ] && echo "fuzz/$1.dict" ;;
  esac
  return 0
}

# One target; its output goes to build-asan/fuzz-run/<name>.log.
fuzz_one() {
  local name=$1 corpus=$run/corpus/$1 dict
  mkdir -p "$corpus" "fuzz/regressions/$name"
  cp fuzz/corpus/"$name"/* "$corpus"/
  dict=$(dictionary "$name")
  "./$sanitize_dir/fuzz/fuzz_$name" -max_total_time="$seconds" -max_len=65536 -timeout=10 ${dict:+-dict="$dict"} \
    -artifact_prefix="fuzz/regressions/$name/" "$corpus" >"$run/$name.log" 2>&1
}

failed=()
report() {
  local name=$1 status=$2
  if [ "$status" -eq 0 ]; then
    echo "== $name: $(grep -E '^Done [0-9]+ runs' "$run/$name.log" || echo done)"
  else
    echo "== $name FAILED (exit $status); the end of $run/$name.log:"
    tail -n 40 "$run/$name.log"
    failed+=("$name")
  fi
}

for ((i = 0; i < ${#targets[@]}; i += 2)); do
  first=${targets[i]}
  second=${targets[i + 1]:-}
  echo "== fuzzing $first${second:+ and $second} for ${seconds}s"
  fuzz_one "$first" &
  first_pid=$!
  if [ -n "$second" ]; then
    fuzz_one "$second" &
    second_pid=$!
  fi
  status=0
  wait "$first_pid" || status=$?
  report "$first" "$status"
  if [ -n "$second" ]; then
    status=0
    wait "$second_pid" || status=$?
    report "$second" "$status"
  fi
done

# Empty folders for targets that found nothing.
rmdir fuzz/regressions/*/ 2>/dev/null || true
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing: faults in ${failed[*]}; the inputs are in fuzz/regressions/"
  exit 1
fi
echo "fuzzing: no faults"
