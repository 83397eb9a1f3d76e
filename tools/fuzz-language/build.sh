#!/usr/bin/env bash
# Builds the interpreter's fuzz target (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# from the project's CMake targets, with clang, in a build folder of its own. The test command runs
# this script (test fuzz_language_build), so the target always builds. Usage:
#   tools/fuzz-language/build.sh [OUT_DIR]          builds OUT_DIR/tools/fuzz-language/fuzz_language
#                                                   (default OUT_DIR: build-fuzz-language)
#   OUT_DIR/tools/fuzz-language/fuzz_language -dict=tools/fuzz-language/language.dict \
#       -max_total_time=600 CORPUS_DIR tools/fuzz-language/corpus
# New inputs go to CORPUS_DIR; copy a reproducer worth keeping into tools/fuzz-language/corpus.
# Exit 77 when clang++ is missing. JOBS sets the number of compilers at a time.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=${1:-$root/build-fuzz-language}
if ! command -v clang++ >/dev/null 2>&1; then
    echo "clang++ not found (scripts/install-deps.sh installs clang)"
    exit 77
fi
launcher=()
if [ -n "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ]; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER="$CMAKE_CXX_COMPILER_LAUNCHER")
fi
cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Fuzz -DCMAKE_CXX_COMPILER=clang++ \
    "${launcher[@]}" -DBROVANT_FUZZ=ON -DBROVANT_BUILD_TESTS=OFF -DBROVANT_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$out" --target fuzz_language -j"${JOBS:-$(nproc)}"
echo "built $out/tools/fuzz-language/fuzz_language"
