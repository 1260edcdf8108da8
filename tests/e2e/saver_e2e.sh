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

# Milliseconds of the wall clock.
now_ms() { local t=${EPOCHREALTIME/[.,]/}; echo $((t / 1000)); }
# Polls a command every 0.1 s until it succeeds or $1 seconds of the wall clock have passed
# (a loaded machine makes each try slow, so the tries are not counted).
wait_for() {
    local deadline=$(($(now_ms) + $1 * 1000)); shift
    while true; do
        "$@" >/dev/null 2>&1 && return 0
        (($(now_ms) < deadline)) || return 1
        sleep 0.1
    done
}
# Polls a command every 0.1 s for $1 seconds; true when it succeeded every time.
holds_for() {
    local deadline=$(($(now_ms) + $1 * 1000)); shift
    while (($(now_ms) < deadline)); do
        "$@" >/dev/null 2>&1 || return 1
        sleep 0.1
    done
}
# How long to wait for what comes as soon as the machine gets to it: generous, as other
# builds and tests may load the machine heavily; a pass never waits that long.
patience=30
running() { kill -0 "$saver_pid" 2>/dev/null; }
stopped() { ! running; }
saver_window() { xdotool search --onlyvisible --name '^Quorl$'; }
window_or_end() { saver_window || stopped; }

# shellcheck source=SCRIPTDIR/xvfb.sh
. "$here/xvfb.sh"
# Starts Xvfb with a screen of the given size (WxH), in place of the one started before, and
# points DISPLAY at it.
start_xvfb() {
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
    : >"$work/xvfb.log"
    # -noreset: the server would otherwise reset when its last client leaves, and refuse the
    # next saver for a moment.
    xvfb_start "${1}x24" "$work/xvfb.log" -noreset || { echo "FAIL: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
}
start_xvfb 1920x1080

# Starts the saver at the given local time; the saver is the direct child, so its pid is ours.
start_saver() {
    env LD_PRELOAD="$faketime_lib" FAKETIME="@$1" FAKETIME_DONT_FAKE_MONOTONIC=1 \
        ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0:detect_leaks=0" \
        "$quorl" "${@:2}" >"$work/saver.log" 2>&1 &
    saver_pid=$!
    all_savers+=("$saver_pid")
    if ! wait_for "$patience" window_or_end || stopped; then
        fail "the saver's window did not appear"
        stopped && echo "(the saver ended)"
        kill -0 "$xvfb_pid" 2>/dev/null || echo "(the X server is no longer running)"
        cat "$work/saver.log"; stop_saver; return 1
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
# Two screenshots 0.4 s apart checked by check_screen.py (picture|nopicture), taken again
# until they pass: the labels fill at the first tick of the 1000 ms timer, and a loaded
# machine may draw late. Prints the findings of the last check.
screen_shows() {
    shots_pass() {
        import -window root -depth 8 "ppm:$work/a.ppm" && sleep 0.4 && import -window root -depth 8 "ppm:$work/b.ppm" &&
            python3 "$here/check_screen.py" "$work/a.ppm" "$work/b.ppm" "$still" "$1" >"$work/check.log" 2>&1
    }
    wait_for "$patience" shots_pass "$1"; local status=$?
    cat "$work/check.log"
    return $status
}

# ---- 1. A day divisible by 5 ----
xdotool mousemove 960 540
[ "$(cursor)" = shown ] || fail "the cursor does not show before the saver starts (the check cannot tell)"
if start_saver "2026-12-25 13:14:15" /s --help -c 5; then
    screen_shows picture && pass "animation fills the screen, picture centred, clock and date in the corner" \
        || fail "the screen is not as expected on the 25th"
    [ "$(cursor)" = hidden ] && pass "the cursor is hidden" || fail "the cursor shows while the saver runs"
    xdotool key a
    if saver_ends "$patience"; then pass "a key press closes the saver"; else fail "a key press did not close the saver"; fi
    stop_saver
    cursor_shown() { [ "$(cursor)" = shown ]; }
    wait_for "$patience" cursor_shown && pass "the cursor shows again" || fail "the cursor stays hidden"
fi

# ---- 2. Another day: no picture; movement ----
if start_saver "2026-12-26 08:00:00"; then
    screen_shows nopicture && pass "no picture on the 26th, animation, clock and date" \
        || fail "the screen is not as expected on the 26th"
    xdotool mousemove 300 300
    sleep 0.5
    running && pass "the first movement does not close the saver" || fail "the first movement closed the saver"
    sleep 0.7
    xdotool mousemove 400 420
    if saver_ends "$patience"; then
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
    # The click goes to the window once it shows the animation.
    screen_shows nopicture >/dev/null || fail "the screen is not as expected before the click"
    xdotool mousemove 700 700 click 1
    if saver_ends "$patience"; then pass "a click closes the saver"; else fail "a click did not close the saver"; fi
    stop_saver
fi

# ---- 4. Another screen shape ----
start_xvfb 1280x720
if start_saver "2026-12-26 08:00:00"; then
    screen_shows nopicture && pass "at 1280 x 720 the animation fills the screen, clock and date readable" \
        || fail "the screen is not as expected at 1280 x 720"
    stop_saver
fi

# ---- 5. Under a window manager, with a panel and a popup ----
start_xvfb 1920x1080
# Openbox runs its start-up command once it manages the windows there are; the panel starts
# after that.
openbox --startup "touch $work/openbox.ready" >"$work/openbox.log" 2>&1 &
openbox_pid=$!
helpers+=("$openbox_pid")
wm_ready() { [ -e "$work/openbox.ready" ] && xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"; }
wm_ready_or_gone() { wm_ready || ! kill -0 "$openbox_pid"; }
wait_for "$patience" wm_ready_or_gone && wm_ready || { fail "openbox did not start"; cat "$work/openbox.log"; }
python3 "$here/panel.py" 40 >"$work/panel.log" 2>&1 &
helpers+=($!)
panel_reserves() { xprop -root _NET_WORKAREA | grep -q '= 0, 40, 1920, 1040'; }
if ! wait_for "$patience" panel_reserves; then
    fail "the panel reserves no room at the top: $(xprop -root _NET_WORKAREA)"
    kill -0 "$openbox_pid" 2>/dev/null || echo "(openbox is no longer running)"
    cat "$work/panel.log" "$work/openbox.log"
fi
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
    wait_for "$patience" full_screen_above && pass "under openbox the window is full screen and above others" ||
        fail "window state: $(xprop -id "$win" _NET_WM_STATE)"
    geometry() { xdotool getwindowgeometry --shell "$win" | tr '\n' ' '; }
    # The window manager may move the window a moment after it set the state.
    covers_screen() { [[ $(geometry) == *"X=0 Y=0 WIDTH=1920 HEIGHT=1080"* ]]; }
    wait_for "$patience" covers_screen && pass "it covers the whole screen, the panel too" ||
        fail "the window's geometry under openbox: $(geometry)"
    xmessage -name popup -title popup -center "a popup over the saver" >"$work/popup.log" 2>&1 &
    popup=$!
    helpers+=("$popup")
    has_keyboard() { [ "$(xdotool getwindowfocus)" = "$win" ]; }
    if wait_for "$patience" xdotool search --onlyvisible --name '^popup$'; then
        popup_win=$(xdotool search --onlyvisible --name '^popup$' | head -n 1)
        popup_managed() { (($(stacked_at "$popup_win") > 0)); }
        above_popup() { (($(stacked_at "$win") > $(stacked_at "$popup_win"))); }
        # From the moment the window manager stacks the popup, for a second, and again once
        # the keyboard is back.
        wait_for "$patience" popup_managed || fail "the window manager does not stack the popup"
        holds_for 1 above_popup && pass "the saver stays above the popup" ||
            fail "the popup came above the saver: $(xprop -root _NET_CLIENT_LIST_STACKING)"
        wait_for "$patience" has_keyboard && pass "the saver keeps or takes back the keyboard while the popup is up" ||
            fail "the keyboard stays with $(xdotool getwindowfocus), not the saver ($win)"
        above_popup || fail "the popup came above the saver once the keyboard was back"
    else
        fail "the popup did not appear"
    fi
    kill "$popup" 2>/dev/null
    wait "$popup" 2>/dev/null
    # The key goes where the keyboard is once the popup is gone.
    popup_gone() { ! xdotool search --onlyvisible --name '^popup$'; }
    wait_for "$patience" popup_gone || fail "the popup did not go"
    wait_for "$patience" has_keyboard || fail "the keyboard is with $(xdotool getwindowfocus) after the popup went, not the saver"
    xdotool key a
    if saver_ends "$patience"; then pass "after the popup went, a key closes the saver"; else fail "a key did not close the saver after the popup"; fi
    stop_saver
fi

if ((failures)); then echo "$failures check(s) failed"; exit 1; fi
echo "all checks passed"
