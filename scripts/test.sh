#!/usr/bin/env bash
# The test command: installs what is missing, builds the dev preset (ASan + UBSan) and runs every test ctest knows.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset dev
cmake --build --preset dev
ctest --preset dev -j "$(nproc)" "$@"
