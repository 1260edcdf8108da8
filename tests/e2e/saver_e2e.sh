#!/usr/bin/env bash
# The saver end to end on a virtual X display (Xvfb, 1920 x 1080 x 24):
#   1. on a day divisible by 5 (the date set with libfaketime, arguments given to show they
#      change nothing): screenshots show the animation filling the screen, the still picture
#      centred and, after the first second, the clock and date in the top-right corner,
#      readable over the animation; the cursor is hidden (XFixes cursor image) while it
#      runs; a key press closes it;
#   2. on another day: no picture; the first mouse movement does not close it, one 1.2 s
#      later does;
#   3. a click closes it;
#   4. on a 1280 x 720 display, where the animation is stretched to another shape: the same
#      screen, the clock and date readable;
#   5. under a window manager (openbox) with a panel along the top: the window takes the
#      full-screen state and covers the panel, stays above a popup that appears, keeps or
#      takes back the keyboard, and after the popup is gone a key still closes it.
# Usage: saver_e2e.sh PATH_TO_QUORL. Exits 77 (skipped) when Xvfb is not installed.
set -uo pipefail

quorl=${1:?usage: saver_e2e.sh PATH_TO_QUORL}
here=$(cd "$(dirname "$0")" && pwd)
still="$here/../../assets/still.bmp"
faketime_lib=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1

if ! command -v Xvfb >/dev/null; then
    echo "SKIPPED: Xvfb is not installed (scripts/deps.sh installs it); the saver's end-to-end test needs it"
    exit 77
fi
for tool in xdotool xdpyinfo xprop xmessage import python3 openbox; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed"; exit 1; }
done
[ -r "$faketime_lib" ] || { echo "FAIL: $faketime_lib is missing (package libfaketime)"; exit 1; }
[ -x "$quorl" ] || { echo "FAIL: $quorl is not a program"; exit 1; }

work=$(mktemp -d)
xvfb_pid=""
saver_pid=""
all_savers=()
helpers=()  # window manager, panel, popup
cleanup() {
    for pid in "${all_savers[@]}" "${helpers[@]}"; do kill -9 "$pid" 2>/dev/null; done
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# Polls a command every 0.1 s for up to $1 seconds.
wait_for() {
    local limit=$1; shift
    local tries=$((limit * 10))
    while ((tries-- > 0)); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}
running() { kill -0 "$saver_pid" 2>/dev/null; }
stopped() { ! running; }
saver_window() { xdotool search --onlyvisible --name '^Quorl$'; }

# Starts Xvfb with a screen of the given size (WxH) on a free display number (no lock file
# and no socket), in place of the one started before, and points DISPLAY at it.
start_xvfb() {
    local n display=""
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
    for n in $(seq 91 140); do
        if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
    done
    [ -n "$display" ] || { echo "FAIL: no free X display number"; exit 1; }
    # -noreset: the server would otherwise reset when its last client leaves, and refuse the
    # next saver for a moment.
    Xvfb "$display" -screen 0 "${1}x24" -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    export DISPLAY=$display
    wait_for 10 xdpyinfo || { echo "FAIL: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
}
start_xvfb 1920x1080

# Starts the saver at the given local time; the saver is the direct child, so its pid is ours.
start_saver() {
    env LD_PRELOAD="$faketime_lib" FAKETIME="@$1" FAKETIME_DONT_FAKE_MONOTONIC=1 \
        ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0:detect_leaks=0" \
        "$quorl" "${@:2}" >"$work/saver.log" 2>&1 &
    saver_pid=$!
    all_savers+=("$saver_pid")
    if ! wait_for 15 saver_window; then
        fail "the saver's window did not appear"; cat "$work/saver.log"; stop_saver; return 1
    fi
}
# Waits up to $1 seconds for the saver to end; true when it ended with status 0.
saver_ends() {
    wait_for "$1" stopped || return 1
    wait "$saver_pid"; local status=$?
    saver_pid=""
    [ "$status" -eq 0 ] || { echo "the saver ended with status $status"; cat "$work/saver.log"; return 1; }
}
stop_saver() {
    [ -n "$saver_pid" ] || return 0
    kill -9 "$saver_pid" 2>/dev/null
    wait "$saver_pid" 2>/dev/null
    saver_pid=""
}
cursor() { python3 "$here/cursor_state.py"; }
# Two screenshots 0.4 s apart checked by check_screen.py (picture|nopicture); a loaded
# machine may draw late, so up to three tries half a second apart.
screen_shows() {
    local attempt
    for attempt in 1 2 3; do
        import -window root -depth 8 "ppm:$work/a.ppm" && sleep 0.4 && import -window root -depth 8 "ppm:$work/b.ppm"
        python3 "$here/check_screen.py" "$work/a.ppm" "$work/b.ppm" "$still" "$1" && return 0
        echo "(try $attempt: not yet as expected)"
        sleep 0.5
    done
    return 1
}

# ---- 1. A day divisible by 5 ----
xdotool mousemove 960 540
[ "$(cursor)" = shown ] || fail "the cursor does not show before the saver starts (the check cannot tell)"
if start_saver "2026-12-25 13:14:15" /s --help -c 5; then
    sleep 1.6  # the labels fill at the first tick of the 1000 ms timer
    screen_shows picture && pass "animation fills the screen, picture centred, clock and date in the corner" \
        || fail "the screen is not as expected on the 25th"
    [ "$(cursor)" = hidden ] && pass "the cursor is hidden" || fail "the cursor shows while the saver runs"
    xdotool key a
    if saver_ends 5; then pass "a key press closes the saver"; else fail "a key press did not close the saver"; fi
    stop_saver
    wait_for 3 test "$(cursor)" = shown && pass "the cursor shows again" || fail "the cursor stays hidden"
fi

# ---- 2. Another day: no picture; movement ----
if start_saver "2026-12-26 08:00:00"; then
    sleep 1.6
    screen_shows nopicture && pass "no picture on the 26th, animation, clock and date" \
        || fail "the screen is not as expected on the 26th"
    xdotool mousemove 300 300
    sleep 0.5
    running && pass "the first movement does not close the saver" || fail "the first movement closed the saver"
    sleep 0.7
    xdotool mousemove 400 420
    if saver_ends 2; then
        pass "a movement 1.2 s after the first closes the saver"
    else
        # A loaded machine can run the 100 ms timer late; say so instead of failing at once.
        for i in 1 2 3; do running && xdotool mousemove $((400 + i * 10)) 420; sleep 0.5; done
        if saver_ends 2; then
            fail "the saver closed only on a later movement: its 100 ms count ran late"
        else
            fail "movement does not close the saver"
        fi
    fi
    stop_saver
fi

# ---- 3. A click ----
if start_saver "2026-12-26 08:00:00"; then
    sleep 0.5
    xdotool mousemove 700 700 click 1
    if saver_ends 5; then pass "a click closes the saver"; else fail "a click did not close the saver"; fi
    stop_saver
fi

# ---- 4. Another screen shape ----
start_xvfb 1280x720
if start_saver "2026-12-26 08:00:00"; then
    sleep 1.6
    screen_shows nopicture && pass "at 1280 x 720 the animation fills the screen, clock and date readable" \
        || fail "the screen is not as expected at 1280 x 720"
    stop_saver
fi

# ---- 5. Under a window manager, with a panel and a popup ----
start_xvfb 1920x1080
openbox >"$work/openbox.log" 2>&1 &
helpers+=($!)
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"; }
wait_for 10 wm_ready || fail "openbox did not start"
python3 "$here/panel.py" 40 >"$work/panel.log" 2>&1 &
helpers+=($!)
panel_reserves() { xprop -root _NET_WORKAREA | grep -q '= 0, 40, 1920, 1040'; }
wait_for 10 panel_reserves || { fail "the panel reserves no room at the top"; cat "$work/panel.log"; }
# A window id as _NET_CLIENT_LIST_STACKING prints it.
hex() { printf '0x%x' "$1"; }
# Where window $1 lies in the stacking order of managed windows (1 = bottom), or -1.
stacked_at() {
    xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //' | tr ',' '\n' |
        awk -v w="$(hex "$1")" '{ gsub(/ /, "") } $0 == w { print NR; found = 1 } END { if (!found) print -1 }'
}
if start_saver "2026-12-26 08:00:00"; then
    win=$(saver_window | head -n 1)
    # The full-screen state is asked for once the first frame is shown.
    full_screen_above() {
        local state; state=$(xprop -id "$win" _NET_WM_STATE)
        [[ $state == *_NET_WM_STATE_FULLSCREEN* && $state == *_NET_WM_STATE_ABOVE* ]]
    }
    wait_for 5 full_screen_above && pass "under openbox the window is full screen and above others" ||
        fail "window state: $(xprop -id "$win" _NET_WM_STATE)"
    geometry=$(xdotool getwindowgeometry --shell "$win" | tr '\n' ' ')
    [[ $geometry == *"X=0 Y=0 WIDTH=1920 HEIGHT=1080"* ]] && pass "it covers the whole screen, the panel too" ||
        fail "the window's geometry under openbox: $geometry"
    xmessage -name popup -title popup -center "a popup over the saver" >"$work/popup.log" 2>&1 &
    popup=$!
    helpers+=("$popup")
    if wait_for 10 xdotool search --onlyvisible --name '^popup$'; then
        popup_win=$(xdotool search --onlyvisible --name '^popup$' | head -n 1)
        sleep 0.5
        (($(stacked_at "$win") > $(stacked_at "$popup_win"))) && pass "the saver stays above the popup" ||
            fail "the popup came above the saver"
        has_keyboard() { [ "$(xdotool getwindowfocus)" = "$win" ]; }
        wait_for 3 has_keyboard && pass "the saver keeps or takes back the keyboard while the popup is up" ||
            fail "the keyboard stays with $(xdotool getwindowfocus), not the saver ($win)"
    else
        fail "the popup did not appear"
    fi
    kill "$popup" 2>/dev/null
    wait "$popup" 2>/dev/null
    sleep 0.5
    xdotool key a
    if saver_ends 5; then pass "after the popup went, a key closes the saver"; else fail "a key did not close the saver after the popup"; fi
    stop_saver
fi

if ((failures)); then echo "$failures check(s) failed"; exit 1; fi
echo "all checks passed"
