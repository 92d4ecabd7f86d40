#!/usr/bin/env python3
"""Draws examples/sunset.png: a 320 x 240 indexed 8-bit picture (a sky gradient, a sun, hills
and a lake) to try the converter on. Standard library only.

    make_example.py [OUT.png [FIRST_ROW ROWS]]   # ROWS rows of the picture from FIRST_ROW on
"""

import math
import struct
import sys
import zlib
from pathlib import Path

WIDTH, HEIGHT = 320, 240


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write_indexed_png(path, width, height, palette, rows):
    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0))
    png += chunk(b"PLTE", b"".join(bytes(c) for c in palette))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    Path(path).write_bytes(png)


def lerp(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def build_palette():
    # 16 ramps of 16 shades: the picture's colours are chosen from these indices.
    ramps = [
        ((10, 10, 40), (250, 150, 60)),    # 0: sky, night blue to orange
        ((250, 150, 60), (255, 240, 170)),  # 1: sun glow
        ((20, 40, 20), (90, 150, 60)),      # 2: far hills
        ((10, 25, 10), (50, 100, 40)),      # 3: near hills
        ((10, 20, 60), (120, 140, 200)),    # 4: lake
    ]
    palette = []
    for lo, hi in ramps:
        palette += [lerp(lo, hi, i / 15) for i in range(16)]
    palette += [(0, 0, 0)] * (256 - len(palette))
    return palette


def pixel(x, y):
    horizon = 150
    sun_dx, sun_dy = x - 200, y - 92
    sun = math.hypot(sun_dx, sun_dy * 1.2)
    hill_far = 120 + 18 * math.sin(x / 37.0) + 8 * math.sin(x / 11.0)
    hill_near = 140 + 12 * math.sin(x / 23.0 + 1.3)
    if y >= horizon:
        ripple = (x * 7 + y * 13) % 5
        return 64 + min(15, max(0, (y - horizon) // 6 + ripple))
    if y > hill_near:
        return 48 + min(15, int((y - hill_near) / 2) + (x // 40) % 3)
    if y > hill_far:
        return 32 + min(15, int((y - hill_far) / 3) + (x // 30) % 2)
    if sun < 28:
        return 16 + min(15, int(15 - sun / 2))
    return min(15, y * 16 // 150)


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).parent.parent / "examples/sunset.png"
    first, count = (int(sys.argv[2]), int(sys.argv[3])) if len(sys.argv) > 3 else (0, HEIGHT)
    rows = [[pixel(x, y) for x in range(WIDTH)] for y in range(first, first + count)]
    write_indexed_png(out, WIDTH, count, build_palette(), rows)
    print(out)


if __name__ == "__main__":
    main()
