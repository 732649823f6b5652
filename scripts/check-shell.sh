#!/usr/bin/env bash
# Runs shellcheck over every tracked shell script: scripts/, .ci/ and the few
# elsewhere (found by their .sh name or their #! line).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts=()
while IFS= read -r -d '' file; do
    [ -f "$file" ] || continue
    if [[ "$file" == *.sh ]]; then
        scripts+=("$file")
        continue
    fi
    first=""
    IFS= read -r first <"$file" || true
    if [[ "$first" =~ ^#!.*(/|[[:space:]])(ba)?sh([[:space:]]|$) ]]; then
        scripts+=("$file")
    fi
done < <(git ls-files -z)
echo "shellcheck: ${#scripts[@]} scripts"
shellcheck "${scripts[@]}"
