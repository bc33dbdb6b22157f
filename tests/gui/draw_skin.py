#!/usr/bin/env python3
"""Draws the tiny skin the toolkit tests embed (skin/<number>.bmp, 8-bit)."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "skins"))
sys.dont_write_bytecode = True
import bmp8  # noqa: E402

PALETTE = [(255, 255, 255), (255, 0, 0), (0, 255, 0), (0, 0, 255)]


def write_bmp8(number, rows, top_down=False):
    bmp8.write_indexed(os.path.join(HERE, "skin", "%d.bmp" % number), PALETTE, rows, top_down)


# 1: 4 x 3, bottom-up; 0 is the white key colour, 1 red, 2 green, 3 blue.
write_bmp8(1, [[1, 2, 3, 0], [0, 1, 2, 3], [3, 0, 1, 2]])
# 2: 5 x 5, all white.
write_bmp8(2, [[0] * 5 for _ in range(5)])
# 3: 3 x 2, stored top-down.
write_bmp8(3, [[1, 2, 3], [3, 2, 1]], top_down=True)
