#!/usr/bin/env bash
# Builds the libFuzzer targets (the "fuzz" preset: clang, build-fuzz/) and runs
# every one of them for the given number of seconds (default 20) on a copy of
# its seed corpus, so generated inputs never land in fuzz/corpus/.
#   scripts/fuzz.sh          a short run of each target
#   scripts/fuzz.sh 600      ten minutes each
# A crash, a leak or a broken invariant fails the run; the input that caused
# it is kept in build-fuzz/artifacts/ (replay: build-fuzz/fuzz/<target> <file>).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"

cmake --preset fuzz -G Ninja >/dev/null
cmake --build --preset fuzz -j2

artifacts="$PWD/build-fuzz/artifacts"
mkdir -p "$artifacts"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

status=0
while IFS='|' read -r name binary corpus options; do
    [ -n "$name" ] || continue
    mkdir -p "$work/$name"
    cp -R "$corpus/." "$work/$name/"
    log="$work/$name.log"
    # shellcheck disable=SC2086 # options are separate libFuzzer flags
    if "$binary" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$artifacts/$name-" $options "$work/$name" >"$log" 2>&1; then
        runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
        echo "$name: clean, ${runs:-?} executions in ${seconds} s"
    else
        status=1
        echo "$name: FAILED (input kept in $artifacts/)"
        tail -n 40 "$log"
    fi
done <build-fuzz/fuzzers.txt
exit "$status"
