#!/usr/bin/env bash
# Installs what is needed, builds with warnings as errors and runs every test.
#   scripts/test.sh          normal build in build/
#   scripts/test.sh --asan   AddressSanitizer + UBSan build in build-asan/
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

preset=ci
if [ "${1:-}" = "--asan" ]; then
    preset=asan
fi
cmake --preset "$preset" -G Ninja
cmake --build --preset "$preset" -j "$(nproc)"
QT_QPA_PLATFORM=offscreen ctest --preset "$preset" -j "$(nproc)"
