#!/bin/sh
# Runs a command on a session bus of its own, where evolution-data-server starts on demand with
# its home and XDG folders in a fresh temporary folder, removed afterwards.
set -eu
home=$(mktemp -d "${TMPDIR:-/tmp}/pelicardia-eds-XXXXXX")
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/config" "$home/data" "$home/cache" "$home/state" "$home/runtime"
chmod 700 "$home/runtime"
status=0
env HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
    XDG_CACHE_HOME="$home/cache" XDG_STATE_HOME="$home/state" XDG_RUNTIME_DIR="$home/runtime" \
    GSETTINGS_BACKEND=memory dbus-run-session -- "$@" 2>"$home/bus.log" || status=$?
grep -v -e 'Activating service' -e 'Successfully activated' -e 'fd limit' -e 'transient service' \
    "$home/bus.log" >&2 || true
exit "$status"
