#!/usr/bin/env bash
# The test command: installs what is missing, checks every include against the layer table and every source
# file against .clang-format, builds the dev preset (ASan + UBSan) and runs every test ctest knows.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/check-layers.sh
scripts/format.sh --check
cmake --preset dev
cmake --build --preset dev
ctest --preset dev -j "$(nproc)" "$@"
