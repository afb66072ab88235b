#!/usr/bin/python3
"""What the desktop reads off the game's window, for desktop.sh.

desktop.py icon WINDOW ICONS: the window's _NET_WM_ICON holds the menu entry's
icons (ICONS/SIZE/subwave.png), pixel for pixel, and WM_HINTS no icon.
desktop.py ping WINDOW: the window answers a _NET_WM_PING, within 10 seconds
for a game still loading its files.
desktop.py cover: a window over the whole screen that no manager places and
that takes no focus, so the game under it is covered whole with the keys still
its own; says "covered" once it shows, and stays until killed.
"""
import select
import struct
import sys
import time
import zlib

from Xlib import X, Xutil, display, protocol

d = display.Display()
root = d.screen().root


def atom(name):
    return d.intern_atom(name)


def png_pixels(path):
    """The ARGB pixels of one of the icon tool's PNGs (RGBA, rows unfiltered)."""
    data = open(path, "rb").read()
    at, idat, size = 8, b"", 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            size = struct.unpack(">I", body[:4])[0]
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    pixels = []
    for y in range(size):
        row = raw[y * (size * 4 + 1) + 1:(y + 1) * (size * 4 + 1)]
        for x in range(size):
            r, g, b, a = row[x * 4:x * 4 + 4]
            pixels.append(a << 24 | r << 16 | g << 8 | b)
    return size, pixels


def check_icon(window, icons):
    w = d.create_resource_object("window", window)
    value = w.get_full_property(atom("_NET_WM_ICON"), X.AnyPropertyType).value
    shown = {}
    at = 0
    while at < len(value):
        size = value[at]
        shown[size] = list(value[at + 2:at + 2 + size * size])
        at += 2 + value[at] * value[at + 1]
    for size in (16, 32, 48, 64, 128, 256):
        _, pixels = png_pixels("%s/%d/subwave.png" % (icons, size))
        if shown.get(size) != pixels:
            sys.exit("the window's %d px icon is not the menu entry's" % size)
    hints = w.get_wm_hints()
    if hints and hints.flags & Xutil.IconPixmapHint:
        sys.exit("the window carries an icon pixmap of the library's")


def check_ping(window):
    root.change_attributes(event_mask=X.SubstructureNotifyMask)
    stamp = 4242
    ping = protocol.event.ClientMessage(
        window=window, client_type=atom("WM_PROTOCOLS"),
        data=(32, [atom("_NET_WM_PING"), stamp, window, 0, 0]))
    d.create_resource_object("window", window).send_event(ping, event_mask=0)
    d.flush()
    end = time.time() + 10
    while time.time() < end:
        while d.pending_events():
            e = d.next_event()
            if (e.type == X.ClientMessage and e.client_type == atom("WM_PROTOCOLS")
                    and e.data[1][0] == atom("_NET_WM_PING") and e.data[1][1] == stamp):
                return
        select.select([d], [], [], 0.05)
    sys.exit("no answer to the ping")


def cover():
    screen = d.screen()
    w = root.create_window(0, 0, screen.width_in_pixels, screen.height_in_pixels, 0,
                           screen.root_depth, background_pixel=screen.white_pixel,
                           override_redirect=True, event_mask=X.ExposureMask)
    w.map()
    while d.next_event().type != X.Expose:
        pass
    print("covered", flush=True)
    while True:
        d.next_event()


if sys.argv[1] == "icon":
    check_icon(int(sys.argv[2], 0), sys.argv[3])
elif sys.argv[1] == "ping":
    check_ping(int(sys.argv[2], 0))
else:
    cover()
