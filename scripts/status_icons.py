"""The status pictures of the queue and nodes views: their palette, the
status disc they share and the writer of their sizes and resource file.
The shapes are drawn in the 48 x 48 space of make_action_icons.py."""
import os

from make_action_icons import circle, render
from png_shapes import write_png

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")
SIZES = (16, 24)

WHITE = (250, 250, 250)
DARK = (45, 45, 45)
BLUE = (70, 140, 220)
GREEN = (70, 170, 80)
RED = (215, 70, 60)
AMBER = (235, 165, 40)
GREY = (140, 150, 160)


def disc(col):
    return [(DARK, circle(24, 24, 22)), (col, circle(24, 24, 19))]


def write_sized_icons(icons, sizes, folder, prefix):
    """Writes every icon at every size as resources/FOLDER/NAME_SIZE.png and
    rewrites resources/FOLDER.qrc, which serves them as
    :PREFIX/Resources/FOLDER/NAME_SIZE.png."""
    out = os.path.join(ROOT, folder)
    os.makedirs(out, exist_ok=True)
    files = []
    for name, layers in sorted(icons.items()):
        for size in sizes:
            file = "%s_%d.png" % (name, size)
            write_png(os.path.join(out, file), size, size, render(layers, size))
            files.append(file)
    lines = ['<!DOCTYPE RCC><RCC version="1.0">', '<qresource prefix="%s">' % prefix]
    for file in files:
        lines.append('    <file alias="Resources/%s/%s">%s/%s</file>' % (folder, file, folder, file))
    lines += ['</qresource>', '</RCC>', '']
    with open(os.path.join(ROOT, folder + ".qrc"), "w") as f:
        f.write("\n".join(lines))
