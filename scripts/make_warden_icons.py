#!/usr/bin/env python3
"""Draws the warden's window and tray icon and its services icon.

Run from anywhere; writes PNG files under resources/warden/.
"""
import math
import os

from make_icons import ACCENT, disc, emblem, poly, render, ring
from png_shapes import write_png

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "warden")


def main_icon(size):
    c = size / 2
    parts = emblem(c, c, size * 0.36)
    return render(size, size, [
        (disc(c, c, size * 0.48), (52, 56, 62, 1.0), 0),
        (parts[0], (120, 170, 230, 1.0), 0),
        (parts[1], (210, 210, 210, 1.0), 0),
        (parts[2], ACCENT, 0),
    ])


def services_icon():
    # A cog: the services the warden looks after.
    c, teeth = 8, 8
    pts = []
    for k in range(teeth * 4 + 1):
        a = math.radians(k * 360 / (teeth * 4))
        r = 7.2 if (k // 2) % 2 == 0 else 5.4
        pts.append((c + r * math.cos(a), c + r * math.sin(a)))
    return render(16, 16, [
        (poly(pts, 0.7), (190, 190, 190, 1.0), 0),
        (disc(c, c, 4.6), (190, 190, 190, 1.0), 0),
        (ring(c, c, 2.0, 0.9), (60, 60, 60, 1.0), 0),
    ])


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    for size in (16, 32, 64):
        write_png(os.path.join(OUT, "main_%d.png" % size), size, size, main_icon(size))
    write_png(os.path.join(OUT, "services16.png"), 16, 16, services_icon())
