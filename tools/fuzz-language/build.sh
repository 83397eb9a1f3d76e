#!/usr/bin/env bash
# Builds the interpreter's fuzz target with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer. It is not part of the normal build (the normal build only replays the
# seed corpus as a test). Usage:
#   tools/fuzz-language/build.sh [OUT_DIR]          builds OUT_DIR/fuzz_language (default build-fuzz-language)
#   OUT_DIR/fuzz_language -dict=tools/fuzz-language/language.dict -max_total_time=600 \
#       OUT_DIR/corpus tools/fuzz-language/corpus
# New inputs go to OUT_DIR/corpus; copy a reproducer worth keeping into tools/fuzz-language/corpus.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=${1:-$root/build-fuzz-language}
mkdir -p "$out/corpus"
# shellcheck disable=SC2046
clang++ -std=c++17 -g -O1 -fPIC \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    $(pkg-config --cflags Qt6Core Qt6SerialPort) \
    -I"$root/src/interface" -I"$root/src/language" \
    "$here/fuzz_language.cpp" "$root"/src/language/*.cpp "$root"/src/interface/*.cpp \
    $(pkg-config --libs Qt6Core Qt6SerialPort) \
    -o "$out/fuzz_language"
echo "built $out/fuzz_language"
