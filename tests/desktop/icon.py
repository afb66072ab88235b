#!/usr/bin/python3
# Reads a window's _NET_WM_ICON and compares each image with the game's own
# icon of that size (DIR/N/subwave.png). Usage: icon.py WINDOW DIR
# Prints the sizes found; fails naming the first image that differs.
import os
import subprocess
import sys

from Xlib import X, display


def png_argb(path):
    """The PNG's pixels as ARGB words, as _NET_WM_ICON holds them."""
    rgba = subprocess.run(["convert", path, "-depth", "8", "rgba:-"], check=True,
                          capture_output=True).stdout
    return [(rgba[i + 3] << 24) | (rgba[i] << 16) | (rgba[i + 1] << 8) | rgba[i + 2]
            for i in range(0, len(rgba), 4)]


def main():
    window, icons = int(sys.argv[1], 0), sys.argv[2]
    d = display.Display()
    prop = d.create_resource_object("window", window).get_full_property(
        d.intern_atom("_NET_WM_ICON"), X.AnyPropertyType)
    if prop is None:
        print("no _NET_WM_ICON")
        return 1
    data = list(prop.value)
    images = {}
    while len(data) >= 2:
        w, h = data[0], data[1]
        images[(w, h)] = data[2:2 + w * h]
        data = data[2 + w * h:]
    wanted = sorted(int(n) for n in os.listdir(icons) if n.isdigit())
    found = sorted(images)
    if found != [(n, n) for n in wanted]:
        print("sizes %s, wanted the game's %s" % (found, wanted))
        return 1
    for n in wanted:
        # A clear pixel's colour is nobody's business.
        own = [p if p >> 24 else 0 for p in png_argb(os.path.join(icons, str(n), "subwave.png"))]
        got = [p & 0xFFFFFFFF if p >> 24 & 0xFF else 0 for p in images[(n, n)]]
        if own != got:
            print("the %d x %d image is not the game's" % (n, n))
            return 1
    print(" ".join("%d" % n for n in wanted) + " px")
    return 0


sys.exit(main())
