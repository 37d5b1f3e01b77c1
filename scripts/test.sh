#!/usr/bin/env bash
# Sets everything up, builds the configurations and runs every test: the default and the
# sanitizer builds with all tests, and the fuzz targets for a few seconds each.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
for preset in default asan fuzz; do
    echo "== $preset =="
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset" -j "$jobs"
done
