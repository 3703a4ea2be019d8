#!/usr/bin/env python3
"""Draws the event type pictures of the logs views.

Run from anywhere; writes NAME_SIZE.png at the six icon sizes under
resources/logs/ and rewrites resources/logs.qrc, which serves them as
:/Logs/Resources/logs/NAME_SIZE.png.
The shapes are drawn in the 48 x 48 space of make_action_icons.py.
"""
from make_action_icons import circle, line, poly, rect
from status_icons import BLUE, DARK, GREEN, GREY, RED, WHITE, disc, write_sized_icons

ICON_SIZES = (16, 24, 32, 48, 128, 256)


def person(col):
    """Head and shoulders."""
    return [(DARK, circle(24, 47, 21)), (col, circle(24, 47, 18)),
            (DARK, circle(24, 16, 12)), (col, circle(24, 16, 9))]


ICONS = {
    # System: a server with its drive bays and power light.
    "host": [(DARK, rect(9, 1, 39, 47)), (GREY, rect(12, 4, 36, 44)),
             (DARK, rect(15, 8, 33, 12)), (DARK, rect(15, 16, 33, 20)),
             (DARK, rect(15, 24, 33, 28)), (GREEN, circle(24, 37, 3.5))],
    # User: a person.
    "logged": person(BLUE),
    # Success: a check mark.
    "idle": disc(GREEN) + [(WHITE, line(13, 25, 21, 33, 7)), (WHITE, line(21, 33, 36, 15, 7))],
    # Failure: a red warning sign.
    "warning": [(DARK, poly((24, 1), (47, 44), (1, 44))), (RED, poly((24, 7), (42, 41), (6, 41))),
                (WHITE, rect(21.5, 17, 26.5, 31)), (WHITE, circle(24, 36, 3))],
}


def main():
    write_sized_icons(ICONS, ICON_SIZES, "logs", "/Logs")


if __name__ == "__main__":
    main()
