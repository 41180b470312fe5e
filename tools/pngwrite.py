"""The one PNG writer of the resource picture scripts (res/pictures.py of the
programs): 8-bit RGB or RGBA, no filtering, deflated at level 9, so a script
run again writes the same bytes."""
import struct
import zlib


def write_png(path, width, height, pixel, alpha=False):
    """pixel(x, y) gives (r, g, b) or (r, g, b, a); alpha writes RGBA."""
    channels = 4 if alpha else 3
    raw = b''.join(b'\0' + b''.join(bytes(pixel(x, y)[:channels]) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)

    with open(path, 'wb') as out:
        out.write(b'\x89PNG\r\n\x1a\n')
        out.write(chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6 if alpha else 2, 0, 0, 0)))
        out.write(chunk(b'IDAT', zlib.compress(raw, 9)))
        out.write(chunk(b'IEND', b''))
