#!/usr/bin/env python3
"""Writes the reminders' bell icon (16 x 16, PNG with alpha) from the pixel art
below, through the one PNG writer of the resource scripts (tools/pngwrite.py).

Run from anywhere: python3 platform/reminders/res/pictures.py. bell16.png
beside this script is what the resource script compiles; this file is its
source. One letter a pixel; '.' is transparent.
"""
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, '..', '..', '..', 'tools'))
from pngwrite import write_png  # noqa: E402

PALETTE = {
    'k': (48, 48, 16, 255), 'y': (255, 216, 0, 255), 'Y': (200, 150, 0, 255), 'w': (255, 250, 200, 255),
    '.': (0, 0, 0, 0),
}

BELL = """
.......kk.......
......kyyk......
.....kwyyyk.....
....kwyyyyYk....
....kwyyyyYk....
...kwyyyyyyYk...
...kwyyyyyyYk...
...kwyyyyyyYk...
..kwyyyyyyyyYk..
..kwyyyyyyyyYk..
.kwyyyyyyyyyyYk.
.kkkkkkkkkkkkkk.
......kYYk......
.......kk.......
................
................
"""

rows = [r.strip() for r in BELL.strip().splitlines()]
assert len(rows) == 16 and all(len(r) == 16 for r in rows), rows
write_png(os.path.join(here, 'bell16.png'), 16, 16, lambda x, y: PALETTE[rows[y][x]], alpha=True)
