#!/usr/bin/env python3
"""Draws the test editor's skin: 8-bit indexed BMP files in skin/.
Run again after changing the pictures; the files are kept in the tree."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "skins"))
sys.dont_write_bytecode = True
import bmp8  # noqa: E402


def write_bmp8(number, rows, palette):
    bmp8.write_indexed(os.path.join(HERE, "skin", "%d.bmp" % number), palette, rows)


def grid(w, h, fn):
    return [[fn(x, y) for x in range(w)] for y in range(h)]


# One palette for all: 0 key white, 1 black, 2..65 a blue-grey ramp, then accents.
palette = [(255, 255, 255), (0, 0, 0)]
palette += [(20 + i, 28 + i, 40 + 2 * i) for i in range(64)]
accents = {
    "grey": 66, "light": 67, "dark": 68, "red": 69, "darkred": 70, "green": 71, "darkgreen": 72,
    "yellow": 73, "orange": 74, "slot": 75, "edge": 76,
}
palette += [(128, 128, 128), (200, 200, 210), (50, 50, 60), (230, 40, 30), (90, 20, 20), (40, 220, 60),
            (20, 70, 30), (240, 220, 40), (240, 140, 30), (12, 12, 16), (160, 170, 190)]
A = accents

# 900: background 160 x 120, a vertical ramp with a frame and a separator.
def background(x, y):
    if x == 0 or y == 0 or x == 159 or y == 119:
        return A["edge"]
    if x == 50 and 10 < y < 110:
        return A["dark"]
    return 2 + (y * 63) // 119
write_bmp8(900, grid(160, 120, background), palette)

# 901: vertical fader slot 20 x 90.
write_bmp8(901, grid(20, 90, lambda x, y: A["grey"] if x in (9, 10) and 4 <= y < 86 else A["slot"]), palette)
# 902: vertical handle 16 x 10, key-white corners.
def handle(x, y):
    if (x in (0, 15)) and (y in (0, 9)):
        return 0
    if y == 4 or y == 5:
        return A["dark"]
    return A["light"]
write_bmp8(902, grid(16, 10, handle), palette)
# 903: horizontal slider slot 90 x 8.
write_bmp8(903, grid(90, 8, lambda x, y: A["grey"] if y in (3, 4) else A["slot"]), palette)
# 904: horizontal handle 6 x 8, key-white top corners.
write_bmp8(904, grid(6, 8, lambda x, y: 0 if y == 0 and x in (0, 5) else (A["orange"] if x in (2, 3) else A["light"])), palette)
# 905: switch 20 x 24: off (upper half) dark red, on (lower half) green.
def switch(x, y):
    if x in (0, 19) or y in (0, 11, 12, 23):
        return A["edge"]
    return A["darkred"] if y < 12 else A["green"]
write_bmp8(905, grid(20, 24, switch), palette)
# 906 / 907: meter on and off, 6 x 70, LEDs of 3 rows with a dark line between.
def meter_on(x, y):
    if y % 4 == 3 or x in (0, 5):
        return A["slot"]
    return A["red"] if y < 14 else A["yellow"] if y < 28 else A["green"]
write_bmp8(906, grid(6, 70, meter_on), palette)
write_bmp8(907, grid(6, 70, lambda x, y: A["slot"] if y % 4 == 3 or x in (0, 5) else A["darkgreen"]), palette)
