#!/usr/bin/env python3
"""Writes Beamery's pictures (PNG) from the shapes below.

Run from anywhere: python3 obex/res/pictures.py. The PNG files beside this
script are what the resource script compiles; this file is their source:
two handhelds facing each other with the beam between them.
"""
import os
import struct
import zlib

SKY = (225, 236, 248)
BODY = (60, 72, 96)
SCREEN = (170, 210, 150)
BEAM = (230, 120, 30)
WHITE = (255, 255, 255)


def png(path, width, height, pixel):
    raw = b''.join(b'\0' + b''.join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)

    with open(path, 'wb') as out:
        out.write(b'\x89PNG\r\n\x1a\n')
        out.write(chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b'IDAT', zlib.compress(raw, 9)))
        out.write(chunk(b'IEND', b''))


def scene(width, height):
    dw, dh = max(width // 6, 8), max(height * 2 // 3, 12)
    top = (height - dh) // 2
    left, right = width // 10, width - width // 10 - dw
    mid = top + dh // 3

    def pixel(x, y):
        for x0 in (left, right):
            if x0 <= x < x0 + dw and top <= y < top + dh:
                inner = x0 + 2 <= x < x0 + dw - 2 and top + 3 <= y < top + dh * 2 // 3
                return SCREEN if inner else BODY
        if left + dw < x < right:
            # Three beams fanning out from the left device's port.
            span = right - left - dw
            t = (x - left - dw) / span
            for spread in (-0.25, 0.0, 0.25):
                if abs(y - (mid + spread * t * dh)) < 1.2:
                    return BEAM
        return SKY

    return pixel


here = os.path.dirname(os.path.abspath(__file__))
png(os.path.join(here, 'panel.png'), 200, 110, scene(200, 110))
png(os.path.join(here, 'panel_wide.png'), 150, 68, scene(150, 68))
png(os.path.join(here, 'beamery.png'), 32, 32, scene(32, 32))
