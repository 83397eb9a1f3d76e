#!/usr/bin/env bash
# Builds the language fuzz target with tools/fuzz-language/build.sh and lets it run 2000 inputs
# past its seed corpus: the target builds, links the current language library and fuzzes.
# Usage: check_fuzz_build.sh FUZZ_DIR OUT_DIR
set -euo pipefail
fuzz_dir=$1
out=$2
"$fuzz_dir/build.sh" "$out" || exit $?
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
"$out/tools/fuzz-language/fuzz_language" -runs=2000 -seed=1 -dict="$fuzz_dir/language.dict" \
    "$corpus" "$fuzz_dir/corpus" 2>&1 | tail -n 3
