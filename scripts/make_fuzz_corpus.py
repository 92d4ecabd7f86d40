#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into tests/fuzz/corpus/.

Every seed is made here from nothing but zlib, so the corpus can be rebuilt at any time:
    python3 scripts/make_fuzz_corpus.py
The conversion seeds follow the input layout described in tests/fuzz/fuzz_cases.h.
"""

import pathlib
import shutil
import struct
import zlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
CORPUS = ROOT / "tests" / "fuzz" / "corpus"
SIGNATURE = b"\x89PNG\r\n\x1a\n"
ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def chunk(kind, data=b""):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def scan_lines(width, height, rows, channels, interlaced):
    """Filter type 0 scan lines of 8-bit samples; rows hold width * channels bytes."""
    passes = ADAM7 if interlaced else [(0, 0, 1, 1)]
    raw = bytearray()
    for x0, y0, dx, dy in passes:
        if x0 >= width:
            continue
        for y in range(y0, height, dy):
            raw.append(0)
            for x in range(x0, width, dx):
                raw += rows[y][x * channels:(x + 1) * channels]
    return bytes(raw)


def png(width, height, rows, colour_type=3, depth=8, palette=None, extra=(), interlaced=False,
        idat_parts=1):
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour_type]
    if depth == 8:
        raw = scan_lines(width, height, rows, channels, interlaced)
    else:  # packed rows are given ready, without filter bytes
        raw = b"".join(b"\x00" + r for r in rows)
    out = SIGNATURE + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour_type,
                                                  0, 0, 1 if interlaced else 0))
    for kind, data in extra:
        out += chunk(kind, data)
    if palette is not None:
        out += chunk(b"PLTE", bytes(c for rgb in palette for c in rgb))
    packed = zlib.compress(raw, 9)
    step = max(1, -(-len(packed) // idat_parts))
    for i in range(0, len(packed), step):
        out += chunk(b"IDAT", packed[i:i + step])
    return out + chunk(b"IEND")


def ramp(count):
    return [(i * 255 // max(1, count - 1),) * 3 for i in range(count)]


def pattern(width, height, colours, seed=1):
    """Rows of indices: stripes, blocks and a little noise, different on every row."""
    rows, state = [], seed
    for y in range(height):
        row = bytearray()
        for x in range(width):
            state = (state * 1103515245 + 12345) & 0x7FFFFFFF
            noise = (state >> 16) % 3 == 0
            row.append(((x // 8 + y // 4) + (state >> 20 if noise else 0)) % colours)
        rows.append(bytes(row))
    return rows


def loader_seeds():
    pal16 = [(i * 16, 255 - i * 16, (i * 40) % 256) for i in range(16)]
    yield "indexed_320x1.png", png(320, 1, pattern(320, 1, 16), palette=pal16)
    yield "indexed_320x16_gamma.png", png(320, 16, pattern(320, 16, 16), palette=pal16,
                                          extra=[(b"gAMA", struct.pack(">I", 45455))])
    yield "grey_320x8.png", png(320, 8, pattern(320, 8, 256), colour_type=0)
    yield "indexed_320x9_adam7.png", png(320, 9, pattern(320, 9, 16), palette=pal16,
                                         interlaced=True)
    yield "indexed_320x8_three_idat.png", png(320, 8, pattern(320, 8, 16), palette=pal16,
                                              idat_parts=3)
    yield "indexed_320x4_ancillary.png", png(
        320, 4, pattern(320, 4, 16), palette=pal16,
        extra=[(b"tEXt", b"Title\x00seed"), (b"zTXt", b"Note\x00\x00" + zlib.compress(b"x" * 64)),
               (b"pHYs", struct.pack(">IIB", 2835, 2835, 1))])
    yield "indexed_17x5.png", png(17, 5, pattern(17, 5, 16), palette=pal16)
    yield "indexed_320x1601.png", png(320, 1601, [bytes(320)] * 1601, palette=ramp(2))
    yield "indexed4_320x2.png", png(320, 2, [bytes(160)] * 2, depth=4, palette=pal16)
    yield "rgb_320x2.png", png(320, 2, [bytes(960)] * 2, colour_type=2)
    yield "not_png.txt", b"a picture? no.\n"


def commands(*pairs):
    return bytes([len(pairs)] + [b for pair in pairs for b in pair])


def description(height, colours=16, flags=0, gamma=None, pixels=b""):
    out = bytes([flags])
    out += struct.pack(">H", height - 1) if flags & 8 else bytes([height - 1])
    if flags & 2:
        out += struct.pack(">H", gamma - 16)
    if not flags & 1:
        out += bytes([colours - 1]) + bytes(c for rgb in ramp(colours) for c in rgb)
    return out + pixels


def conversion_seeds():
    # Command numbers: 0 gr15, 1 gr10, 2 gr9, 3 mode (1+arg%4), 4 cpu6502, 5 cpu65816,
    # 6 tune (1+arg%6), 7 distance, 8 palette, 9 bkg_const, 10 raster_reload,
    # 11 raster_predication, 12 automatic.
    stripes = bytes(range(16)) * 20 + bytes(i % 7 for i in range(333))
    yield "defaults_1row", commands() + b"\x00\x00" + description(1, pixels=stripes)
    yield "nine_pgr_40rows", (commands((1, 0), (3, 3), (8, 4), (7, 1)) + b"\x00\x00" +
                              description(40, colours=24, pixels=stripes))
    yield "sixteen_65816", (commands((2, 0), (5, 0), (7, 2)) + b"\x00\x05" +
                            description(30, colours=16, pixels=stripes))
    yield "dli_restart_auto", (commands((3, 1), (10, 0), (12, 0), (6, 2)) + b"\x00\x00" +
                               description(20, colours=8, pixels=stripes))
    yield "gedplus_predication_nosolid", (commands((3, 0), (11, 0), (9, 0), (0, 0)) + b"\x00\x02" +
                                          description(12, colours=256, pixels=stripes))
    yield "tall_window_200", (commands((6, 3), (12, 0)) + b"\x00\xc8" +
                              description(300, colours=5, flags=8, pixels=stripes))
    yield "grey_gamma_adam7", (commands((8, 8)) + b"\x00\x00" +
                               description(9, flags=1 | 2 | 4, gamma=45455, pixels=stripes))
    yield "window_at_height", commands() + b"\x00\x0a" + description(10, colours=2, pixels=stripes)
    pal16 = [(i * 16, 255 - i * 16, (i * 40) % 256) for i in range(16)]
    yield "raw_png_65816_restart", (commands((5, 0), (10, 0)) + b"\x00\x00" +
                                    png(320, 16, pattern(320, 16, 16), palette=pal16,
                                        extra=[(b"gAMA", struct.pack(">I", 45455))]))


def write(folder, seeds):
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    for name, data in seeds:
        (folder / name).write_bytes(data)


if __name__ == "__main__":
    write(CORPUS / "png_loader", loader_seeds())
    write(CORPUS / "conversion_run", conversion_seeds())
