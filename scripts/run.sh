#!/usr/bin/env bash
# Installs what is needed, builds, and starts Vorlan2 inside the device lab,
# with a simulated fan emulator in its port list. Extra arguments go to the
# lab (see: build/simulator/vorlan2-sim --help).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default -G Ninja
cmake --build --preset default -j "$(nproc)"
echo "Firmware packages for Tools > Firmware Upgrade: build/simulator/samples/*.dfu" >&2
exec build/simulator/vorlan2-sim "$@" -- build/app/vorlan2
