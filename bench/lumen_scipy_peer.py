#!/usr/bin/python3
"""The vectorised scipy way of the same work, for the speed comparison: label the mask's
4-connected lumina (scipy.ndimage.label), build each lumen's finite-difference Poisson
system (the wall on the pixel faces) with numpy and solve it with spsolve, and give each
lumen's equal-conductance diameter.

    bench/lumen_scipy_peer.py MASK.png PIXEL_MICROMETRES [OUT.txt]

Prints the time taken and, with OUT.txt, writes the diameters one per line."""
import sys
import time

import numpy as np
import scipy.ndimage as ndi
import scipy.sparse as sp
import scipy.sparse.linalg as spla
from PIL import Image

Image.MAX_IMAGE_PIXELS = None


def lumen_diameter(inside, h):
    index = -np.ones(inside.shape, np.int64)
    n = int(inside.sum())
    index[inside] = np.arange(n)
    padded = np.pad(index, 1, constant_values=-1)
    centre = padded[1:-1, 1:-1][inside]
    rows, cols, vals = [], [], []
    diagonal = np.zeros(n)
    for dy, dx in ((-1, 0), (1, 0), (0, -1), (0, 1)):
        neighbour = padded[1 + dy:padded.shape[0] - 1 + dy, 1 + dx:padded.shape[1] - 1 + dx][inside]
        present = neighbour >= 0
        diagonal += np.where(present, 1.0, 2.0) / h ** 2
        rows.append(centre[present])
        cols.append(neighbour[present])
        vals.append(np.full(int(present.sum()), -1.0 / h ** 2))
    rows.append(centre)
    cols.append(centre)
    vals.append(diagonal)
    a = sp.csc_matrix((np.concatenate(vals), (np.concatenate(rows), np.concatenate(cols))), shape=(n, n))
    w = spla.spsolve(a, np.ones(n))
    return (128 * w.sum() * h * h / np.pi) ** 0.25


def main():
    start = time.perf_counter()
    mask = np.asarray(Image.open(sys.argv[1])) != 0
    h = float(sys.argv[2])
    labels, count = ndi.label(mask)
    diameters = []
    for label, where in enumerate(ndi.find_objects(labels), start=1):
        inside = np.pad(labels[where] == label, 1)
        diameters.append(lumen_diameter(inside, h))
    took = time.perf_counter() - start
    print(f"scipy peer: {count} lumina in {took:.2f} s")
    if len(sys.argv) > 3:
        np.savetxt(sys.argv[3], diameters, fmt="%.9g")


main()
