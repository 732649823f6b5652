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

# One target per core at a time: each fuzzer runs on one thread, and each
# still gets its full time.
run_one() {
    local name=$1 binary=$2 corpus=$3 options=$4
    mkdir -p "$work/$name"
    cp -R "$corpus/." "$work/$name/"
    local log="$work/$name.log"
    # shellcheck disable=SC2086 # options are separate libFuzzer flags
    if "$binary" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$artifacts/$name-" $options "$work/$name" >"$log" 2>&1; then
        local runs
        runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
        echo "$name: clean, ${runs:-?} executions in ${seconds} s" >"$work/$name.result"
    else
        {
            echo "$name: FAILED (input kept in $artifacts/)"
            tail -n 40 "$log"
        } >"$work/$name.result"
        return 1
    fi
}

names=()
running=0
status=0
while IFS='|' read -r name binary corpus options; do
    [ -n "$name" ] || continue
    names+=("$name")
    if [ "$running" -ge "$(nproc)" ]; then
        wait -n || status=1
        running=$((running - 1))
    fi
    run_one "$name" "$binary" "$corpus" "$options" &
    running=$((running + 1))
done <build-fuzz/fuzzers.txt
while [ "$running" -gt 0 ]; do
    wait -n || status=1
    running=$((running - 1))
done
for name in "${names[@]}"; do
    cat "$work/$name.result"
done
exit "$status"
