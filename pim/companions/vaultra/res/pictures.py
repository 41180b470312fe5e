#!/usr/bin/env python3
"""Writes Vaultra's pictures (PNG) from the shapes below.

Run from anywhere: python3 pim/companions/vaultra/res/pictures.py. The PNG
files beside this script are what the resource script compiles; this file
is their source: a database (a stack of discs) and a storage card, with
arrows for the two directions of copying.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), *(['..'] * 4), 'tools'))
from pngwrite import write_png  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
BAND = (40, 70, 120)
BAND_LIGHT = (90, 130, 185)
DISC = (235, 200, 90)
DISC_EDGE = (150, 110, 30)
CARD = (70, 150, 110)
CARD_EDGE = (30, 80, 55)
WHITE = (255, 255, 255)
ARROW = (200, 60, 40)
CLEAR = (0, 0, 0, 0)


def png(name, width, height, pixel, alpha=False):
    write_png(os.path.join(HERE, name), width, height, pixel, alpha)


def database(x, y, left, top, size):
    """A stack of three discs in a size x size square, or None outside it."""
    u, v = (x - left) / size, (y - top) / size
    if not (0.15 <= u <= 0.85 and 0.1 <= v <= 0.9):
        return None
    for centre in (0.25, 0.5, 0.75):
        if abs(v - centre) < 0.09:
            return DISC_EDGE if abs(v - centre) > 0.06 or u < 0.2 or u > 0.8 else DISC
    return DISC


def card(x, y, left, top, size):
    """A storage card with a cut corner in a size x size square, or None."""
    u, v = (x - left) / size, (y - top) / size
    if not (0.2 <= u <= 0.8 and 0.1 <= v <= 0.9) or (u > 0.65 and v < 0.1 + (u - 0.65)):
        return None
    if u < 0.25 or u > 0.75 or v < 0.15 or v > 0.85:
        return CARD_EDGE
    if 0.3 <= u <= 0.7 and 0.2 <= v <= 0.35:
        return WHITE
    return CARD


def arrow(x, y, size, down):
    """A vertical arrow in a size x size square, or None."""
    u, v = x / size, y / size
    if down:
        v = 1 - v
    if v < 0.45:
        return ARROW if abs(u - 0.5) < v * 0.9 + 0.02 else None
    return ARROW if abs(u - 0.5) < 0.14 and v < 0.95 else None


def header(x, y):
    shade = BAND_LIGHT if (x + y) % 9 == 0 else BAND
    return database(x, y, 70, 1, 26) or card(x, y, 144, 1, 26) or (
        ARROW if 100 <= x <= 138 and abs(y - 14) <= 1 or (130 <= x <= 138 and abs(y - 14) <= 138 - x and x >= 130) else shade)


def icon(size):
    def pixel(x, y):
        c = database(x, y, 0, 0, size) if x < size * 0.6 else None
        c = c or card(x, y, size * 0.35, size * 0.25, size * 0.75)
        return c + (255,) if c else CLEAR
    return pixel


def small_arrow(down):
    def pixel(x, y):
        c = arrow(x, y, 16, down)
        return c + (255,) if c else CLEAR
    return pixel


png('header.png', 240, 28, header)
png('vaultra.png', 32, 32, icon(32), alpha=True)
png('vaultra_small.png', 16, 16, icon(16), alpha=True)
png('to_store.png', 16, 16, small_arrow(False), alpha=True)
png('to_card.png', 16, 16, small_arrow(True), alpha=True)
