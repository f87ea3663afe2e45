#!/usr/bin/python3
"""Writes a benchmark mask: a grid of lumina (ellipses of varied axes and angle, some
flattened like latewood tracheids) on a wall, as an 8-bit PNG.

    bench/lumen_masks.py OUT.png SIDE SPACING ACROSS

SIDE x SIDE pixels, one lumen every SPACING pixels, about ACROSS pixels across."""
import sys

import numpy as np
from PIL import Image

Image.MAX_IMAGE_PIXELS = None


def main():
    out, side, spacing, across = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
    rng = np.random.default_rng(16)
    mask = np.zeros((side, side), np.uint8)
    r = int(spacing // 2)
    yy, xx = np.mgrid[-r:r, -r:r] + 0.5
    count = 0
    for top in range(0, side - spacing + 1, spacing):
        for left in range(0, side - spacing + 1, spacing):
            a = across / 2 * rng.uniform(0.8, 1.15)
            b = a * rng.uniform(0.45, 1.0)
            t = rng.uniform(0, np.pi)
            u = xx * np.cos(t) + yy * np.sin(t)
            v = -xx * np.sin(t) + yy * np.cos(t)
            mask[top:top + 2 * r, left:left + 2 * r] |= ((u / a) ** 2 + (v / b) ** 2 < 1).astype(np.uint8) * 255
            count += 1
    Image.fromarray(mask).save(out, optimize=False, compress_level=1)
    print(f"{out}: {side} x {side} pixels, {count} lumina")


main()
