#!/usr/bin/env python3
"""Draws Quorvalen's two icons: a wood cross-section with a few vessels, the conduits the
program measures, each a dark cell wall around a pale open lumen.

Writes 16-colour (4 bits per pixel) Windows icon files:
  quorvalen.ico  group 107: 32x32 and 16x16 (the class icon and the About box's picture)
  small.ico      group 108: 16x16 (the small class icon)
Run from anywhere: python3 shell/res/make_icons.py  (the files land beside this script).
The output is deterministic, so regenerating leaves the committed files unchanged.

For a Linux desktop the same drawing is also written at the sizes an icon theme uses:
  make_icons.py --png-dir DIR   quorvalen-16.png ... quorvalen-256.png (16 and 32 are the
                                Windows icons' own pixels; larger sizes are drawn afresh at
                                their size, with smooth edges, not scaled up)
  make_icons.py --svg FILE      the drawing as a scalable SVG
"""
import argparse
import os
import struct
import zlib

# The 16-entry palette (red, green, blue). Wood tones first; the rest stay black.
PALETTE = [
    (0x00, 0x00, 0x00),  # 0 unused (masked corners)
    (0x4a, 0x2c, 0x12),  # 1 cell wall, dark
    (0x7a, 0x4e, 0x24),  # 2 cell wall, lit edge
    (0xc8, 0x9a, 0x5e),  # 3 latewood fibres
    (0xdc, 0xb4, 0x78),  # 4 earlywood fibres
    (0xe8, 0xc8, 0x94),  # 5 wood, light
    (0xfb, 0xf4, 0xe4),  # 6 open lumen
    (0xa8, 0x78, 0x40),  # 7 ray
] + [(0, 0, 0)] * 8

WALL, WALL_LIT, LATE, EARLY, LIGHT, LUMEN, RAY = 1, 2, 3, 4, 5, 6, 7

# Vessels as (centre x, centre y, radius x, radius y) in a unit square: round and oval
# lumens of different sizes, as a transverse section of a diffuse-porous wood shows them.
VESSELS_LARGE = [
    (0.31, 0.33, 0.22, 0.24),
    (0.72, 0.26, 0.15, 0.15),
    (0.68, 0.69, 0.22, 0.18),
    (0.22, 0.77, 0.13, 0.15),
    (0.90, 0.90, 0.07, 0.07),
]
VESSELS_SMALL = [
    (0.31, 0.31, 0.25, 0.26),
    (0.77, 0.25, 0.17, 0.17),
    (0.66, 0.72, 0.27, 0.22),
    (0.19, 0.80, 0.14, 0.15),
]


def wood(x, y, size):
    """Background: fibres in bands of early and late wood, and one ray across them."""
    if size >= 32 and x == size // 2 - 1 and (y % 6) != 5:
        return RAY
    band = (y * 8 // size) % 4
    return (LIGHT, EARLY, EARLY, LATE)[band]


def vessel_colour(x, y, size, vessels, wall):
    """Lumen or wall colour where a vessel covers the pixel centre, else None."""
    px, py = (x + 0.5) / size, (y + 0.5) / size
    for cx, cy, rx, ry in vessels:
        dx, dy = px - cx, py - cy
        outer = (dx / rx) ** 2 + (dy / ry) ** 2
        if outer > 1.0:
            continue
        irx, iry = rx - wall / size, ry - wall / size
        inner = (dx / irx) ** 2 + (dy / iry) ** 2
        if inner <= 1.0:
            return LUMEN
        # Light falls from the top left: the wall facing it is a shade lighter.
        return WALL_LIT if dx + dy < 0 else WALL
    return None


def corner_masked(x, y, size):
    """Rounded corners: the outermost pixel of each corner is transparent."""
    last = size - 1
    return (x in (0, last)) and (y in (0, last))


def draw(size, vessels, wall):
    pixels, mask = [], []
    for y in range(size):
        row, mask_row = [], []
        for x in range(size):
            colour = vessel_colour(x, y, size, vessels, wall)
            row.append(colour if colour is not None else wood(x, y, size))
            masked = corner_masked(x, y, size)
            mask_row.append(1 if masked else 0)
            if masked:
                row[-1] = 0
        pixels.append(row)
        mask.append(mask_row)
    return pixels, mask


def padded(row_bytes):
    return row_bytes + b"\0" * (-len(row_bytes) % 4)


def dib(pixels, mask):
    """The icon image: BITMAPINFOHEADER (height doubled for the mask), palette, colour
    rows and mask rows, both bottom-up and padded to 4 bytes."""
    size = len(pixels)
    colour_rows = b""
    mask_rows = b""
    for y in reversed(range(size)):
        row = pixels[y]
        colour_rows += padded(bytes((row[x] << 4) | row[x + 1] for x in range(0, size, 2)))
        bits = mask[y]
        mask_rows += padded(bytes(
            sum(bits[x + i] << (7 - i) for i in range(8)) for x in range(0, size, 8)))
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0,
                         len(colour_rows) + len(mask_rows), 0, 0, 16, 0)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    return header + palette + colour_rows + mask_rows


def icon_file(images):
    """An .ico file: ICONDIR, one ICONDIRENTRY per image, then the images."""
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    entries, data = b"", b""
    for size, image in images:
        entries += struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(image), offset + len(data))
        data += image
    return directory + entries + data


# ---- The drawing at any size, for a desktop's icon theme

THEME_SIZES = (16, 32, 48, 64, 128, 256)
WALL_32 = 1.6  # the wall of the 32-pixel drawing, in pixels: scaled with the size
RAY_DASH = 6   # the ray's dash period in pixels of the 32-pixel drawing
CORNER = 1.5 / 32  # rounded corners: the radius, as a share of the size


def sample(px, py):
    """Palette index of the drawing at (px, py) in the unit square, or None outside the
    rounded corners: the 32-pixel drawing's vessels, bands and ray, continuous."""
    for cx, cy, rx, ry in VESSELS_LARGE:
        dx, dy = px - cx, py - cy
        if (dx / rx) ** 2 + (dy / ry) ** 2 > 1.0:
            continue
        wall = WALL_32 / 32
        if (dx / (rx - wall)) ** 2 + (dy / (ry - wall)) ** 2 <= 1.0:
            return LUMEN
        return WALL_LIT if dx + dy < 0 else WALL
    ray_left = (32 // 2 - 1) / 32
    if ray_left <= px < ray_left + 1 / 32 and (py * 32) % RAY_DASH < RAY_DASH - 1:
        return RAY
    return (LIGHT, EARLY, EARLY, LATE)[int(py * 8) % 4]


def inside_corners(px, py):
    """Whether (px, py) lies inside the square with rounded corners."""
    qx = min(px, 1 - px)
    qy = min(py, 1 - py)
    if qx >= CORNER or qy >= CORNER:
        return True
    return (CORNER - qx) ** 2 + (CORNER - qy) ** 2 <= CORNER ** 2


def rgba_from_icon(pixels, mask):
    """The Windows icon's own pixels as RGBA rows: the same picture at 16 and 32."""
    rows = []
    for row, mask_row in zip(pixels, mask):
        out = bytearray()
        for index, masked in zip(row, mask_row):
            r, g, b = PALETTE[index]
            out += bytes((r, g, b, 0 if masked else 255))
        rows.append(bytes(out))
    return rows


def rgba_drawn(size, samples=4):
    """The drawing at size pixels, each pixel the average of samples x samples points."""
    rows = []
    for y in range(size):
        out = bytearray()
        for x in range(size):
            r = g = b = covered = 0
            for sy in range(samples):
                for sx in range(samples):
                    px = (x + (sx + 0.5) / samples) / size
                    py = (y + (sy + 0.5) / samples) / size
                    if not inside_corners(px, py):
                        continue
                    pr, pg, pb = PALETTE[sample(px, py)]
                    r, g, b, covered = r + pr, g + pg, b + pb, covered + 1
            if covered:
                out += bytes((r // covered, g // covered, b // covered, 255 * covered // samples ** 2))
            else:
                out += bytes(4)
        rows.append(bytes(out))
    return rows


def png(rows):
    """An 8-bit RGBA PNG of the rows (filter 0 on every row)."""
    size = len(rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    raw = b"".join(b"\0" + row for row in rows)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def theme_png(size):
    if size == 32:
        return png(rgba_from_icon(*draw(32, VESSELS_LARGE, 1.6)))
    if size == 16:
        return png(rgba_from_icon(*draw(16, VESSELS_SMALL, 1.1)))
    return png(rgba_drawn(size))


def hex_colour(index):
    return "#%02x%02x%02x" % PALETTE[index]


def svg():
    """The drawing as SVG in a 32-unit square: bands, the dashed ray, the vessels."""
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 32 32">',
             '<title>Quorvalen</title>',
             '<clipPath id="tile"><rect width="32" height="32" rx="1.5"/></clipPath>',
             '<g clip-path="url(#tile)">']
    for band in range(8):
        parts.append('<rect y="%d" width="32" height="4" fill="%s"/>' % (band * 4, hex_colour((LIGHT, EARLY, EARLY, LATE)[band % 4])))
    parts.append('<path d="M15.5 0V32" stroke="%s" stroke-dasharray="%d 1"/>' % (hex_colour(RAY), RAY_DASH - 1))
    for cx, cy, rx, ry in VESSELS_LARGE:
        parts.append('<ellipse cx="%g" cy="%g" rx="%g" ry="%g" fill="%s"/>' % (cx * 32, cy * 32, rx * 32, ry * 32, hex_colour(WALL)))
        # The wall facing the light (top left) a shade lighter: its upper-left half.
        parts.append('<path d="M%g %g A%g %g 0 0 1 %g %g Z" fill="%s"/>' % (
            cx * 32 - rx * 32 * 0.7071, cy * 32 + ry * 32 * 0.7071, rx * 32, ry * 32,
            cx * 32 + rx * 32 * 0.7071, cy * 32 - ry * 32 * 0.7071, hex_colour(WALL_LIT)))
        parts.append('<ellipse cx="%g" cy="%g" rx="%g" ry="%g" fill="%s"/>' % (
            cx * 32, cy * 32, rx * 32 - WALL_32, ry * 32 - WALL_32, hex_colour(LUMEN)))
    parts += ['</g>', '</svg>', '']
    return "\n".join(parts)


def write_theme_icons(png_dir, svg_file):
    if png_dir:
        os.makedirs(png_dir, exist_ok=True)
        for size in THEME_SIZES:
            with open(os.path.join(png_dir, "quorvalen-%d.png" % size), "wb") as out:
                out.write(theme_png(size))
    if svg_file:
        with open(svg_file, "w", encoding="ascii") as out:
            out.write(svg())


def main():
    parser = argparse.ArgumentParser(description="Draws Quorvalen's icons.")
    parser.add_argument("--png-dir", help="write the icon theme's PNG sizes into this folder")
    parser.add_argument("--svg", help="write the scalable icon to this file")
    args = parser.parse_args()
    if args.png_dir or args.svg:
        write_theme_icons(args.png_dir, args.svg)
        return
    here = os.path.dirname(os.path.abspath(__file__))
    large = dib(*draw(32, VESSELS_LARGE, 1.6))
    small = dib(*draw(16, VESSELS_SMALL, 1.1))
    with open(os.path.join(here, "quorvalen.ico"), "wb") as out:
        out.write(icon_file([(32, large), (16, small)]))
    with open(os.path.join(here, "small.ico"), "wb") as out:
        out.write(icon_file([(16, small)]))


if __name__ == "__main__":
    main()
