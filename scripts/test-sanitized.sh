#!/usr/bin/env bash
# Builds every program and test again with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ and runs the tests there; the first report of either stops the test that made it.
# Extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${ASAN_BUILD_DIR:-build-asan}
# "undefined" leaves out floating-point casts that overflow the target type (undefined behaviour
# in C++) and divisions by zero (defined as inf or NaN, but in a chart or a meter always a fault).
SAN="-fsanitize=address,undefined,float-cast-overflow,float-divide-by-zero -fno-omit-frame-pointer -fno-sanitize-recover=all"
# -O1 and line tables only: a sanitized build and run that stay quick, with readable reports.
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Sanitize \
  -DCMAKE_CXX_FLAGS="-O1 -g1 $SAN" \
  -DCMAKE_EXE_LINKER_FLAGS="$SAN" -DCMAKE_SHARED_LINKER_FLAGS="$SAN" \
  -DBROVANT_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$(pwd)/scripts/lsan.supp:print_suppressions=0"
cd "$BUILD_DIR"
# The Windows syntax check compiles for another platform; it tests nothing a sanitizer could see.
ctest --output-on-failure -j"$(nproc)" -LE windows-syntax "$@"
