#!/usr/bin/env python3
"""Draws the yes and no marks of the supported templates list.

Run from the repository root; writes resources/templates/icons/yes_N.png and
no_N.png at the six icon sizes.
"""
import os

from png_shapes import segment_distance, write_png

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "templates", "icons")
SIZES = (16, 24, 32, 48, 128, 256)
SS = 4  # supersampling per axis


def stroke(points, half):
    segs = list(zip(points, points[1:]))

    def distance(x, y):
        return min(segment_distance(x, y, a[0], a[1], b[0], b[1]) for a, b in segs) - half
    return distance


def draw(size, shapes, colour):
    pixels = []
    for py in range(size):
        row = []
        for px in range(size):
            hits = 0
            for sy in range(SS):
                for sx in range(SS):
                    x = (px + (sx + 0.5) / SS) / size
                    y = (py + (sy + 0.5) / SS) / size
                    if any(shape(x, y) <= 0 for shape in shapes):
                        hits += 1
            row.append(colour + (round(255 * hits / (SS * SS)),))
        pixels.append(row)
    return pixels


def main():
    os.makedirs(OUT, exist_ok=True)
    yes = [stroke([(0.18, 0.52), (0.42, 0.76), (0.84, 0.24)], 0.075)]
    no = [stroke([(0.22, 0.22), (0.78, 0.78)], 0.075), stroke([(0.78, 0.22), (0.22, 0.78)], 0.075)]
    for size in SIZES:
        write_png(os.path.join(OUT, "yes_%d.png" % size), size, size, draw(size, yes, (76, 175, 80)))
        write_png(os.path.join(OUT, "no_%d.png" % size), size, size, draw(size, no, (229, 57, 53)))


if __name__ == "__main__":
    main()
