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
# shellcheck source=SCRIPTDIR/xvfb.sh
. "$(dirname "$0")/xvfb.sh"
if xvfb_start 640x480x24 "$log"; then
    "$@"
    exit $?
fi
echo "FAIL: no virtual X display could be started"; cat "$log"
exit 1
