#!/usr/bin/env python3
"""Draws the console's menu and toolbar icons from simple shapes.

Run from anywhere; writes 48 x 48 PNG files under resources/actions/icons/
and the workspace menu button picture, and rewrites resources/actions.qrc.
"""
import math
import os

from png_shapes import segment_distance, write_png

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")
OUT = os.path.join(ROOT, "actions")
SS = 4  # supersampling per axis


def inside_poly(px, py, pts):
    inside = False
    j = len(pts) - 1
    for i in range(len(pts)):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


# Shapes work in a 48 x 48 space; each returns True where it covers a point.
def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r, w):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) <= w / 2


def arc(cx, cy, r, w, a0, a1):
    def f(x, y):
        if abs(math.hypot(x - cx, y - cy) - r) > w / 2:
            return False
        a = math.degrees(math.atan2(cy - y, x - cx)) % 360
        return (a0 <= a <= a1) if a0 <= a1 else (a >= a0 or a <= a1)
    return f


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def frame(x0, y0, x1, y1, w):
    return lambda x, y: rect(x0, y0, x1, y1)(x, y) and not rect(x0 + w, y0 + w, x1 - w, y1 - w)(x, y)


def line(ax, ay, bx, by, w):
    return lambda x, y: segment_distance(x, y, ax, ay, bx, by) <= w / 2


def poly(*pts):
    return lambda x, y: inside_poly(x, y, pts)


def render(layers, size=48):
    scale = 48.0 / size
    pixels = []
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SS):
                for sx in range(SS):
                    x = (px + (sx + 0.5) / SS) * scale
                    y = (py + (sy + 0.5) / SS) * scale
                    colour = None
                    for col, shape in layers:
                        if shape(x, y):
                            colour = col
                    if colour:
                        acc[0] += colour[0]
                        acc[1] += colour[1]
                        acc[2] += colour[2]
                        acc[3] += 255
            n = SS * SS
            a = acc[3] / n
            if a == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append((int(acc[0] / (acc[3] / 255)), int(acc[1] / (acc[3] / 255)),
                            int(acc[2] / (acc[3] / 255)), int(a)))
        pixels.append(row)
    return pixels


LIGHT = (215, 215, 215)
BLUE = (90, 160, 230)
GREEN = (110, 190, 110)
RED = (220, 90, 80)
AMBER = (230, 170, 60)
GREY = (150, 150, 150)


def gear(col):
    teeth = [rect(21, 4, 27, 12), rect(21, 36, 27, 44), rect(4, 21, 12, 27), rect(36, 21, 44, 27)]
    for a in (45, 135, 225, 315):
        r = math.radians(a)
        cx, cy = 24 + 16 * math.cos(r), 24 - 16 * math.sin(r)
        teeth.append(circle(cx, cy, 4))
    return [(col, t) for t in teeth] + [(col, ring(24, 24, 11, 8))]


ICONS = {
    "configure": gear(LIGHT),
    "refresh_view": [(BLUE, arc(24, 24, 14, 5, 30, 320)), (BLUE, poly((34, 8), (42, 20), (28, 20)))],
    "createview": [(LIGHT, frame(6, 8, 34, 36, 3)), (GREEN, rect(33, 24, 37, 44)), (GREEN, rect(25, 32, 45, 36))],
    "exit": [(LIGHT, frame(6, 6, 28, 42, 3)), (RED, line(18, 24, 42, 24, 4)), (RED, poly((44, 24), (34, 15), (34, 33)))],
    "connect": [(GREEN, line(8, 40, 20, 28, 4)), (GREEN, rect(18, 16, 30, 30)), (GREEN, line(26, 20, 40, 6, 4)),
                (GREEN, line(30, 22, 42, 10, 4))],
    "disconnect": [(RED, line(6, 42, 18, 30, 4)), (RED, rect(14, 22, 22, 34)), (RED, rect(26, 14, 34, 26)),
                   (RED, line(30, 18, 42, 6, 4))],
    "local_prefs": [(LIGHT, line(10, 12, 38, 12, 3)), (LIGHT, line(10, 24, 38, 24, 3)), (LIGHT, line(10, 36, 38, 36, 3)),
                    (BLUE, circle(18, 12, 5)), (BLUE, circle(30, 24, 5)), (BLUE, circle(22, 36, 5))],
    "export_database": [(LIGHT, ring(18, 14, 10, 3)), (LIGHT, frame(8, 14, 28, 38, 3)), (GREEN, line(24, 30, 42, 30, 4)),
                        (GREEN, poly((44, 30), (36, 22), (36, 38)))],
    "import_database": [(LIGHT, ring(30, 14, 10, 3)), (LIGHT, frame(20, 14, 40, 38, 3)), (BLUE, line(4, 30, 22, 30, 4)),
                        (BLUE, poly((26, 30), (18, 22), (18, 38)))],
    "config_dispatcher": [(LIGHT, frame(6, 6, 30, 42, 3)), (LIGHT, line(11, 14, 25, 14, 3)),
                          (LIGHT, line(11, 21, 25, 21, 3)), (AMBER, ring(35, 34, 7, 5)),
                          (AMBER, circle(35, 24, 2.5)), (AMBER, circle(35, 44, 2.5)),
                          (AMBER, circle(25, 34, 2.5)), (AMBER, circle(45, 34, 2.5))],
    "users": [(LIGHT, circle(18, 16, 7)), (LIGHT, poly((6, 42), (8, 28), (28, 28), (30, 42))),
              (BLUE, circle(33, 18, 6)), (BLUE, poly((26, 42), (27, 30), (41, 30), (43, 42)))],
    "pools": [(GREEN, circle(14, 16, 6)), (GREEN, circle(34, 16, 6)), (GREEN, circle(14, 34, 6)), (GREEN, circle(34, 34, 6)),
              (LIGHT, frame(4, 6, 44, 44, 2))],
    "paths": [(AMBER, poly((4, 12), (18, 12), (22, 16), (44, 16), (44, 40), (4, 40)))],
    "mails": [(LIGHT, frame(4, 10, 44, 38, 3)), (LIGHT, line(5, 11, 24, 27, 3)), (LIGHT, line(43, 11, 24, 27, 3))],
    "engine_status": [(GREEN, ring(24, 24, 16, 5)), (GREEN, poly((19, 14), (35, 24), (19, 34)))],
    "soft_restart": [(AMBER, arc(24, 26, 15, 5, 120, 60)), (AMBER, line(24, 4, 24, 22, 5))],
    "config_templates": [(LIGHT, poly((10, 4), (30, 4), (38, 12), (38, 44), (10, 44))), (BLUE, line(15, 18, 33, 18, 3)),
                         (BLUE, line(15, 26, 33, 26, 3)), (BLUE, line(15, 34, 27, 34, 3))],
    "password": [(AMBER, ring(16, 24, 9, 5)), (AMBER, line(24, 24, 44, 24, 5)), (AMBER, line(38, 24, 38, 34, 5)),
                 (AMBER, line(31, 24, 31, 31, 5))],
    "register_host": [(LIGHT, frame(4, 8, 36, 32, 3)), (LIGHT, rect(14, 34, 26, 38)), (GREEN, rect(36, 26, 40, 46)),
                      (GREEN, rect(28, 34, 48, 38))],
    "scanhosts": [(LIGHT, ring(20, 20, 12, 4)), (LIGHT, line(29, 29, 42, 42, 6))],
    "job": [(LIGHT, frame(6, 8, 42, 40, 3)), (BLUE, rect(11, 14, 37, 19)), (BLUE, rect(11, 22, 30, 27)),
            (BLUE, rect(11, 30, 22, 35))],
    "instances": [(LIGHT, frame(6, 6, 42, 18, 3)), (LIGHT, frame(6, 22, 42, 34, 3)), (GREEN, circle(36, 12, 2.5)),
                  (GREEN, circle(36, 28, 2.5)), (LIGHT, rect(20, 36, 28, 42))],
    "logs": [(LIGHT, poly((10, 4), (38, 4), (38, 44), (10, 44))), (GREY, line(15, 14, 33, 14, 3)),
             (GREY, line(15, 22, 33, 22, 3)), (GREY, line(15, 30, 33, 30, 3)), (GREY, line(15, 38, 26, 38, 3))],
    "submission": [(LIGHT, frame(6, 6, 42, 42, 3)), (GREEN, poly((24, 12), (36, 26), (28, 26), (28, 36), (20, 36), (20, 26), (12, 26)))],
    "statistics": [(LIGHT, line(6, 42, 44, 42, 3)), (LIGHT, line(6, 6, 6, 42, 3)), (BLUE, rect(11, 28, 17, 40)),
                   (GREEN, rect(21, 18, 27, 40)), (AMBER, rect(31, 10, 37, 40))],
    "history": [(LIGHT, ring(24, 24, 17, 4)), (LIGHT, line(24, 24, 24, 12, 4)), (LIGHT, line(24, 24, 33, 29, 4))],
    "remote_logs": [(LIGHT, poly((6, 4), (30, 4), (30, 44), (6, 44))), (GREY, line(11, 14, 25, 14, 3)),
                    (GREY, line(11, 22, 25, 22, 3)), (BLUE, ring(34, 32, 8, 4)), (BLUE, line(40, 38, 46, 44, 4))],
    "python": [(BLUE, frame(4, 8, 44, 40, 3)), (BLUE, line(11, 17, 19, 24, 3)), (BLUE, line(19, 24, 11, 31, 3)),
               (AMBER, line(22, 32, 34, 32, 3))],
    "help": [(BLUE, ring(24, 24, 18, 4)), (BLUE, arc(24, 19, 6, 4, 300, 180)), (BLUE, line(24, 25, 24, 30, 4)),
             (BLUE, circle(24, 35, 2.5))],
    "hf": [(AMBER, poly((24, 4), (42, 14), (42, 34), (24, 44), (6, 34), (6, 14))), (LIGHT, rect(15, 14, 19, 34)),
           (LIGHT, rect(29, 14, 33, 34)), (LIGHT, rect(15, 22, 33, 26))],
    "check_updates": [(GREEN, ring(24, 24, 17, 4)), (GREEN, line(15, 25, 22, 32, 4)), (GREEN, line(22, 32, 34, 17, 4))],
    "about": [(LIGHT, ring(24, 24, 18, 4)), (LIGHT, circle(24, 14, 2.8)), (LIGHT, rect(22, 20, 26, 35))],
}


def main():
    icons_dir = os.path.join(OUT, "icons")
    os.makedirs(icons_dir, exist_ok=True)
    for name, layers in sorted(ICONS.items()):
        write_png(os.path.join(icons_dir, name + ".png"), 48, 48, render(layers))
    wsmenu = [(LIGHT, rect(1, 2, 10, 3)), (LIGHT, rect(1, 5, 10, 6)), (LIGHT, rect(1, 8, 10, 9))]
    write_png(os.path.join(OUT, "wsmenu.png"), 11, 11,
              render([(c, (lambda s: (lambda x, y: s(x * 11 / 48, y * 11 / 48)))(sh)) for c, sh in wsmenu], 11))
    lines = ['<!DOCTYPE RCC><RCC version="1.0">', '<qresource prefix="/Actions">']
    # The find button of the log browsers shows the queue's search pictures.
    for size in (16, 24):
        lines.append('    <file alias="Resources/icons/search_%d.png">queue/search_%d.png</file>' % (size, size))
    for name in sorted(ICONS):
        lines.append('    <file alias="Resources/icons/%s.png">actions/icons/%s.png</file>' % (name, name))
    lines += ['</qresource>', '<qresource prefix="/Wins">',
              '    <file alias="Resources/wins/wsmenu.png">actions/wsmenu.png</file>', '</qresource>', '</RCC>', '']
    with open(os.path.join(ROOT, "actions.qrc"), "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
