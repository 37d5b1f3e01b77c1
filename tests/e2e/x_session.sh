# Shared by the tests of the SDL display: an Xvfb of the size given in $screen, fresh per-user
# folders with the log switched on and the demo address book, and helpers to read the log.
# Sourced after `program` and `screen` are set. Exits with 77 (skipped) when Xvfb or xdotool is
# missing.
for tool in Xvfb xdotool; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is not installed"
        exit 77
    fi
done

work=$(mktemp -d)
xvfb=
app=
cleanup() {
    if [ -n "$app" ]; then kill -KILL "$app" 2>/dev/null || true; fi
    if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

log_text() { iconv -f UTF-16 -t UTF-8 "$work/state/pelicardia/pelicardia.txt" 2>/dev/null; }
logged() { log_text | grep -qF -- "$1"; }

fail() {
    echo "FAILED: $*"
    echo "--- the program's log:"
    log_text || true
    exit 1
}

# Polls a command for up to ten seconds.
eventually() {
    for _ in $(seq 100); do
        if "$@"; then return 0; fi
        sleep 0.1
    done
    return 1
}

# Xvfb chooses a free display number itself and writes it to file descriptor 3.
Xvfb -displayfd 3 -nolisten tcp -screen 0 "${screen}x24" 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
eventually test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n 1 "$work/display")"

for folder in config state data runtime; do mkdir -p "$work/$folder"; done
chmod 700 "$work/runtime"
# The demo address book in the default contact folder, for a contact to click.
mkdir -p "$work/data/pelicardia"
cp -r "$(dirname "${BASH_SOURCE[0]}")/../../data/demo/contacts" "$work/data/pelicardia/contacts"
mkdir -p "$work/config/pelicardia"
printf 'Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\ZARN]\n"Log"=dword:00000001\n' \
    >"$work/config/pelicardia/registry.reg"

# Starts the program in the background with these extra variables; its process id in $app.
# SDL unloads the X and D-Bus libraries it loaded, and what they keep for the life of a process
# then counts as leaked by the sanitizer. The program's own leaks are checked by its headless
# runs.
start_program() {
    rm -f "$work/state/pelicardia/pelicardia.txt"
    env ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
        XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" XDG_DATA_HOME="$work/data" \
        XDG_RUNTIME_DIR="$work/runtime" PELICARDIA_DISPLAY=sdl "$@" "$program" &
    app=$!
}

# The program's window, once it is there.
program_window() {
    timeout 20 xdotool search --sync --name '^ZARN Pelicardia$' | head -n 1
}

# Ends the program with SIGTERM, which must end it with 0.
stop_program() {
    kill -TERM "$app"
    local status=0
    wait "$app" || status=$?
    app=
    [ "$status" = 0 ] || fail "the program ended with $status"
}

# Every form pushed logs its skin's reload.
pushed() { log_text | grep -cF "Elapsed container->reload_skin() ts = "; }

# A click at a window position, held past the list's 50 ms that tell a tap from the start of a
# drag.
click() {
    xdotool mousemove --window "$1" "$2" "$3" mousedown 1
    sleep 0.2
    xdotool mouseup 1
}
