#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what clang-format makes of it.
# The version is pinned to the one scripts/install-deps.sh installs: another
# release formats some constructs differently and would fail clean files.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z '*.cpp' '*.h' | xargs -0 "${CLANG_FORMAT:-clang-format-14}" --dry-run --Werror
