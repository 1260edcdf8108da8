#!/usr/bin/env python3
"""A panel for the end-to-end test: a dock window along the top of the screen that
reserves its height (a strut), as a desktop's panel does, so that a window manager keeps
ordinary and maximised windows below it. Talks to Xlib through ctypes (no module needed);
runs until it is killed.

Usage: panel.py HEIGHT
"""
import ctypes
import ctypes.util
import signal
import sys
import time

xlib = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
xlib.XDefaultScreen.argtypes = [ctypes.c_void_p]
xlib.XRootWindow.restype = ctypes.c_ulong
xlib.XRootWindow.argtypes = [ctypes.c_void_p, ctypes.c_int]
xlib.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
xlib.XCreateSimpleWindow.restype = ctypes.c_ulong
xlib.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                     ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
xlib.XInternAtom.restype = ctypes.c_ulong
xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
xlib.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                 ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
xlib.XStoreName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_char_p]
xlib.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
xlib.XFlush.argtypes = [ctypes.c_void_p]

XA_ATOM, XA_CARDINAL, PROP_MODE_REPLACE = 4, 6, 0


def main():
    height = int(sys.argv[1]) if len(sys.argv) > 1 else 30
    display = xlib.XOpenDisplay(None)
    if not display:
        sys.exit("panel.py: cannot open the display")
    screen = xlib.XDefaultScreen(display)
    root = xlib.XRootWindow(display, screen)
    width = xlib.XDisplayWidth(display, screen)
    window = xlib.XCreateSimpleWindow(display, root, 0, 0, width, height, 0, 0, 0x336699)
    xlib.XStoreName(display, window, b"panel")

    def atom(name):
        return xlib.XInternAtom(display, name, 0)

    dock = (ctypes.c_ulong * 1)(atom(b"_NET_WM_WINDOW_TYPE_DOCK"))
    xlib.XChangeProperty(display, window, atom(b"_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PROP_MODE_REPLACE, dock, 1)
    # left, right, top, bottom, then the start and end of each edge's span
    strut = (ctypes.c_ulong * 12)(0, 0, height, 0, 0, 0, 0, 0, 0, width - 1, 0, 0)
    xlib.XChangeProperty(display, window, atom(b"_NET_WM_STRUT_PARTIAL"), XA_CARDINAL, 32, PROP_MODE_REPLACE,
                         strut, 12)
    xlib.XChangeProperty(display, window, atom(b"_NET_WM_STRUT"), XA_CARDINAL, 32, PROP_MODE_REPLACE, strut, 4)
    xlib.XMapWindow(display, window)
    xlib.XFlush(display)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    while True:
        time.sleep(1)


if __name__ == "__main__":
    main()
