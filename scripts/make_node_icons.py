#!/usr/bin/env python3
"""Draws the instance and host pictures of the nodes views.

Run from anywhere; writes 16 x 16 and 24 x 24 PNG files under
resources/instances/ (NAME_16.png, NAME_24.png) and rewrites
resources/instances.qrc, which serves them as
:/Instances/Resources/instances/NAME_SIZE.png.
The shapes are drawn in the 48 x 48 space of make_action_icons.py.
"""
from make_action_icons import arc, circle, gear, line, poly, rect, ring
from status_icons import AMBER, BLUE, DARK, GREEN, GREY, RED, SIZES, WHITE, disc, write_sized_icons

PURPLE = (150, 100, 200)


def monitor(col):
    """A screen on a stand, the screen in the status colour."""
    return [(DARK, rect(2, 5, 46, 36)), (col, rect(5, 8, 43, 33)),
            (DARK, rect(20, 36, 28, 42)), (DARK, rect(12, 41, 36, 46))]


def badge(col):
    return [(DARK, circle(37, 35, 11)), (col, circle(37, 35, 8.5))]


def clock(col):
    return disc(col) + [(WHITE, ring(24, 24, 13, 4)), (WHITE, line(24, 24, 24, 14, 5)),
                        (WHITE, line(24, 24, 31, 28, 5))]


def triangle(col):
    return [(DARK, poly((24, 1), (47, 44), (1, 44))), (col, poly((24, 7), (42, 41), (6, 41)))]


ICONS = {
    "idle": monitor(GREEN),
    "started": monitor(BLUE) + [(WHITE, poly((19, 12), (32, 20.5), (19, 29)))],
    "paused": monitor(AMBER) + [(DARK, rect(16, 12, 22, 29)), (DARK, rect(26, 12, 32, 29))],
    "offline": monitor(GREY) + [(RED, line(15, 12, 33, 29, 5)), (RED, line(33, 12, 15, 29, 5))],
    "logged": monitor(GREEN) + badge(BLUE) + [(WHITE, circle(37, 32, 3)), (WHITE, rect(32, 36, 42, 40))],
    "services": monitor(GREY) + badge(AMBER),
    "time": clock(BLUE),
    "python": monitor(GREEN) + badge(PURPLE),
    "norights": disc(RED) + [(WHITE, rect(11, 20, 37, 28))],
    "exclusion": [(DARK, ring(24, 24, 20, 8)), (AMBER, ring(24, 24, 19, 5)),
                  (DARK, line(12, 36, 36, 12, 8)), (AMBER, line(12, 36, 36, 12, 5))],
    "logsview": [(DARK, rect(8, 2, 40, 46)), (WHITE, rect(11, 5, 37, 43))]
    + [(DARK, rect(15, y, 33, y + 3)) for y in (11, 18, 25, 32)],
    "warning": triangle(AMBER) + [(DARK, rect(21.5, 17, 26.5, 31)), (DARK, circle(24, 36, 3))],
    "warningaccepted": triangle(GREY) + [(WHITE, line(14, 29, 21, 36, 5)), (WHITE, line(21, 36, 34, 20, 5))],
    # Host rows: the state of the direct connection and of the node service.
    "hostup": disc(GREEN) + [(WHITE, poly((24, 10), (36, 26), (12, 26))), (WHITE, rect(20, 25, 28, 37))],
    "hostconnecting": disc(AMBER) + [(WHITE, circle(x, 24, 3.5)) for x in (14, 24, 34)],
    "hostdown": disc(RED) + [(WHITE, poly((24, 38), (36, 22), (12, 22))), (WHITE, rect(20, 11, 28, 23))],
    "servicesup": gear(GREEN),
    "servicestop": disc(RED) + [(WHITE, rect(15, 15, 33, 33))],
    "servicesstarting": disc(AMBER) + [(WHITE, arc(24, 24, 12, 5, 0, 270))],
    "hostunknown": disc(GREY) + [(WHITE, circle(24, 24, 5))],
    "broken": disc(RED) + [(WHITE, line(10, 26, 18, 18, 5)), (WHITE, line(18, 18, 26, 30, 5)),
                            (WHITE, line(26, 30, 38, 20, 5))],
}


def main():
    write_sized_icons(ICONS, SIZES, "instances", "/Instances")


if __name__ == "__main__":
    main()
