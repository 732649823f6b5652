#!/usr/bin/env bash
# Runs clang-tidy (the checks in .clang-tidy) over the product's sources: the
# program, the command-line tool and their libraries, not the device lab, the
# tests, the benchmarks or the fuzz targets. It reads the compile commands of a
# configured and built tree (the generated headers must exist).
#   scripts/check-tidy.sh [BUILD_DIR]       (default: build/, as scripts/test.sh leaves it)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if [ ! -f "$build/compile_commands.json" ]; then
    echo "no $build/compile_commands.json: configure and build first (scripts/test.sh)" >&2
    exit 2
fi
product='(app|cli|common|configurator|resources|transports|updater|widgets)'
# A unity build (CI's, see scripts/test.sh) compiles generated files that
# include several sources each; clang-tidy gets one command per source again,
# so that each is checked on its own, with nothing a neighbour included.
database=$(mktemp -d)
trap 'rm -rf "$database"' EXIT
python3 - "$build/compile_commands.json" "$database/compile_commands.json" <<'PYTHON'
import json, re, sys

entries = []
for entry in json.load(open(sys.argv[1])):
    unity = entry["file"]
    if not re.search(r"/Unity/unity_[^/]*\.cxx$", unity):
        entries.append(entry)
        continue
    for source in re.findall(r'^#include "([^"]+)"$', open(unity).read(), re.M):
        one = dict(entry, file=source)
        one["command"] = entry["command"].replace(unity, source)
        entries.append(one)
json.dump(entries, open(sys.argv[2], "w"), indent=1)
PYTHON
# run-clang-tidy takes its file list as regular expressions on the paths of
# the compile commands; generated sources live in the build tree and are left out.
run-clang-tidy-14 -clang-tidy-binary clang-tidy-14 -quiet -j "$(nproc)" -p "$database" \
    -header-filter="^$PWD/$product/" "^$PWD/$product/.*\\.cpp\$"
