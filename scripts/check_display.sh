#!/usr/bin/env bash
# Succeeds when this session has a display the saver can open; otherwise says so in one line.
# Only a local X server's socket or a Wayland socket is looked for: a remote X display
# (host:0) is taken on trust.
x11=""
if [ -n "${DISPLAY:-}" ]; then
  case "$DISPLAY" in
    :*|unix:*) n="${DISPLAY#*:}"; n="${n%%.*}"; [ -S "/tmp/.X11-unix/X$n" ] && exit 0
               x11="DISPLAY=$DISPLAY has no X server (no /tmp/.X11-unix/X$n)" ;;
    *) exit 0 ;;
  esac
else
  x11="DISPLAY is not set"
fi
wayland=""
if [ -n "${WAYLAND_DISPLAY:-}" ]; then
  sock="$WAYLAND_DISPLAY"
  [ "${sock#/}" = "$sock" ] && sock="${XDG_RUNTIME_DIR:-/run/user/$(id -u)}/$sock"
  [ -S "$sock" ] && exit 0
  wayland="WAYLAND_DISPLAY=$WAYLAND_DISPLAY has no compositor (no $sock)"
else
  wayland="WAYLAND_DISPLAY is not set"
fi
echo "quorl: no display to open: $x11 and $wayland; run it in a desktop session, or try it under Xvfb: Xvfb :99 & DISPLAY=:99 ./run.sh" >&2
exit 1
