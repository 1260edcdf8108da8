#!/usr/bin/env bash
# Runs a command on a virtual X display of its own (Xvfb, 640 x 480 x 24) and passes on its
# exit status. Exits 77 (skipped) when Xvfb is not installed.
#   with_xvfb.sh COMMAND [ARGUMENTS...]
set -uo pipefail
(($# > 0)) || { echo "usage: with_xvfb.sh COMMAND [ARGUMENTS...]" >&2; exit 2; }
if ! command -v Xvfb >/dev/null; then
    echo "SKIPPED: Xvfb is not installed (scripts/deps.sh installs it)"
    exit 77
fi
log=$(mktemp)
xvfb_pid=""
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -f "$log"
}
trap cleanup EXIT
# A free display number: no lock file and no socket. Xvfb refuses one taken meanwhile, so a
# few numbers are tried.
for n in $(seq 141 190); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 640x480x24 -nolisten tcp >"$log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do
        [ -e "/tmp/.X11-unix/X$n" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    if [ -e "/tmp/.X11-unix/X$n" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
        DISPLAY=":$n" "$@"
        exit $?
    fi
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=""
done
echo "FAIL: no virtual X display could be started"; cat "$log"
exit 1
