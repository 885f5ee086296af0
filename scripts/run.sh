#!/usr/bin/env bash
# Builds Tessel and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)" --target Tessel
exec build/default/bin/Tessel
