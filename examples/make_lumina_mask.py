#!/usr/bin/python3
"""Draws examples/lumina.png, the worked example of quorvalen-measure: a segmented
cross-section of 640 x 400 pixels of 0.5 um, white lumina on a black wall. Wide earlywood
vessels (round, oval, one pressed into a triangle, one irregular), a band of latewood
tracheids flattened to slits, a few specks, and lumina cut by the border."""
import math
import random

from PIL import Image, ImageDraw

random.seed(16)
image = Image.new("L", (640, 400), 0)
draw = ImageDraw.Draw(image)

# Earlywood vessels.
draw.ellipse((30, 30, 110, 110), fill=255)                   # round, 80 px = 40 um
draw.ellipse((140, 40, 250, 100), fill=255)                  # oval
draw.ellipse((280, 25, 340, 115), fill=255)                  # oval, upright
draw.polygon([(380, 110), (460, 110), (420, 41)], fill=255)  # pressed into a triangle
draw.polygon([(500, 40), (560, 30), (600, 70), (580, 115), (520, 110), (495, 80)], fill=255)
draw.ellipse((40, 140, 90, 190), fill=255)
draw.ellipse((120, 135, 200, 195), fill=255)
draw.rectangle((230, 140, 290, 190), fill=255)               # a squarish vessel

# Two vessels in contact through a pit field: one lumen each, the wall between them.
draw.ellipse((320, 135, 380, 195), fill=255)
draw.ellipse((384, 140, 440, 196), fill=255)

# Irregular lumina: a round vessel with tyloses (wall grown into it).
draw.ellipse((470, 130, 560, 220), fill=255)
draw.ellipse((500, 150, 525, 175), fill=0)
draw.ellipse((530, 185, 548, 203), fill=0)

# Latewood: tracheids flattened radially, long and narrow.
for row in range(3):
    for col in range(9):
        x = 30 + col * 64 + random.randint(-3, 3)
        y = 240 + row * 26 + random.randint(-2, 2)
        w = 50 + random.randint(-6, 6)
        h = 6 + random.randint(0, 8) - row * 2
        draw.rounded_rectangle((x, y, x + w, y + max(h, 3)), radius=2, fill=255)

# Specks from the thresholding, and lumina cut by the border.
for x, y in [(600, 160), (612, 200), (450, 225)]:
    draw.rectangle((x, y, x + 1, y + 1), fill=255)
draw.ellipse((-30, 330, 40, 400), fill=255)
draw.ellipse((600, 330, 680, 390), fill=255)
draw.rectangle((300, 360, 360, 399), fill=255)

image.save("examples/lumina.png", optimize=True)
