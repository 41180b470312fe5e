#!/usr/bin/env python3
"""Writes Dayfold's pictures (PNG) from the shapes below.

Run from anywhere: python3 pim/companions/dayfold/res/pictures.py. The PNG
files beside this script are what the resource script compiles; this file
is their source. The boxes' picture has its four panels where the today
screen draws its boxes on the 240 x 294 work area.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), *(['..'] * 4), 'tools'))
from pngwrite import write_png  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
CLEAR = (0, 0, 0, 0)


def png(name, width, height, pixel, alpha=False):
    write_png(os.path.join(HERE, name), width, height, pixel, alpha)


def header(x, y):
    """A band from deep to lighter blue, with a thin light line at its foot."""
    if y >= 57:
        return (200, 220, 240)
    t = y / 57
    return (int(20 + 60 * t), int(50 + 80 * t), int(110 + 90 * t))


# The four panels in the boxes' picture (left, top, right, bottom), each with
# a title strip of 21 pixels above it: the boxes of a 240 x 294 work area,
# less the picture's top at 84.
PANELS = [(16, 30, 115, 99), (131, 30, 230, 99), (16, 134, 115, 199), (131, 134, 230, 199)]


def boxes(x, y):
    for left, top, right, bottom in PANELS:
        if left - 6 <= x < right + 2 and top - 22 <= y < top:
            return (215, 230, 225) if y > top - 21 else (150, 180, 170)
        if left - 6 <= x < right + 2 and top <= y < bottom + 2:
            edge = x in (left - 6, right + 1) or y == bottom + 1
            return (150, 180, 170) if edge else (250, 252, 248)
    return (232, 240, 236)


def glyph(kind, size=16):
    """Small pictures for the box titles, the owner lines and the command bar."""
    def pixel(x, y):
        u, v = (x + 0.5) / size, (y + 0.5) / size
        inside = 0.12 < u < 0.88 and 0.12 < v < 0.88
        if kind == 'owner':  # a head and shoulders
            if (u - 0.5) ** 2 + (v - 0.32) ** 2 < 0.04 or (v > 0.6 and abs(u - 0.5) < 0.35 and v < 0.9):
                return (60, 110, 160, 255)
        elif kind == 'calendar':  # a page with a red top
            if inside:
                return (200, 50, 40, 255) if v < 0.35 else (255, 255, 255, 255) if (x + y) % 4 else (90, 90, 90, 255)
            if 0.1 < u < 0.9 and 0.1 < v < 0.9:
                return (90, 90, 90, 255)
        elif kind == 'inbox':  # an envelope
            if inside:
                return (120, 80, 20, 255) if abs(v - 0.2 - abs(u - 0.5) * 0.8) < 0.07 else (240, 220, 160, 255)
        elif kind == 'tasks':  # a tick in a box
            if inside:
                tick = (u < 0.45 and abs(v - (0.5 + (u - 0.25))) < 0.08) or (u >= 0.4 and abs(v - (0.7 - (u - 0.4) * 1.2)) < 0.08)
                return (30, 130, 50, 255) if tick else (255, 255, 255, 255)
            if 0.06 < u < 0.94 and 0.06 < v < 0.94:
                return (60, 60, 60, 255)
        elif kind == 'phone':
            if abs(u - 0.5) < 0.22 and 0.1 < v < 0.9:
                return (40, 40, 40, 255) if v < 0.2 or v > 0.8 else (120, 170, 220, 255)
        elif kind == 'mail':
            if inside and abs(v - 0.5) < 0.3:
                return (80, 80, 160, 255) if abs(v - 0.3 - abs(u - 0.5) * 0.6) < 0.06 else (230, 230, 250, 255)
        elif kind == 'home':
            if 0.5 < v < 0.9 and abs(u - 0.5) < 0.3 or (v <= 0.5 and abs(u - 0.5) < v * 0.9 - 0.05 and v > 0.1):
                return (170, 80, 50, 255)
        elif kind == 'note':
            if inside:
                return (90, 90, 60, 255) if int(v * 8) % 2 == 0 and 0.25 < v < 0.8 and 0.2 < u < 0.8 else (255, 240, 130, 255)
        elif kind == 'settings':  # a gear: a ring with teeth
            r = ((u - 0.5) ** 2 + (v - 0.5) ** 2) ** 0.5
            if 0.15 < r < 0.32 or (0.3 < r < 0.42 and (int((u + v) * 8) % 2 == 0)):
                return (100, 100, 110, 255)
        elif kind == 'today':  # a sun
            r = ((u - 0.5) ** 2 + (v - 0.5) ** 2) ** 0.5
            if r < 0.22:
                return (250, 190, 40, 255)
            if r < 0.42 and (abs(u - 0.5) < 0.05 or abs(v - 0.5) < 0.05 or abs(abs(u - 0.5) - abs(v - 0.5)) < 0.05):
                return (240, 150, 30, 255)
        return CLEAR
    return pixel


def strip(kinds, size=16):
    pics = [glyph(k, size) for k in kinds]

    def pixel(x, y):
        p = pics[x // size](x % size, y)
        return p[:3] if p[3] else (192, 192, 192)
    return pixel


png('header.png', 240, 59, header)
png('boxes.png', 238, 208, boxes)
png('spare.png', 16, 16, lambda x, y: (232, 240, 236))
png('commands.png', 96, 16, strip(['settings', 'calendar', 'inbox', 'tasks', 'owner', 'note']))
png('today.png', 32, 32, glyph('today', 32), alpha=True)
png('today_small.png', 16, 16, glyph('today'), alpha=True)
for name, kind in [('inbox', 'inbox'), ('calendar', 'calendar'), ('tasks', 'tasks'), ('owner', 'owner'),
                   ('owner_name', 'owner'), ('owner_company', 'home'), ('owner_phone', 'phone'),
                   ('owner_mail', 'mail')]:
    png(name + '.png', 16, 16, glyph(kind), alpha=True)
