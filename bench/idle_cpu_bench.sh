#!/usr/bin/env bash
# The program's CPU time under Xvfb with the SDL display: ten seconds of its main form with
# nothing moving, beside ten seconds of flicks up and down the contact list (one every half
# second, sent by xdotool). Target: under 1 % of a core while idle.
# Usage: bench/idle_cpu_bench.sh build/default/program/pelicardia
set -euo pipefail

program=$(realpath "$1")
screen=1280x1024
. "$(dirname "$0")/../tests/e2e/x_session.sh"

ticks_per_second=$(getconf CLK_TCK)
# User and system time of the program so far, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$app/stat"; }

# Runs a command for ten seconds; the program's share of one core meanwhile, in percent.
share_of_a_core() {
    local before after
    before=$(cpu_ticks)
    local started=$SECONDS
    "$@"
    after=$(cpu_ticks)
    awk -v ticks=$((after - before)) -v per="$ticks_per_second" -v seconds=$((SECONDS - started)) \
        'BEGIN { printf "%.2f", 100 * ticks / per / seconds }'
}

flicks() {
    local end=$((SECONDS + 10))
    while [ $SECONDS -lt $end ]; do
        xdotool mousemove --window "$window" 240 560 mousedown 1 \
            mousemove --window "$window" 240 400 mousemove --window "$window" 240 240 mouseup 1
        sleep 0.5
    done
}

start_program PELICARDIA_SCREEN=240x320 PELICARDIA_ZOOM=2
window=$(program_window) || fail "no window appeared"
eventually logged "!!! on_load_long_operation_complete() 2" || fail "the main form did not come"
# The log stays off while measuring: with it on the frame rate is drawn.
rm -f "$work/config/pelicardia/registry.reg"
sleep 2

idle=$(share_of_a_core sleep 10)
flicking=$(share_of_a_core flicks)
stop_program
printf '%-28s %8s\n' "the program, 10 s" "CPU"
printf '%-28s %7s%%\n' "main form, nothing moving" "$idle" "flicks every half second" "$flicking"
awk -v idle="$idle" 'BEGIN { printf "target: under 1%% of a core idle: %s\n", idle < 1 ? "met" : "MISSED" }'
