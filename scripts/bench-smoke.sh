#!/usr/bin/env bash
# Runs every benchmark once in its smoke mode (one round, smallest sizes) on a
# built tree, so that none of them rots unnoticed. It asserts no timing: CI
# machines are shared and noisy. A benchmark fails the run when it exits with
# an error or does not get as far as its last line, "ratio X".
#   scripts/bench-smoke.sh [build-dir]     default build/
# Full runs, with the figures that count: bench/README.md.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

benches=(bench_curve_transfer bench_uart_flash bench_usb_flash bench_lab_boards
    bench_cli_cycle bench_idle bench_startup)
cmake --build "$build" -j "$(nproc)" --target "${benches[@]}"

log=$(mktemp)
trap 'rm -f "$log"' EXIT
failed=()
for bench in "${benches[@]}"; do
    command=("$build/bench/$bench" --smoke)
    # The start-up is timed on a real X server: a virtual one unless there is one.
    if [ "$bench" = bench_startup ] && [ -z "${DISPLAY:-}" ]; then
        command=(xvfb-run -a -s '-screen 0 1280x800x24' "${command[@]}")
    fi
    echo "== ${command[*]}"
    start=$SECONDS
    status=0
    QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} timeout 300 "${command[@]}" >"$log" 2>&1 ||
        status=$?
    cat "$log"
    last=$(tail -n 1 "$log")
    if [ "$status" -ne 0 ] || ! [[ $last =~ ^ratio\ [0-9]+\.[0-9]+$ ]]; then
        echo "!! $bench failed (exit $status) after $((SECONDS - start)) s"
        failed+=("$bench")
    else
        echo "-- $bench ran in $((SECONDS - start)) s"
    fi
done

if [ ${#failed[@]} -ne 0 ]; then
    echo "benchmarks that did not run to their ratio line: ${failed[*]}"
    exit 1
fi
echo "all ${#benches[@]} benchmarks ran"
