#!/usr/bin/env python3
"""Draws the tiny skin the toolkit tests embed (skin/<number>.bmp, 8-bit)."""
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "skin")
PALETTE = [(255, 255, 255), (255, 0, 0), (0, 255, 0), (0, 0, 255)]


def write_bmp8(number, rows, top_down=False):
    height, width = len(rows), len(rows[0])
    row_bytes = (width + 3) & ~3
    order = rows if top_down else list(reversed(rows))
    pixels = b"".join(bytes(r) + b"\0" * (row_bytes - width) for r in order)
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    offset = 14 + 40 + len(pal)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, -height if top_down else height, 1, 8, 0, len(pixels), 0, 0,
                       len(PALETTE), 0)
    with open(os.path.join(HERE, "%d.bmp" % number), "wb") as f:
        f.write(header + info + pal + pixels)


# 1: 4 x 3, bottom-up; 0 is the white key colour, 1 red, 2 green, 3 blue.
write_bmp8(1, [[1, 2, 3, 0], [0, 1, 2, 3], [3, 0, 1, 2]])
# 2: 5 x 5, all white.
write_bmp8(2, [[0] * 5 for _ in range(5)])
# 3: 3 x 2, stored top-down.
write_bmp8(3, [[1, 2, 3], [3, 2, 1]], top_down=True)
