#!/usr/bin/env bash
# Installs what is needed, builds with warnings as errors and runs the tests.
#   scripts/test.sh          normal build in build/, every test
#   scripts/test.sh --asan   AddressSanitizer + UBSan build in build-asan/, every test
#   scripts/test.sh --qt6    the same tree against Qt 6 in build-qt6/, every test
#   scripts/test.sh --tsan   ThreadSanitizer build in build-tsan/: the tests of
#                            the code that runs on several threads (below)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

# The updater's runner and its workers (the worker thread), the window that
# aborts a worker through the runner, and the command-line tool's --all (one
# job per device, flashes in parallel on worker threads).
threaded=(tst_zarada_runner tst_usbworker tst_uartworker tst_updaterwindow tst_cliflash tst_clifan)

preset=ci
case "${1:-}" in
"") ;;
--asan) preset=asan ;;
--qt6) preset=qt6 ;;
--tsan) preset=tsan ;;
*)
    echo "usage: scripts/test.sh [--asan | --qt6 | --tsan]" >&2
    exit 2
    ;;
esac

# VORLAN2_CI_BUILD=1 (.ci/run): no debug information where nobody reads a
# backtrace, only line tables where a sanitizer reports lines. And a unity
# build: each compile takes several sources of a target, so Qt's headers are
# read once per batch instead of once per source (see README, "Continuous
# integration", for what it saves); every source is still compiled on its own
# by the package build (scripts/check-install.sh) and checked on its own by
# clang-tidy.
debug_info=""
unity=OFF
if [ "${VORLAN2_CI_BUILD:-}" = 1 ]; then
    case "$preset" in
    asan | tsan) debug_info=-g1 ;;
    *) debug_info=-g0 ;;
    esac
    unity=ON
fi
# Tests run two per core: most of their time is spent waiting for the device
# lab's modelled replies and for the time-outs they check, not computing
# (under -j "$(nproc)" the suite kept the two cores 19 % busy). The sanitizer
# builds compute several times as much per test, so they keep one per core.
test_jobs=$((2 * $(nproc)))
case "$preset" in
asan | tsan) test_jobs=$(nproc) ;;
esac
cmake --preset "$preset" -G Ninja -DVORLAN2_DEBUG_INFO="$debug_info" -DCMAKE_UNITY_BUILD="$unity"
if [ "$preset" = tsan ]; then
    cmake --build --preset "$preset" -j "$(nproc)" --target "${threaded[@]}"
    selection=$(IFS='|'; echo "^(${threaded[*]})\$")
    QT_QPA_PLATFORM=offscreen ctest --preset "$preset" -j "$test_jobs" -R "$selection"
else
    cmake --build --preset "$preset" -j "$(nproc)"
    QT_QPA_PLATFORM=offscreen ctest --preset "$preset" -j "$test_jobs"
fi
