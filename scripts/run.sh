#!/usr/bin/env bash
# Sets everything up, builds Pelicardia and starts it on a per-user copy of the demo data.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"
exec build/default/program/pelicardia "$@"
