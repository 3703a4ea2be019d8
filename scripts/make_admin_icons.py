#!/usr/bin/env python3
"""Draws the pictures of the accounts and pools editors.

Run from anywhere; writes NAME_SIZE.png at the six icon sizes under
resources/users/ and resources/pools/ and rewrites resources/users.qrc and
resources/pools.qrc, which serve them as :/Users/Resources/users/NAME_SIZE.png
and :/Pools/Resources/pools/NAME_SIZE.png.
The shapes are drawn in the 48 x 48 space of make_action_icons.py.
"""
import math

from make_action_icons import circle, poly, rect
from make_log_icons import ICON_SIZES, person
from status_icons import AMBER, BLUE, DARK, GREEN, WHITE, write_sized_icons


def star(cx, cy, outer, inner):
    points = []
    for k in range(10):
        radius = outer if k % 2 == 0 else inner
        angle = math.radians(-90 + 36 * k)
        points.append((cx + radius * math.cos(angle), cy + radius * math.sin(angle)))
    return poly(*points)


def machine(x, col):
    """A narrow tower: one member of a pool."""
    return [(DARK, rect(x, 6, x + 14, 44)), (col, rect(x + 2.5, 8.5, x + 11.5, 41.5)),
            (WHITE, rect(x + 4.5, 13, x + 9.5, 15.5)), (WHITE, rect(x + 4.5, 19, x + 9.5, 21.5))]


USERS = {
    "user": person(BLUE),
    # Every right: the person wears a star.
    "admin": person(BLUE) + [(DARK, circle(36, 36, 12)), (AMBER, circle(36, 36, 9.5)),
                             (WHITE, star(36, 36.5, 7, 3))],
}

POOLS = {
    "pool": machine(2, BLUE) + machine(17, BLUE) + machine(32, BLUE),
    # A member of a pool: one render node.
    "host": [(DARK, rect(2, 5, 46, 36)), (GREEN, rect(5, 8, 43, 33)),
             (DARK, rect(20, 36, 28, 42)), (DARK, rect(12, 41, 36, 46))],
}


def main():
    write_sized_icons(USERS, ICON_SIZES, "users", "/Users")
    write_sized_icons(POOLS, ICON_SIZES, "pools", "/Pools")


if __name__ == "__main__":
    main()
