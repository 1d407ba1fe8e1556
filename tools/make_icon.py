#!/usr/bin/env python3
"""Draws the main icon MAINICON of mmmil and writes it as
src/main_window/mmmil.ico (one 32 x 32 image, 16 colours, with a
transparency mask) and src/main_window/mmmil.png (the same image, for the
desktop's icon theme).

The picture: a yellow ruler with black ticks above a double arrow whose left
half is green (the millimetre field's colour) and right half blue (the mil
field's). Run it from the repository's top directory; the output is the same
on every run.
"""

import struct
import zlib

SIZE = 32

# The 16 colours of the standard VGA palette, as (red, green, blue).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, GREEN, SILVER, GREY, YELLOW, BLUE, WHITE = 0, 2, 7, 8, 11, 12, 15
CLEAR = None


def draw():
    pixels = [[CLEAR] * SIZE for _ in range(SIZE)]

    def put(x, y, colour):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            pixels[y][x] = colour

    # The ruler: rows 3 to 13, columns 1 to 30, with a black outline.
    for y in range(3, 14):
        for x in range(1, 31):
            edge = y in (3, 13) or x in (1, 30)
            put(x, y, BLACK if edge else YELLOW)
    # Ticks hang from the top edge: long every 6 columns, short every 3.
    for x in range(4, 30, 3):
        length = 6 if (x - 4) % 6 == 0 else 3
        for y in range(4, 4 + length):
            put(x, y, BLACK)
    # A shadow under the ruler.
    for x in range(2, 32):
        put(x, 14, GREY)
    for y in range(4, 15):
        put(31, y, GREY)

    # The double arrow: shaft rows 21 to 24, heads reaching rows 17 to 28.
    middle = SIZE // 2
    for x in range(1, 31):
        colour = GREEN if x < middle else BLUE
        from_tip = min(x - 1, 30 - x)  # the heads widen away from the tips
        if from_tip < 6:
            top, bottom = 22 - from_tip, 23 + from_tip
        else:
            top, bottom = 21, 24
        for y in range(top, bottom + 1):
            put(x, y, colour)
    # A white gap between the two halves.
    for y in range(17, 29):
        if pixels[y][middle] is not None:
            put(middle, y, WHITE)
    return pixels


def ico(pixels):
    xor_rows = []
    and_rows = []
    for y in reversed(range(SIZE)):  # bottom-up, as bitmaps are stored
        row = pixels[y]
        nibbles = [BLACK if c is CLEAR else c for c in row]
        xor_rows.append(bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, SIZE, 2)))
        mask = 0
        for x, c in enumerate(row):
            if c is CLEAR:
                mask |= 1 << (SIZE - 1 - x)
        and_rows.append(struct.pack(">I", mask))
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 4, 0,
                         len(b"".join(xor_rows)) + len(b"".join(and_rows)), 0, 0, 16, 0)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    image = header + palette + b"".join(xor_rows) + b"".join(and_rows)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


def png(pixels):
    raw = b""
    for row in pixels:
        raw += b"\x00"
        for c in row:
            raw += bytes((0, 0, 0, 0)) if c is CLEAR else bytes(PALETTE[c] + (255,))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    pixels = draw()
    with open("src/main_window/mmmil.ico", "wb") as out:
        out.write(ico(pixels))
    with open("src/main_window/mmmil.png", "wb") as out:
        out.write(png(pixels))


if __name__ == "__main__":
    main()
