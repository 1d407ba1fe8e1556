#!/usr/bin/env python3
"""Writes a rectangle of an X window dump (xwd, 24 or 32 bits per pixel,
true colour) as a PNG file.

Usage: xwd_to_png.py DUMP.xwd OUT.png X Y WIDTH HEIGHT
"""

import struct
import sys
import zlib


def read_dump(path):
    data = open(path, "rb").read()
    fields = struct.unpack(">25I", data[:100])
    (header_size, version, _format, _depth, width, height, _xoffset, byte_order, _unit,
     _bit_order, _pad, bits_per_pixel, bytes_per_line, _visual, red_mask, green_mask, blue_mask,
     _bits_per_rgb, _entries, colours) = fields[:20]
    if version != 7 or bits_per_pixel not in (24, 32):
        raise SystemExit("%s: not a true-colour dump of 24 or 32 bits per pixel" % path)
    pixels = header_size + 12 * colours
    step = bits_per_pixel // 8
    order = "<" if byte_order == 0 else ">"

    def channel(value, mask):
        shift = (mask & -mask).bit_length() - 1
        return ((value & mask) >> shift) * 255 // (mask >> shift)

    def pixel(x, y):
        start = pixels + y * bytes_per_line + x * step
        raw = data[start:start + step] + (b"\0" if step == 3 else b"")
        value = struct.unpack(order + "I", raw if order == "<" else raw.rjust(4, b"\0"))[0]
        return bytes((channel(value, red_mask), channel(value, green_mask),
                      channel(value, blue_mask)))

    return width, height, pixel


def main():
    source, target = sys.argv[1], sys.argv[2]
    left, top, width, height = (int(v) for v in sys.argv[3:7])
    dump_width, dump_height, pixel = read_dump(source)
    if left < 0 or top < 0 or left + width > dump_width or top + height > dump_height:
        raise SystemExit("the rectangle lies outside the %dx%d dump" % (dump_width, dump_height))
    raw = b"".join(b"\0" + b"".join(pixel(x, y) for x in range(left, left + width))
                   for y in range(top, top + height))

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body)))

    with open(target, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" +
                  chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                  chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    main()
