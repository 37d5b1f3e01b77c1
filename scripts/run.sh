#!/usr/bin/env bash
# Sets everything up, builds Pelicardia and starts it on a per-user copy of the demo data.
#
#   bash scripts/run.sh [--reset-demo] [ARGUMENTS...]
#
# The first run copies data/demo to $XDG_DATA_HOME/pelicardia/demo/ (by default
# ~/.local/share/pelicardia/demo/); later runs reuse that copy, so edits made in the program stay
# there and never touch the repository. --reset-demo throws the copy away and starts afresh.
# Every run makes the copy's call history (records.db) anew from its calls.txt, moved to the
# last days. PELICARDIA_CONTACTS and PELICARDIA_CALLS, when set, are used instead of the copy.
set -euo pipefail
cd "$(dirname "$0")/.."

reset=false
if [ "${1:-}" = "--reset-demo" ]; then
    reset=true
    shift
fi

bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"

# As the program reads it: a value that is not an absolute path counts as unset.
case "${XDG_DATA_HOME:-}" in
/*) data_home=$XDG_DATA_HOME ;;
*) data_home=$HOME/.local/share ;;
esac
demo=$data_home/pelicardia/demo

if $reset; then
    rm -rf -- "$demo"
fi
if [ ! -d "$demo" ]; then
    mkdir -p -m 0700 -- "$data_home/pelicardia"
    # Copied beside its place and then renamed, so an interrupted copy is never taken for one.
    copy=$(mktemp -d "$data_home/pelicardia/.demo-XXXXXX")
    cp -R data/demo/. "$copy/"
    mv -- "$copy" "$demo"
    echo "run: the demo address book is in $demo (bash scripts/run.sh --reset-demo starts it afresh)"
fi

if [ -z "${PELICARDIA_CALLS:-}" ]; then
    python3 tools/make_call_history.py --recent "$demo/calls.txt" "$demo/records.db"
    export PELICARDIA_CALLS=$demo/records.db
fi
export PELICARDIA_CONTACTS=${PELICARDIA_CONTACTS:-$demo/contacts}
exec build/default/program/pelicardia "$@"
