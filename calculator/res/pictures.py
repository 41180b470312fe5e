#!/usr/bin/env python3
"""Writes Numora's pictures (24-bit PNG): the key faces of the four skins, the
program icon and the two pictures of the About box.

Run from anywhere: python3 calculator/res/pictures.py. The PNG files beside
this script are what the resource script compiles; this file is their source.

A key face is 40 x 25: a dark outline with clipped corners, a light bevel on
the top and left, a two-pixel shadow on the bottom and right (the keypad
stretches faces to 40 x 20 by dropping rows, and a one-pixel edge could be
dropped), and a face that darkens slightly downwards. The pressed face is the
same key sunk: the bevel swapped. Each skin's label colours are fixed by the
program; the face tones below were chosen so that every label of the skin
reads against its face, and the script prints each label's contrast ratio.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools'))
from pngwrite import write_png  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
W, H = 40, 25

# skin: (released face, pressed face, released labels, pressed labels);
# labels are digit, operator, Enter and top-row colours of the program.
SKINS = {
    'Army': (183, 182, (196, 202, 166), (226, 229, 203),
             [(71, 79, 63)] * 4, [(90, 106, 73), (255, 0, 255), (255, 0, 0), (50, 50, 50)]),
    'Metal': (186, 185, (226, 229, 233), (206, 210, 216),
              [(50, 50, 50), (128, 128, 255), (255, 0, 0), (50, 50, 250)],
              [(50, 50, 50), (128, 128, 255), (255, 0, 0), (50, 50, 250)]),
    'Black & White': (201, 199, (255, 255, 255), (214, 214, 214), [(0, 0, 0)] * 4, [(0, 0, 0)] * 4),
    'Rubber': (195, 194, (150, 176, 200), (132, 158, 184),
               [(50, 50, 50), (255, 255, 50), (255, 0, 0), (50, 50, 255)],
               [(50, 50, 50), (255, 255, 50), (255, 0, 0), (50, 50, 255)]),
}


def luminance(c):
    def lin(v):
        v /= 255
        return v / 12.92 if v <= 0.03928 else ((v + 0.055) / 1.055) ** 2.4
    r, g, b = (lin(v) for v in c)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def shade(c, f):
    return tuple(max(0, min(255, round(v * f))) for v in c)


def key_face(face, pressed):
    light, dark, outline = shade(face, 1.25), shade(face, 0.62), shade(face, 0.35)
    px = [[face] * W for _ in range(H)]
    for y in range(H):
        f = 1.04 - 0.08 * y / (H - 1)  # a little darker towards the bottom
        for x in range(W):
            px[y][x] = shade(face, f)
    top, bottom = (dark, light) if pressed else (light, dark)
    for x in range(1, W - 1):
        px[1][x] = top
        px[H - 2][x] = bottom
        px[H - 3][x] = bottom if not pressed else px[H - 3][x]
    for y in range(1, H - 1):
        px[y][1] = top
        px[y][W - 2] = bottom
        if not pressed:
            px[y][W - 3] = bottom if y > 1 else px[y][W - 3]
    if pressed:  # sunk: the shadow is two pixels on the top and left
        for x in range(2, W - 2):
            px[2][x] = top
        for y in range(2, H - 2):
            px[y][2] = top
    for x in range(W):
        px[0][x] = outline
        px[H - 1][x] = outline
    for y in range(H):
        px[y][0] = outline
        px[y][W - 1] = outline
    bg = None  # corners take the outline's neighbour so the key looks rounded
    for (x, y) in ((0, 0), (W - 1, 0), (0, H - 1), (W - 1, H - 1)):
        px[y][x] = shade(face, 0.8) if bg is None else bg
    return px


def write_rows(path, px):
    write_png(path, len(px[0]), len(px), lambda x, y: px[y][x])


def calculator_icon(size):
    body, screen, key, dark = (60, 70, 90), (200, 225, 190), (230, 230, 235), (20, 20, 30)
    px = [[(255, 255, 255)] * size for _ in range(size)]
    s = size / 32
    def box(x0, y0, x1, y1, c):
        for y in range(round(y0 * s), round(y1 * s)):
            for x in range(round(x0 * s), round(x1 * s)):
                px[y][x] = c
    box(5, 1, 27, 31, dark)
    box(6, 2, 26, 30, body)
    box(8, 4, 24, 11, screen)
    for r in range(4):
        for c in range(4):
            box(8 + 4 * c, 13 + 4 * r, 11 + 4 * c, 16 + 4 * r, (230, 60, 60) if (r, c) == (3, 3) else key)
    return px


def curve_banner():
    import math
    w, h = 120, 36
    px = [[(255, 255, 255)] * w for _ in range(h)]
    for x in range(w):
        px[h // 2][x] = (160, 160, 160)
    for x in range(w):
        y = round(h / 2 - 14 * math.sin(x / w * 4 * math.pi))
        for dy in (0, 1):
            if 0 <= y + dy < h:
                px[y + dy][x] = (30, 80, 200)
    return px


def main():
    for name, (released_id, pressed_id, released, pressed, rl, pl) in SKINS.items():
        write_rows(os.path.join(HERE, f'key{released_id}.png'), key_face(released, False))
        write_rows(os.path.join(HERE, f'key{pressed_id}.png'), key_face(pressed, True))
        print(f'{name}: released ' + ', '.join(f'{contrast(c, released):.1f}' for c in rl) +
              '; pressed ' + ', '.join(f'{contrast(c, pressed):.1f}' for c in pl) +
              '  (digit, operator, Enter, top row)')
    write_rows(os.path.join(HERE, 'numora.png'), calculator_icon(32))
    write_rows(os.path.join(HERE, 'about204.png'), calculator_icon(48))
    write_rows(os.path.join(HERE, 'about211.png'), curve_banner())


if __name__ == '__main__':
    main()
