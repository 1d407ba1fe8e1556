#!/usr/bin/env python3
"""Draws the icon of mmmil once and renders it at the sizes that desktops use.

The picture: a yellow ruler with black ticks and the digits 1 and 2, above a
double arrow whose left half is green (the millimetre field's colour) and
right half blue (the mil field's). It is drawn on a grid of 16 x 16 units:
at 16 pixels every unit is one pixel, every tick one pixel column and every
digit a 3 x 5 pixel glyph, so nothing is blurred at the smallest size. At
other sizes every edge is rounded to a whole pixel and every line keeps a
whole number of pixels, so ticks stay sharp too.

Writes, from the repository's top directory:
  packaging/icons/hicolor/<n>x<n>/apps/mmmil.png  for n in 16 22 24 32 48 64 128 256
  packaging/icons/hicolor/scalable/apps/mmmil.svg
  src/main_window/mmmil.ico  the main icon MAINICON: 16, 24, 32 and 48 pixels
                             as 32-bit bitmaps, 256 pixels as PNG
  src/main_window/mmmil.png  the window's icon on Linux (32 pixels)
The output is the same on every run. Needs nothing beyond Python 3.
"""

import math
import os
import struct
import zlib

GRID = 16
HICOLOR_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
ICO_SIZES = (16, 24, 32, 48, 256)

YELLOW = (255, 206, 38)
EDGE = (60, 48, 16)
INK = (24, 24, 24)
GREEN = (0, 140, 0)
BLUE = (32, 80, 255)

# Ticks hang from the ruler's top edge every second unit: long ones above the
# digits, a middle one half-way, short ones between.
TICKS = {1: 1, 3: 3, 5: 1, 7: 2, 9: 1, 11: 3, 13: 1, 15: 2}

# Digits on a 3 x 5 grid of unit centres, as polylines.
DIGITS = {
    "1": [[(0, 1), (1, 0), (1, 4)], [(0, 4), (2, 4)]],
    "2": [[(0, 0), (2, 0), (2, 2), (0, 2), (0, 4), (2, 4)]],
}
DIGIT_TOP = 5
LABELS = {3: "1", 11: "2"}  # digit under the long tick at that unit column

ARROW_AXIS = 13.5  # the centre line of the arrow
# The heads widen by one unit per unit: at 16 pixels they are stairs of 1, 3
# and 5 pixels.
ARROW_HEAD = 2.5  # length of each head along the axis
ARROW_HALF_HEIGHT = 2.5
ARROW_SHAFT_HALF = 0.5


def drawing():
    """The drawing in grid units: ("rect", x0, y0, x1, y1, colour),
    ("line", points, width, colour) and ("polygon", points, colour)."""
    shapes = [
        ("rect", 0, 0, GRID, 10, YELLOW),
        ("rect", 0, 0, GRID, 1, EDGE),
        ("rect", 0, 10, GRID, 11, EDGE),
    ]
    for x, length in TICKS.items():
        shapes.append(("rect", x, 1, x + 1, 1 + length, INK))
    for centre, digit in LABELS.items():
        for stroke in DIGITS[digit]:
            points = [(centre - 1 + u + 0.5, DIGIT_TOP + v + 0.5) for u, v in stroke]
            shapes.append(("line", points, 1, INK))
    middle = GRID / 2
    for colour, tip, sign in ((GREEN, 0, 1), (BLUE, GRID, -1)):
        base = tip + sign * ARROW_HEAD
        shapes.append(("polygon", [(tip, ARROW_AXIS), (base, ARROW_AXIS - ARROW_HALF_HEIGHT),
                                   (base, ARROW_AXIS + ARROW_HALF_HEIGHT)], colour))
        shapes.append(("rect", min(base, middle), ARROW_AXIS - ARROW_SHAFT_HALF,
                       max(base, middle), ARROW_AXIS + ARROW_SHAFT_HALF, colour))
    return shapes


class Canvas:
    """Premultiplied RGBA in floats, painted with coverage per pixel."""

    def __init__(self, size):
        self.size = size
        self.pixels = [[0.0, 0.0, 0.0, 0.0] for _ in range(size * size)]

    def blend(self, x, y, colour, coverage):
        if coverage <= 0 or not (0 <= x < self.size and 0 <= y < self.size):
            return
        coverage = min(coverage, 1.0)
        pixel = self.pixels[y * self.size + x]
        keep = 1.0 - coverage
        for channel in range(3):
            pixel[channel] = colour[channel] / 255.0 * coverage + pixel[channel] * keep
        pixel[3] = coverage + pixel[3] * keep

    def rgba_rows(self):
        rows = []
        for y in range(self.size):
            row = bytearray()
            for x in range(self.size):
                r, g, b, a = self.pixels[y * self.size + x]
                if a <= 0:
                    row += b"\0\0\0\0"
                    continue
                row += bytes(min(255, round(c / a * 255)) for c in (r, g, b))
                row.append(round(a * 255))
            rows.append(bytes(row))
        return rows


def render(size):
    scale = size / GRID

    def snap(value):
        return math.floor(value * scale + 0.5)

    def line_width(units):
        return max(1, math.floor(units * scale + 1e-9))

    canvas = Canvas(size)
    for shape in drawing():
        kind = shape[0]
        if kind == "rect":
            _, x0, y0, x1, y1, colour = shape
            left, top = snap(x0), snap(y0)
            # Narrow rectangles (ticks, edges, the shaft) keep a whole line
            # width; the shaft stays centred on the arrow's axis.
            right = left + line_width(x1 - x0) if x1 - x0 <= 1 else snap(x1)
            if y1 - y0 <= 1:
                if (y0 + y1) / 2 == ARROW_AXIS:
                    top = math.floor(ARROW_AXIS * scale - line_width(y1 - y0) / 2 + 0.5)
                bottom = top + line_width(y1 - y0)
            else:
                bottom = snap(y1)
            fill(canvas, left, top, right, bottom, colour)
        elif kind == "line":
            _, points, width, colour = shape
            pixels = line_width(width)
            if pixels < 3:
                paint_pixel_line(canvas, points, pixels, colour, snap)
            else:
                paint_round_line(canvas, [(x * scale, y * scale) for x, y in points], pixels,
                                 colour)
        else:
            _, points, colour = shape
            # Small sizes count the pixel centre alone: the heads become
            # clean stairs instead of blurred slopes.
            paint_polygon(canvas, [(x * scale, y * scale) for x, y in points], colour,
                          samples=1 if scale < 2 else 8)
    return canvas


def fill(canvas, left, top, right, bottom, colour):
    for y in range(top, bottom):
        for x in range(left, right):
            canvas.blend(x, y, colour, 1.0)


def paint_pixel_line(canvas, points, pixels, colour, snap):
    """A thin polyline through unit centres, as whole pixels: a straight run
    is one rectangle of the line's width, so that no gap opens where units
    are not whole pixels."""
    for (ax, ay), (bx, by) in zip(points, points[1:]):
        if ax == bx or ay == by:
            left, top = snap(min(ax, bx) - 0.5), snap(min(ay, by) - 0.5)
            right, bottom = snap(max(ax, bx) - 0.5) + pixels, snap(max(ay, by) - 0.5) + pixels
            fill(canvas, left, top, right, bottom, colour)
            continue
        # A diagonal fills whole unit cells, which touch at their corners.
        steps = round(max(abs(bx - ax), abs(by - ay)))
        for k in range(steps + 1):
            x = ax + (bx - ax) * k / steps - 0.5
            y = ay + (by - ay) * k / steps - 0.5
            fill(canvas, snap(x), snap(y), snap(x + 1), snap(y + 1), colour)


def paint_round_line(canvas, points, pixels, colour):
    """A polyline of a whole number of pixels with round ends and joins."""
    half = pixels / 2
    coverage = {}
    for (ax, ay), (bx, by) in zip(points, points[1:]):
        reach = half + 1
        for y in range(int(min(ay, by) - reach), int(max(ay, by) + reach) + 1):
            for x in range(int(min(ax, bx) - reach), int(max(ax, bx) + reach) + 1):
                distance = segment_distance(x + 0.5, y + 0.5, ax, ay, bx, by) - half
                value = max(0.0, min(1.0, 0.5 - distance))
                if value > coverage.get((x, y), 0.0):
                    coverage[(x, y)] = value
    for (x, y), value in sorted(coverage.items()):
        canvas.blend(x, y, colour, value)


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length2))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def paint_polygon(canvas, points, colour, samples):
    """A convex polygon, with its coverage counted on a grid of samples."""
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    edges = list(zip(points, points[1:] + points[:1]))
    area = sum(ax * by - bx * ay for (ax, ay), (bx, by) in edges)
    orientation = 1 if area > 0 else -1

    def inside(x, y):
        return all(orientation * ((bx - ax) * (y - ay) - (by - ay) * (x - ax)) >= 0
                   for (ax, ay), (bx, by) in edges)

    for y in range(math.floor(min(ys)), math.ceil(max(ys))):
        for x in range(math.floor(min(xs)), math.ceil(max(xs))):
            hits = sum(inside(x + (i + 0.5) / samples, y + (j + 0.5) / samples)
                       for i in range(samples) for j in range(samples))
            canvas.blend(x, y, colour, hits / (samples * samples))


def png(size, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\0" + row for row in rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def ico_bitmap(size, rows):
    """A 32-bit bitmap image of an icon: bottom-up BGRA, then the AND mask."""
    colour = b"".join(bytes(v for i in range(0, len(row), 4)
                            for v in (row[i + 2], row[i + 1], row[i], row[i + 3]))
                      for row in reversed(rows))
    mask_stride = (size + 31) // 32 * 4
    mask = b""
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x in range(size):
            if row[4 * x + 3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(bits)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0,
                         len(colour) + len(mask), 0, 0, 0, 0)
    return header + colour + mask


def ico(images):
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    data = b""
    for size, image in images:
        dimension = 0 if size >= 256 else size
        entries += struct.pack("<BBBBHHII", dimension, dimension, 0, 0, 1, 32, len(image),
                               offset + len(data))
        data += image
    return directory + entries + data


def svg():
    parts = []
    for shape in drawing():
        kind = shape[0]
        if kind == "rect":
            _, x0, y0, x1, y1, colour = shape
            parts.append('  <rect x="%g" y="%g" width="%g" height="%g" fill="%s"/>' %
                         (x0, y0, x1 - x0, y1 - y0, hex_colour(colour)))
        elif kind == "line":
            _, points, width, colour = shape
            parts.append('  <polyline points="%s" fill="none" stroke="%s" stroke-width="%g" '
                         'stroke-linecap="round" stroke-linejoin="round"/>' %
                         (" ".join("%g,%g" % p for p in points), hex_colour(colour), width))
        else:
            _, points, colour = shape
            parts.append('  <polygon points="%s" fill="%s"/>' %
                         (" ".join("%g,%g" % p for p in points), hex_colour(colour)))
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" '
            'viewBox="0 0 %d %d">\n%s\n</svg>\n' % (GRID, GRID, "\n".join(parts)))


def hex_colour(colour):
    return "#%02x%02x%02x" % colour


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)


def main():
    rows = {size: render(size).rgba_rows() for size in sorted(set(HICOLOR_SIZES + ICO_SIZES))}
    for size in HICOLOR_SIZES:
        write("packaging/icons/hicolor/%dx%d/apps/mmmil.png" % (size, size), png(size, rows[size]))
    write("packaging/icons/hicolor/scalable/apps/mmmil.svg", svg().encode())
    images = [(size, png(size, rows[size]) if size >= 256 else ico_bitmap(size, rows[size]))
              for size in ICO_SIZES]
    write("src/main_window/mmmil.ico", ico(images))
    write("src/main_window/mmmil.png", png(32, rows[32]))


if __name__ == "__main__":
    main()
