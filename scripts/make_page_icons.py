#!/usr/bin/env python3
"""Draws the page icons of the console preferences, node settings and
dispatcher preferences dialogs.

Run from anywhere; writes 48 x 48 PNG files under resources/localprefs/,
resources/clientprefs/ and resources/dispprefs/ (NAME_48.png) and rewrites
resources/localprefs.qrc, resources/clientprefs.qrc and
resources/dispprefs.qrc, which serve them as
:/LocalPrefs/Resources/localprefs/NAME_48.png,
:/ClientPrefs/Resources/clientprefs/NAME_48.png and
:/DispPrefs/Resources/dispprefs/NAME_48.png.
The shapes use the palette and the dark outlines of the status pictures, so
they read on light and dark skins alike.
"""
import math

from make_action_icons import circle, line, poly, rect
from make_job_icons import folder
from status_icons import AMBER, BLUE, DARK, GREEN, GREY, RED, WHITE, write_sized_icons

SIZES = (48,)
SLATE = (75, 85, 100)


def gear(cx, cy, body, tip, tooth, hole, teeth=8):
    """A toothed wheel: a disc of radius body with teeth out to tip, each
    tooth 2 * tooth wide, and a hole in the middle."""
    step = 2 * math.pi / teeth

    def f(x, y):
        d = math.hypot(x - cx, y - cy)
        if d < hole or d > tip:
            return False
        if d <= body:
            return True
        a = math.atan2(y - cy, x - cx) + step / 2
        off = (a % step) - step / 2
        return d * abs(math.sin(off)) <= tooth
    return f


def wheel(col, cx=24, cy=24, scale=1.0):
    s = scale
    return [(DARK, gear(cx, cy, 16.5 * s, 22.5 * s, 6.5 * s, 4.5 * s)),
            (col, gear(cx, cy, 14 * s, 20 * s, 4 * s, 7 * s))]


def badge(col, cx=37, cy=36):
    """A disc in the lower right corner over another picture."""
    return [(DARK, circle(cx, cy, 11)), (col, circle(cx, cy, 8.5))]


def paper(lines_col, lines):
    """A sheet with a folded corner and text lines (x1 of each line)."""
    sheet = [(DARK, poly((7, 1), (32, 1), (42, 11), (42, 47), (7, 47))),
             (WHITE, poly((10, 4), (31, 4), (39, 12), (39, 44), (10, 44))),
             (DARK, poly((29, 2), (41, 14), (29, 14))), (GREY, poly((31.5, 6), (37, 11.5), (31.5, 11.5)))]
    for row, x1 in enumerate(lines):
        y = 19 + 7 * row
        sheet.append((lines_col, rect(14, y, x1, y + 3)))
    return sheet


def globe(cx=24, cy=24, r=19.5):
    """The earth in blue with its equator, two parallels and a meridian."""
    def inside(x, y, margin=0.0):
        return math.hypot(x - cx, y - cy) <= r - margin

    def meridian(x, y):
        rx, ry = 0.45 * r, r
        e = math.hypot((x - cx) / rx, (y - cy) / ry)
        return inside(x, y) and abs(e - 1) * rx <= 1.3

    def parallel(dy):
        return lambda x, y: inside(x, y, 2) and abs(y - (cy + dy)) <= 1.2

    return [(DARK, circle(cx, cy, r + 2.5)), (BLUE, circle(cx, cy, r)),
            (WHITE, parallel(0)), (WHITE, parallel(-0.5 * r)), (WHITE, parallel(0.5 * r)),
            (WHITE, meridian), (WHITE, lambda x, y: inside(x, y, 1) and abs(x - cx) <= 1.2)]


def small_globe(cx, cy):
    return badge(BLUE, cx, cy) + [
        (WHITE, rect(cx - 7, cy - 0.9, cx + 7, cy + 0.9)), (WHITE, rect(cx - 0.9, cy - 7, cx + 0.9, cy + 7)),
        (WHITE, lambda x, y: abs(math.hypot((x - cx) / 4.2, (y - cy) / 8.5) - 1) * 4.2 <= 0.9)]


def warning(cx, top, bottom):
    half = (bottom - top) * 0.6
    return [(DARK, poly((cx, top), (cx + half, bottom), (cx - half, bottom))),
            (AMBER, poly((cx, top + 4.5), (cx + half - 3.5, bottom - 2.5), (cx - half + 3.5, bottom - 2.5))),
            (DARK, rect(cx - 1.3, top + 8, cx + 1.3, bottom - 8)), (DARK, circle(cx, bottom - 5, 1.6))]


MAPPINGS = folder(AMBER) + badge(BLUE, 36, 37) + [
    (WHITE, line(30, 37, 38, 37, 3.5)), (WHITE, poly((42, 37), (36.5, 31.5), (36.5, 42.5)))]

LOGS = paper(DARK, (35, 35, 35, 27))

ALARM_CLOCK = [
    (DARK, line(14, 38, 8, 45, 5)), (DARK, line(34, 38, 40, 45, 5)),
    (DARK, circle(10, 10, 8)), (AMBER, circle(10, 10, 5.5)),
    (DARK, circle(38, 10, 8)), (AMBER, circle(38, 10, 5.5)),
    (DARK, circle(24, 27, 19)), (AMBER, circle(24, 27, 16.5)), (WHITE, circle(24, 27, 13)),
    (DARK, line(24, 27, 24, 17, 3)), (DARK, line(24, 27, 31, 31, 3)), (DARK, circle(24, 27, 2.5))]

POWER = [(DARK, circle(24, 24, 22)), (RED, circle(24, 24, 19.5)),
         (WHITE, lambda x, y: abs(math.hypot(x - 24, y - 26) - 11) <= 2.3
          and not (y < 24 and abs(x - 24) < 7)),
         (WHITE, line(24, 9, 24, 24, 4.6))]

CALENDAR = [(DARK, rect(3, 7, 45, 45)), (WHITE, rect(6, 17, 42, 42)), (BLUE, rect(6, 10, 42, 16)),
            (DARK, rect(12, 3, 17, 13)), (DARK, rect(31, 3, 36, 13)),
            (GREEN, line(14, 30, 21, 37, 5.5)), (GREEN, line(21, 37, 35, 22, 5.5))]

SLIDERS = [(DARK, rect(3, 5, 45, 43)), (SLATE, rect(6, 8, 42, 40))]
for _y, _x, _col in ((15, 17, AMBER), (24, 32, GREEN), (33, 23, BLUE)):
    SLIDERS += [(WHITE, line(11, _y, 37, _y, 2.5)), (DARK, circle(_x, _y, 5.5)), (_col, circle(_x, _y, 4))]

QUEUE = []
for _row, (_done, _col) in enumerate(((37, GREEN), (25, BLUE), (14, AMBER))):
    _y = 4 + 14 * _row
    QUEUE += [(DARK, rect(3, _y, 45, _y + 12)), (WHITE, rect(6, _y + 3, 42, _y + 9)),
              (_col, rect(6, _y + 3, _done, _y + 9))]

BOLT = [(DARK, poly((28, 1), (8, 28), (22, 28), (16, 47), (40, 18), (26, 18), (34, 1))),
        (AMBER, poly((28, 5), (13, 25), (26, 25), (21, 40), (35, 21), (22, 21), (30, 5)))]

ENVELOPE = [(DARK, rect(2, 8, 42, 38)), (WHITE, rect(5, 11, 39, 35)),
            (DARK, line(6, 12, 22, 25, 3)), (DARK, line(38, 12, 22, 25, 3))]

MONITOR = [(DARK, rect(3, 6, 45, 36)), (BLUE, rect(6, 9, 42, 33)), (WHITE, rect(8, 11, 22, 13)),
           (DARK, rect(20, 36, 28, 41)), (DARK, rect(11, 41, 37, 45))]

BARS = [(DARK, rect(3, 44, 45, 47)), (DARK, rect(6, 24, 16, 44)), (RED, rect(8, 26, 14, 44)),
        (DARK, rect(19, 8, 29, 44)), (GREEN, rect(21, 10, 27, 44)),
        (DARK, rect(32, 16, 42, 44)), (BLUE, rect(34, 18, 40, 44))]

PALETTE = [(DARK, circle(24, 24, 22)), (AMBER, circle(24, 24, 19.5)), (DARK, circle(31, 31, 6)),
           (WHITE, circle(31, 31, 4)), (RED, circle(14, 18, 4.5)), (GREEN, circle(24, 11, 4.5)),
           (BLUE, circle(35, 17, 4.5)), (WHITE, circle(13, 31, 4.5))]

# Console preferences pages, in list order.
LOCAL_ICONS = {
    "general": MONITOR,
    "job": paper(BLUE, (35, 30, 35, 24)) + badge(GREEN),
    "rc": MONITOR + small_globe(36, 36),
    "alarms": warning(24, 3, 46),
    "colors": BARS,
    "skins": PALETTE,
}

# Node settings pages, in list order.
CLIENT_ICONS = {
    "behaviours": wheel(BLUE),
    "logs": LOGS,
    "network": globe(),
    "config_templates": paper(BLUE, (35, 30, 35, 24)),
    "mappings": MAPPINGS,
    "availability": CALENDAR,
    "shutdown": POWER,
    "wakeup": ALARM_CLOCK,
}

# Dispatcher preferences pages, in list order.
DISP_ICONS = {
    "general": SLIDERS,
    "network": globe(),
    "queue": QUEUE,
    "logs": LOGS,
    "actions": BOLT,
    "logscodes": paper(DARK, (35, 35, 26, 22)) + badge(RED) + [
        (WHITE, rect(35.5, 29.5, 38.5, 37.5)), (WHITE, circle(37, 41.5, 1.9))],
    "procs": wheel(GREY, 19, 19, 0.72) + warning(35, 22, 47),
    "webmail": ENVELOPE + small_globe(36, 37),
    "mappings": MAPPINGS,
}


def main():
    write_sized_icons(LOCAL_ICONS, SIZES, "localprefs", "/LocalPrefs")
    write_sized_icons(CLIENT_ICONS, SIZES, "clientprefs", "/ClientPrefs")
    write_sized_icons(DISP_ICONS, SIZES, "dispprefs", "/DispPrefs")


if __name__ == "__main__":
    main()
