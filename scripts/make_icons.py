#!/usr/bin/env python3
"""Draws the console's frame icons, indicator images and pictures.

Run from the repository root; writes PNG files under resources/icons/.
Everything is drawn from simple shapes here, so the pictures need no
outside artwork and can be regenerated at any time.
"""
import math
import os

from png_shapes import segment_distance, write_png

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "icons")
SS = 4  # supersampling per axis


# --- shapes: each is a function (x, y) -> distance outside the shape (<= 0 inside)

def seg(ax, ay, bx, by, half):
    return lambda x, y: segment_distance(x, y, ax, ay, bx, by) - half


def poly(points, half):
    segs = [seg(points[i][0], points[i][1], points[i + 1][0], points[i + 1][1], half)
            for i in range(len(points) - 1)]
    return lambda x, y: min(s(x, y) for s in segs)


def rect(x0, y0, x1, y1):
    def f(x, y):
        dx = max(x0 - x, 0, x - x1)
        dy = max(y0 - y, 0, y - y1)
        if dx == 0 and dy == 0:
            return -min(x - x0, x1 - x, y - y0, y1 - y)
        return math.hypot(dx, dy)
    return f


def disc(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def ring(cx, cy, r, half, a0=0.0, a1=360.0):
    def f(x, y):
        ang = math.degrees(math.atan2(y - cy, x - cx)) % 360
        inside = (a0 <= ang <= a1) if a0 <= a1 else (ang >= a0 or ang <= a1)
        if inside:
            return abs(math.hypot(x - cx, y - cy) - r) - half
        ends = [(cx + r * math.cos(math.radians(a)), cy + r * math.sin(math.radians(a))) for a in (a0, a1)]
        return min(math.hypot(x - ex, y - ey) for ex, ey in ends) - half
    return f


def tri(p0, p1, p2):
    def f(x, y):
        def side(a, b):
            return (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0])
        s = [side(p0, p1), side(p1, p2), side(p2, p0)]
        if all(v >= 0 for v in s) or all(v <= 0 for v in s):
            return -0.5
        return min(seg(*a, *b, 0)(x, y) for a, b in ((p0, p1), (p1, p2), (p2, p0)))
    return f


def union(*shapes):
    return lambda x, y: min(s(x, y) for s in shapes)


def coverage(shape, w, h, grow=0.0):
    cov = []
    for j in range(h):
        row = []
        for i in range(w):
            n = 0
            for sj in range(SS):
                for si in range(SS):
                    if shape(i + (si + 0.5) / SS, j + (sj + 0.5) / SS) <= grow:
                        n += 1
            row.append(n / (SS * SS))
        cov.append(row)
    return cov


def over(dst, src):
    sr, sg, sb, sa = src
    dr, dg, db, da = dst
    a = sa + da * (1 - sa)
    if a == 0:
        return (0, 0, 0, 0)
    mix = lambda s, d: (s * sa + d * da * (1 - sa)) / a
    return (mix(sr, dr), mix(sg, dg), mix(sb, db), a)


def render(w, h, layers):
    """layers: list of (shape, (r, g, b, a 0-1), grow)."""
    img = [[(0.0, 0.0, 0.0, 0.0)] * w for _ in range(h)]
    for shape, (r, g, b, a), grow in layers:
        cov = coverage(shape, w, h, grow)
        for j in range(h):
            for i in range(w):
                c = cov[j][i] * a
                if c > 0:
                    img[j][i] = over(img[j][i], (r, g, b, c))
    return [[(int(round(r)), int(round(g)), int(round(b)), int(round(a * 255))) for r, g, b, a in row]
            for row in img]


LIGHT = (226, 226, 226, 1.0)
HALO = (24, 24, 24, 0.55)
ACCENT = (226, 176, 72, 1.0)


def glyph(shape, colour=LIGHT, w=11, h=11):
    """A light glyph with a soft dark halo, readable on dark and light headers."""
    return render(w, h, [(shape, HALO, 0.9), (shape, colour, 0.0)])


def save(name, w, h, pixels):
    path = os.path.join(OUT, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    write_png(path, w, h, pixels)


def frame_icons():
    t = 0.75
    save("wins/close.png", 11, 11, glyph(union(seg(2.5, 2.5, 8.5, 8.5, t), seg(8.5, 2.5, 2.5, 8.5, t))))
    # store default size: a window outline with a heavier title edge
    save("wins/setsize.png", 11, 11, glyph(union(
        poly([(2, 2.5), (9, 2.5), (9, 9), (2, 9), (2, 2.5)], 0.55), rect(2, 2, 9, 4))))
    save("wins/refresh.png", 11, 11, glyph(union(
        ring(5.5, 5.8, 3.4, 0.65, 300, 200), tri((6.6, 0.6), (9.8, 2.6), (6.4, 4.9)))))
    save("wins/rename.png", 11, 11, glyph(union(
        seg(2.6, 8.4, 8.3, 2.7, 0.85), tri((1.4, 9.6), (1.9, 7.2), (3.8, 9.1)))))
    save("wins/hide.png", 11, 11, glyph(union(
        tri((2, 4), (9, 4), (5.5, 8)))))
    pin = union(disc(5.5, 3.6, 2.4), rect(4.8, 5, 6.2, 9.8), rect(3, 5.2, 8, 6.2))
    save("wins/pin.png", 11, 11, glyph(pin))
    save("wins/pin_pinned.png", 11, 11, glyph(pin, ACCENT))


def indicators():
    box = lambda: poly([(2, 2), (11, 2), (11, 11), (2, 11), (2, 2)], 0.6)
    check = poly([(4, 6.6), (6, 8.8), (9.6, 4.2)], 0.95)
    save("wins/checkbox_unchecked.png", 13, 13, render(13, 13, [(box(), (150, 150, 150, 1.0), 0)]))
    save("wins/checkbox_checked.png", 13, 13, render(13, 13, [
        (box(), (150, 150, 150, 1.0), 0), (check, (110, 170, 230, 1.0), 0)]))
    save("wins/checkbox_indeterminate.png", 13, 13, render(13, 13, [
        (box(), (150, 150, 150, 1.0), 0), (rect(4, 5.6, 9, 7.4), (110, 170, 230, 1.0), 0)]))
    save("wins/radio_off.png", 13, 13, render(13, 13, [(ring(6.5, 6.5, 4.6, 0.6), (150, 150, 150, 1.0), 0)]))
    save("wins/radio_on.png", 13, 13, render(13, 13, [
        (ring(6.5, 6.5, 4.6, 0.6), (150, 150, 150, 1.0), 0), (disc(6.5, 6.5, 2.4), (110, 170, 230, 1.0), 0)]))
    grey = (150, 150, 150, 1.0)
    save("wins/arrow_down.png", 9, 9, render(9, 9, [(tri((1.5, 3), (7.5, 3), (4.5, 6.5)), grey, 0)]))
    save("wins/arrow_up.png", 9, 9, render(9, 9, [(tri((1.5, 6), (7.5, 6), (4.5, 2.5)), grey, 0)]))
    save("wins/arrow_left.png", 9, 9, render(9, 9, [(tri((6, 1.5), (6, 7.5), (2.5, 4.5)), grey, 0)]))
    save("wins/arrow_right.png", 9, 9, render(9, 9, [(tri((3, 1.5), (3, 7.5), (6.5, 4.5)), grey, 0)]))
    save("wins/branch_closed.png", 9, 9, render(9, 9, [(tri((3, 1.5), (3, 7.5), (6.5, 4.5)), grey, 0)]))
    save("wins/branch_open.png", 9, 9, render(9, 9, [(tri((1.5, 3), (7.5, 3), (4.5, 6.5)), grey, 0)]))
    # progress chunk: a soft vertical gradient, stretched by the style sheet
    rows = []
    for j in range(16):
        k = j / 15.0
        c = (int(120 - 40 * k), int(170 - 40 * k), int(225 - 35 * k), 255)
        rows.append([c] * 8)
    save("progress.png", 8, 16, rows)
    # shown in place of a view the user may not open
    lock = union(ring(24, 20, 9, 2.2, 180, 360), seg(15, 20, 15, 26, 2.2), seg(33, 20, 33, 26, 2.2),
                 rect(10, 26, 38, 44))
    save("wins/lock.png", 48, 48, render(48, 48, [(lock, (150, 150, 150, 1.0), 0),
                                                  (disc(24, 34, 3), (60, 60, 60, 1.0), 0),
                                                  (rect(23, 34, 25, 40), (60, 60, 60, 1.0), 0)]))


# --- a small stroke alphabet for the word on the pictures (unit box 0..1 x 0..1.4)
LETTERS = {
    "R": [[(0, 1.4), (0, 0), (0.55, 0), (0.8, 0.15), (0.8, 0.55), (0.55, 0.7), (0, 0.7)], [(0.45, 0.7), (0.85, 1.4)]],
    "O": [[(0.4, 0), (0.75, 0.2), (0.85, 0.7), (0.75, 1.2), (0.4, 1.4), (0.1, 1.2), (0, 0.7), (0.1, 0.2), (0.4, 0)]],
    "V": [[(0, 0), (0.42, 1.4), (0.84, 0)]],
    "A": [[(0, 1.4), (0.42, 0), (0.84, 1.4)], [(0.17, 0.9), (0.67, 0.9)]],
    "N": [[(0, 1.4), (0, 0), (0.8, 1.4), (0.8, 0)]],
    "E": [[(0.75, 0), (0, 0), (0, 1.4), (0.75, 1.4)], [(0, 0.7), (0.6, 0.7)]],
    "8": [[(0.4, 0.7), (0.1, 0.55), (0.05, 0.3), (0.2, 0.05), (0.4, 0), (0.6, 0.05), (0.75, 0.3), (0.7, 0.55), (0.4, 0.7),
           (0.05, 0.9), (0.0, 1.15), (0.2, 1.37), (0.4, 1.4), (0.6, 1.37), (0.8, 1.15), (0.75, 0.9), (0.4, 0.7)]],
}


def word(text, x, y, size, half):
    shapes = []
    for ch in text:
        if ch in LETTERS:
            for stroke in LETTERS[ch]:
                shapes.append(poly([(x + px * size, y + py * size) for px, py in stroke], half))
            x += size * 1.2
        else:
            x += size * 0.6
    return union(*shapes)


def emblem(cx, cy, r):
    """Three nested hexagon outlines: the farm's nodes around one dispatcher."""
    def hexagon(rad, half):
        pts = [(cx + rad * math.cos(math.radians(60 * k - 90)), cy + rad * math.sin(math.radians(60 * k - 90)))
               for k in range(7)]
        return poly(pts, half)
    return [hexagon(r, r * 0.06), hexagon(r * 0.62, r * 0.06), disc(cx, cy, r * 0.2)]


def pictures():
    w, h = 400, 300
    parts = emblem(200, 112, 62)
    layers = [(parts[0], (120, 170, 230, 1.0), 0), (parts[1], (200, 200, 200, 1.0), 0),
              (parts[2], ACCENT, 0), (word("ROVANE 8", 118, 200, 22, 2.2), (230, 230, 230, 1.0), 0)]
    fg = render(w, h, layers)
    splash = []
    for j in range(h):
        k = j / (h - 1)
        base = (int(58 - 22 * k), int(60 - 22 * k), int(64 - 22 * k))
        row = []
        for i in range(w):
            r, g, b, a = fg[j][i]
            a /= 255.0
            row.append((int(r * a + base[0] * (1 - a)), int(g * a + base[1] * (1 - a)),
                        int(b * a + base[2] * (1 - a)), 255))
        splash.append(row)
    save("misc/splash.png", w, h, splash)

    bw = bh = 240
    parts = emblem(120, 120, 100)
    faint = lambda v: (v, v, v, 0.22)
    save("misc/background.png", bw, bh, render(bw, bh, [
        (parts[0], faint(200), 0), (parts[1], faint(200), 0), (parts[2], faint(200), 0)]))


if __name__ == "__main__":
    frame_icons()
    indicators()
    pictures()
