#!/usr/bin/env python3
"""Draws the job and chunk status pictures of the queue views.

Run from anywhere; writes 16 x 16 and 24 x 24 PNG files under
resources/jobs/ (NAME_16.png, NAME_24.png) and rewrites resources/jobs.qrc,
which serves them as :/Jobs/Resources/jobs/NAME_SIZE.png.
The shapes are drawn in the 48 x 48 space of make_action_icons.py and
scaled down, so they stay bold at the small sizes.
"""
from make_action_icons import arc, circle, line, poly, rect, ring
from status_icons import AMBER, BLUE, DARK, GREEN, GREY, RED, SIZES, WHITE, disc, write_sized_icons

BROWN = (170, 120, 70)


def check(col):
    return [(col, line(13, 25, 21, 33, 7)), (col, line(21, 33, 36, 15, 7))]


def badge(col):
    """A small disc in the lower right corner over another picture."""
    return [(DARK, circle(37, 37, 11)), (col, circle(37, 37, 8.5))]


def folder(col):
    return [(DARK, poly((2, 8), (19, 8), (23, 13), (46, 13), (46, 42), (2, 42))),
            (col, poly((5, 11), (18, 11), (22, 16), (43, 16), (43, 39), (5, 39))),
            (DARK, rect(5, 19, 43, 21))]


def pause_bars(col, x0=12, x1=28, y0=10, y1=38, w=8):
    return [(DARK, rect(x0 - 2, y0 - 2, x0 + w + 2, y1 + 2)), (col, rect(x0, y0, x0 + w, y1)),
            (DARK, rect(x1 - 2, y0 - 2, x1 + w + 2, y1 + 2)), (col, rect(x1, y0, x1 + w, y1))]


COMPLETED = disc(GREEN) + check(WHITE)

ICONS = {
    # Waiting in the queue: a clock.
    "onqueue": disc(GREY) + [(WHITE, ring(24, 24, 13, 4)), (WHITE, line(24, 24, 24, 14, 5)),
                             (WHITE, line(24, 24, 31, 28, 5))],
    # Rendering: a play arrow.
    "started": disc(BLUE) + [(WHITE, poly((18, 12), (36, 24), (18, 36)))],
    "completed": COMPLETED,
    "completedw": COMPLETED + badge(AMBER),
    "completede": COMPLETED + badge(RED),
    "warning": [(DARK, poly((24, 1), (47, 44), (1, 44))), (AMBER, poly((24, 7), (42, 41), (6, 41))),
                (DARK, rect(21.5, 17, 26.5, 31)), (DARK, circle(24, 36, 3))],
    "error": disc(RED) + [(WHITE, line(15, 15, 33, 33, 7)), (WHITE, line(33, 15, 15, 33, 7))],
    "paused": pause_bars(AMBER),
    "locked": [(DARK, arc(24, 20, 11, 9, 0, 180)), (DARK, rect(9.5, 19, 14.5, 24)),
               (DARK, rect(33.5, 19, 38.5, 24)), (GREY, arc(24, 20, 11, 4, 0, 180)),
               (GREY, rect(11, 20, 13, 24)), (GREY, rect(35, 20, 37, 24)),
               (DARK, rect(6, 22, 42, 46)), (AMBER, rect(9, 25, 39, 43)), (DARK, circle(24, 32, 3.5)),
               (DARK, rect(22.5, 32, 25.5, 39))],
    "folder": folder(AMBER),
    "paused_folder": folder(AMBER) + pause_bars(BLUE, 22, 35, 24, 46, 7),
    # A job action (a script or command run for the job): a bolt.
    "action": [(DARK, poly((28, 1), (8, 28), (22, 28), (16, 47), (40, 18), (26, 18), (34, 1))),
               (AMBER, poly((28, 5), (13, 25), (26, 25), (21, 40), (35, 21), (22, 21), (30, 5)))],
    # Moved to the archive: a box with a lid.
    "archived": [(DARK, rect(2, 6, 46, 18)), (BROWN, rect(5, 9, 43, 15)),
                 (DARK, rect(5, 18, 43, 45)), (BROWN, rect(8, 18, 40, 42)),
                 (DARK, rect(17, 23, 31, 28))],
}


def main():
    write_sized_icons(ICONS, SIZES, "jobs", "/Jobs")


if __name__ == "__main__":
    main()
