# Sourced by test.sh --sanitize and fuzz.sh: one clang tree, build-asan/,
# holds the tests under AddressSanitizer and UndefinedBehaviorSanitizer and
# the libFuzzer targets, so CI compiles the sanitized libraries once.
# -O0 builds the tree in two thirds of the time of -O1 and slows its tests
# by less than a tenth; -g1 keeps sanitizer reports readable.
sanitize_dir=build-asan
sanitize_configure() {
  CXX=clang++-14 cmake -S . -B "$sanitize_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O0 -g1 -DNDEBUG" \
    -DMIRTOS_SANITIZE=ON -DMIRTOS_FUZZ=ON -DMIRTOS_BUILD_BENCH=OFF "$@"
}
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# fontconfig's process-long caches are not ours.
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
