#!/usr/bin/env python3
"""Writes the shell's file icons (PNG with alpha) from the pixel art below.

Run from anywhere: python3 platform/shell/res/pictures.py. The PNG files
beside this script are what the resource script compiles; this file is their
source. One letter a pixel; '.' is transparent. file_icons16.png holds the
small icons side by side, file_icons32.png the same art at twice the size.
"""
import os
import struct
import zlib

PALETTE = {
    'k': (0, 0, 0), 'w': (255, 255, 255), 'g': (128, 128, 128), 's': (192, 192, 192),
    'y': (255, 255, 0), 'Y': (192, 160, 0), 'b': (0, 0, 255), 'B': (0, 0, 128),
    'G': (0, 128, 0), 'r': (192, 0, 0), 'c': (0, 160, 224), 'l': (160, 208, 160),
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


WORKBOOK = """
..kkkkkkkkk.....
..kwwwwwwwkk....
..kwwwwwwwkwk...
..kwwwwwwwkkkk..
..kGGGGGGGGGGk..
..kGlllGlllGGk..
..kGGGGGGGGGGk..
..kGwwwGwwwGwk..
..kGGGGGGGGGGk..
..kGwwwGwwwGwk..
..kGGGGGGGGGGk..
..kGwwwGwwwGwk..
..kGGGGGGGGGGk..
..kwwwwwwwwwwk..
..kkkkkkkkkkkk..
................
"""

PICTURE = """
................
................
kkkkkkkkkkkkkkkk
kcccccccccccccck
kccccccccccyyyck
kccccccccccyyyck
kcccccccccccccck
kcccccccGcccccck
kccccccGGGccccck
kccccGGGGGcccGck
kcccGGGGGGGcGGGk
kccGGGGGGGGGGGGk
kcGGGGGGGGGGGGGk
kkkkkkkkkkkkkkkk
................
................
"""

TEXT = """
..kkkkkkkkk.....
..kwwwwwwwkk....
..kwwwwwwwkwk...
..kwwwwwwwkkkk..
..kwbbbbbbwwwk..
..kwwwwwwwwwwk..
..kwbbbbbbbbwk..
..kwwwwwwwwwwk..
..kwbbbbbbbbwk..
..kwwwwwwwwwwk..
..kwbbbbbbbbwk..
..kwwwwwwwwwwk..
..kwbbbbbwwwwk..
..kwwwwwwwwwwk..
..kkkkkkkkkkkk..
................
"""

PROGRAM = """
................
................
kkkkkkkkkkkkkkkk
kBBBBBBBBBBBwrwk
kBBBBBBBBBBBwwwk
kkkkkkkkkkkkkkkk
kwwwwwwwwwwwwwwk
kwsssswwwwwwwwwk
kwwwwwwwwwwwwwwk
kwsssssswwwwwwwk
kwwwwwwwwwwwwwwk
kwssswwwwwwwwwwk
kwwwwwwwwwwwwwwk
kkkkkkkkkkkkkkkk
................
................
"""

SHORTCUT = """
................
................
................
................
................
................
.......kkkkkkkkk
.......kwwwwwwwk
.......kwwkkkkwk
.......kwwwkkkwk
.......kwwkkkkwk
.......kwkkkwkwk
.......kwkkwwwwk
.......kwwwwwwwk
.......kkkkkkkkk
................
"""


def art(text):
    rows = [line.strip() for line in text.strip().splitlines()]
    assert len(rows) == 16 and all(len(r) == 16 for r in rows), rows
    return rows


def png(path, pictures, scale):
    rows = [''.join(p[y] for p in pictures) for y in range(16)]
    raw = b''
    for r in rows:
        line = b'\x00'
        for c in r:
            pixel = bytes((0, 0, 0, 0)) if c == '.' else bytes(PALETTE[c] + (255,))
            line += pixel * scale
        raw += line * scale  # each copy of the row keeps its filter byte

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)

    head = struct.pack('>IIBBBBB', len(rows[0]) * scale, 16 * scale, 8, 6, 0, 0, 0)
    data = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', head) + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')
    with open(path, 'wb') as f:
        f.write(data)


here = os.path.dirname(os.path.abspath(__file__))
# The kinds in the order of the system image list (FileKind in file_icons.cpp);
# the first three are also the control tour's pictures.
KINDS = [FOLDER, FILE, CARD, WORKBOOK, PICTURE, TEXT, PROGRAM, SHORTCUT]
png(os.path.join(here, 'file_icons16.png'), [art(k) for k in KINDS], 1)
png(os.path.join(here, 'file_icons32.png'), [art(k) for k in KINDS], 2)
