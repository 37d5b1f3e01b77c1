#!/usr/bin/env bash
# Runs one fuzz target: run.sh FUZZER CORPUS [FLAGS...] [SEED FOLDERS...]
# New inputs go into CORPUS (libFuzzer writes into the first folder it is given, so the seed
# folders of the source tree stay as they are), findings into CORPUS.findings/. The run lasts
# PELICARDIA_FUZZ_SECONDS (default 3, a smoke run) and fails when the target finds anything.
set -euo pipefail
fuzzer=$1
corpus=$2
shift 2
mkdir -p "$corpus" "$corpus.findings"
flags=()
seeds=()
for argument in "$@"; do
    case "$argument" in
    -*) flags+=("$argument") ;;
    *) seeds+=("$argument") ;;
    esac
done
exec "$fuzzer" -max_total_time="${PELICARDIA_FUZZ_SECONDS:-3}" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$corpus.findings/" "${flags[@]}" "$corpus" "${seeds[@]}"
