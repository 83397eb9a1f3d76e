#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through ctest; then builds and runs them
# again under AddressSanitizer and UndefinedBehaviorSanitizer (skipped with BROVANT_SANITIZE=0).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
(
  export QT_QPA_PLATFORM=offscreen
  cd "${BUILD_DIR:-build}"
  ctest --output-on-failure -j"$(nproc)" "$@"
)
if [ "${BROVANT_SANITIZE:-1}" != 0 ]; then
  scripts/test-sanitized.sh "$@"
fi
