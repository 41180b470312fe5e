#!/usr/bin/env python3
"""Writes the common dialogs' pictures (PNG with alpha) from the pixel art below.

Run from anywhere: python3 platform/commdlg/res/pictures.py. The PNG files
beside this script are what the resource script compiles; this file is their
source. One letter a pixel; '.' is transparent.
"""
import os
import struct
import zlib

PALETTE = {
    'k': (0, 0, 0), 'w': (255, 255, 255), 'g': (128, 128, 128), 's': (192, 192, 192),
    'y': (255, 255, 0), 'Y': (192, 160, 0), 'b': (0, 0, 255), 'B': (0, 0, 128),
    'G': (0, 128, 0),
}

FOLDER = """
................
................
.kkkkk..........
kYyyyyk.........
kyyyyyykkkkkkk..
kyYYYYYYYYYYYYk.
kyYyyyyyyyyyyyk.
kyYyyyyyyyyyyyk.
kyYyyyyyyyyyyyk.
kyYyyyyyyyyyyyk.
kyYyyyyyyyyyyyk.
kyYyyyyyyyyyyyk.
kyYyyyyyyyyyyyk.
kkkkkkkkkkkkkkk.
................
................
"""

FILE = """
..kkkkkkkkk.....
..kwwwwwwwkk....
..kwwwwwwwkwk...
..kwwwwwwwkkkk..
..kwggggggwwwk..
..kwwwwwwwwwwk..
..kwggggggggwk..
..kwwwwwwwwwwk..
..kwggggggggwk..
..kwwwwwwwwwwk..
..kwggggggggwk..
..kwwwwwwwwwwk..
..kwgggggwwwwk..
..kwwwwwwwwwwk..
..kkkkkkkkkkkk..
................
"""

CARD = """
................
................
...kkkkkkkkk....
...kGGGGGGGGk...
...kGsGsGsGGGk..
...kGsGsGsGGGk..
...kGGGGGGGGGk..
...kGGGGGGGGGk..
...kGbbbbbbbGk..
...kGbBBBBBbGk..
...kGbbbbbbbGk..
...kGGGGGGGGGk..
...kkkkkkkkkkk..
................
................
................
"""


def art(text):
    rows = [line.strip() for line in text.strip().splitlines()]
    assert len(rows) == 16 and all(len(r) == 16 for r in rows), rows
    return rows


def png(path, pictures):
    rows = [''.join(p[y] for p in pictures) for y in range(16)]
    raw = b''
    for r in rows:
        raw += b'\x00'
        for c in r:
            raw += bytes((0, 0, 0, 0)) if c == '.' else bytes(PALETTE[c] + (255,))

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)

    head = struct.pack('>IIBBBBB', len(rows[0]), 16, 8, 6, 0, 0, 0)
    data = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', head) + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')
    with open(path, 'wb') as f:
        f.write(data)


here = os.path.dirname(os.path.abspath(__file__))
# Folder, file, storage card: the file list's small icons in this order.
png(os.path.join(here, 'places.png'), [art(FOLDER), art(FILE), art(CARD)])
