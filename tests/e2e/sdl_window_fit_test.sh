#!/usr/bin/env bash
# The SDL window on a 1280x1024 desktop: at start it takes the zoom asked as far as it fits, the
# largest zoom that fits when none is asked, or a scale below 1, and with the display's screen it
# fills the display; resized by xdotool it shows the frame fitted with bars, and a click goes to
# the screen pixel under it.
# Usage: sdl_window_fit_test.sh PROGRAM. Exits with 77 (skipped) when Xvfb or xdotool is missing.
set -euo pipefail

program=$1
screen=1280x1024
. "$(dirname "$0")/x_session.sh"

window_size() {
    eval "$(xdotool getwindowgeometry --shell "$window")"
    echo "${WIDTH}x${HEIGHT}"
}

# PELICARDIA_SCREEN and PELICARDIA_ZOOM (-: none), then the window size expected.
while read -r device zoom expected; do
    if [ "$zoom" = - ]; then zoom=; fi
    start_program PELICARDIA_SCREEN="$device" ${zoom:+PELICARDIA_ZOOM=$zoom}
    window=$(program_window) || fail "no window appeared for $device"
    size=$(window_size)
    [ "$size" = "$expected" ] ||
        fail "a $device screen at zoom ${zoom:-(none)} gives a ${size} window, not $expected"
    stop_program
done <<'CASES'
480x800 2 480x800
240x320 2 480x640
240x320 - 720x960
480x1280 - 384x1024
CASES

# As on a phone: the usable area is the screen, and the window fills the display.
start_program PELICARDIA_SCREEN=auto
window=$(program_window) || fail "no window appeared for the display's screen"
size=$(window_size)
[ "$size" = 1280x1024 ] || fail "the window for the display's screen is ${size}, not 1280x1024"
eventually logged "result.size=1280 1024" || fail "the screen is not the display's usable area"
eventually logged "!!! on_load_long_operation_complete() 2" ||
    fail "the main form did not come on the display's screen"
stop_program

start_program PELICARDIA_SCREEN=240x320
window=$(program_window) || fail "no window appeared"
eventually logged "!!! on_load_long_operation_complete() 2" || fail "the main form did not come"

# Twice the screen's height with 260 pixels of bars on either side.
xdotool windowsize "$window" 1000 640
resized() { [ "$(window_size)" = 1000x640 ]; }
eventually resized || fail "the window was not resized"
at() { echo $((260 + 2 * $1)) $((2 * $2)); }

# Just inside the frame's right edge is the letter bar, no row: no card.
forms=$(pushed)
click "$window" $(at 236 50)
sleep 1
[ "$(pushed)" = "$forms" ] || fail "a click on the letter bar opened a form"

# A click on the first contact's row opens its card.
click "$window" $(at 20 50)
card_came() { [ "$(pushed)" -gt "$forms" ]; }
eventually card_came || fail "a click on the first contact opened no card"

stop_program
echo "sdl window fit test passed"
