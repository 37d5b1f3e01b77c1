#!/usr/bin/env bash
# The SDL display in a real X server: the program opens a window of the screen's size times the
# zoom, shows its frames there, loads its main form, key presses sent by xdotool reach the
# window procedure as key messages, and a click on a contact opens its card. A scripted run in
# the same server pastes through the desktop's clipboard.
# Usage: sdl_window_test.sh PROGRAM. Exits with 77 (skipped) when Xvfb or xdotool is missing.
set -euo pipefail

program=$1
screen=1024x768
. "$(dirname "$0")/x_session.sh"

start_program PELICARDIA_SCREEN=240x320 PELICARDIA_ZOOM=2
window=$(program_window) || fail "no window appeared"
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" = 480 ] && [ "$HEIGHT" = 640 ] || fail "the window is ${WIDTH}x${HEIGHT}, not 480x640"

# Whether any pixel of the window's top-left region is the frame rate's pure green, read from
# the X server: the frames reach the window.
shows_frame_rate() {
    python3 - "$window" "$@" <<'EOF'
import ctypes, sys
x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XGetImage.restype = ctypes.c_void_p
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                          ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XGetPixel.restype = ctypes.c_ulong
x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
display = x11.XOpenDisplay(None)
width, height = int(sys.argv[2]), int(sys.argv[3])
image = x11.XGetImage(display, int(sys.argv[1]), 0, 0, width, height, 0xFFFFFFFF, 2)
if not image:
    sys.exit(1)
for y in range(height):
    for x in range(width):
        value = x11.XGetPixel(image, x, y)
        if value >> 16 & 255 < 8 and value >> 8 & 255 >= 248 and value & 255 < 8:
            sys.exit(0)
sys.exit(1)
EOF
}
# The log switch shows the frame rate at the top left, here at twice its size.
eventually shows_frame_rate 120 32 || fail "the window shows no frame rate"
eventually logged "!!! on_load_long_operation_complete() 2" || fail "the main form did not come"

timeout 10 xdotool windowfocus --sync "$window" || fail "the window did not take the focus"
xdotool key a F1
for line in "WM_KEYDOWN = 65(A)" "WM_CHAR=a" "WM_KEYUP = 65(A)" "WM_KEYDOWN = 112(SOFT_LEFT)"; do
    eventually logged "$line" || fail "the log has no line \"$line\""
done

# A click on the first contact opens its card: one more form pushed than the loading screen and
# the main form means the card came.
forms=$(pushed)
click "$window" 200 100
card_came() { [ "$(pushed)" -gt "$forms" ]; }
eventually card_came || fail "a click on the first contact opened no card"

stop_program

# The script puts a text on the X clipboard through SDL and pastes it into the first contact's
# first name with keys only: Down and Enter open the card, F1 is edit mode, Tab reaches the
# first name past the delete button and the edit box.
cat >"$work/paste.txt" <<'EOF'
wait 1
clipboard Zed
key Down
key Enter
wait 1
key SOFT_LEFT
wait 1
key Tab
key Tab
key Tab
key Enter
wait 1
key Home
key Ctrl+V
key Enter
wait 1
quit
EOF
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state XDG_DATA_HOME=$work/data \
    XDG_RUNTIME_DIR=$work/runtime PELICARDIA_DISPLAY=sdl PELICARDIA_SCREEN=240x320 \
    PELICARDIA_SCRIPT=$work/paste.txt timeout 60 "$program" || fail "the scripted run failed"
card=$work/data/pelicardia/contacts/40fb5d79-5c04-50f1-ad90-f40c3eeecc72.vcf
grep -q "^N:Adeyemi;ZedOlumide;;;" "$card" || fail "the paste did not reach the first name"
echo "sdl window test passed"
