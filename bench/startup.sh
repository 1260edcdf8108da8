#!/usr/bin/env bash
# Start-up of the saver to its first frame on the screen, and where the time goes: the
# saver starts ROUNDS times on a virtual 1920 x 1080 X server with bench/startup_probe.c
# preloaded, which notes the time at a few calls on the way and ends the program once the
# first frame has been handed to the X server. Prints the median of each step, in ms from
# the moment before the program was started:
#   main      the program's code runs (the libraries are loaded)
#   video     SDL's video is initialised (the connection to the display)
#   loaded    the window's design data is read and Load has run (the GIF loaded and built)
#   window    the window exists
#   composed  the first frame is drawn, about to be shown
#   shown     the X server has it
#
#   bench/startup.sh [SAVER]      default: build/saver_window/quorl
#   Environment: ROUNDS (default 21), SCREEN (default 1920x1080x24)
set -u

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
saver=${1:-$root/build/saver_window/quorl}
rounds=${ROUNDS:-21}
screen=${SCREEN:-1920x1080x24}
work=$(mktemp -d /tmp/startup.XXXXXX)
xvfb_pid=""
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

command -v Xvfb >/dev/null || { echo "Xvfb is needed (scripts/deps.sh tests installs it)" >&2; exit 1; }
[ -x "$saver" ] || { echo "no saver at $saver" >&2; exit 1; }
cc -O2 -shared -fPIC "$here/startup_probe.c" -o "$work/probe.so" -ldl || exit 1

# shellcheck source=SCRIPTDIR/../tests/e2e/xvfb.sh
. "$root/tests/e2e/xvfb.sh"
xvfb_start "$screen" "$work/xvfb.log" -noreset || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }

steps=(main video loaded window composed shown)
for ((round = 1; round <= rounds; ++round)); do
    rm -f "$work/notes"
    start=$EPOCHREALTIME
    STARTUP_PROBE_LOG="$work/notes" LD_PRELOAD="$work/probe.so" "$saver" >/dev/null 2>&1
    awk -v t0="${start/./}" '{ printf "%s %.1f\n", $1, ($2 - t0) / 1000 }' "$work/notes" >>"$work/all"
done
printf 'Start-up of %s on a %s virtual screen, median of %s starts (ms from its start)\n' \
    "$(basename "$saver")" "$screen" "$rounds"
for step in "${steps[@]}"; do
    grep "^$step " "$work/all" | cut -d' ' -f2 | sort -n |
        awk -v s="$step" '{ v[NR] = $1 } END { if (NR) printf "  %-9s %7.1f  (fastest %.1f, slowest %.1f)\n", s, v[int((NR + 1) / 2)], v[1], v[NR] }'
done
