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
# The server picks a free display number itself and writes it once it takes connections: a
# number chosen here could be taken meanwhile by a test running beside this one.
display=$(mktemp)
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$display" >"$log" 2>&1 &
xvfb_pid=$!
# Generous: other builds and tests may load the machine heavily.
for _ in $(seq 300); do
    [ -s "$display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
done
n=$(head -n 1 "$display")
rm -f "$display"
if [[ $n =~ ^[0-9]+$ ]] && kill -0 "$xvfb_pid" 2>/dev/null; then
    DISPLAY=":$n" "$@"
    exit $?
fi
echo "FAIL: no virtual X display could be started"; cat "$log"
exit 1
