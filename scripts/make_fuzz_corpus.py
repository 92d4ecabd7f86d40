#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into tests/fuzz/corpus/.

Every seed is made here from nothing but zlib, so the corpus can be rebuilt at any time:
    python3 scripts/make_fuzz_corpus.py [TARGET...]
The conversion seeds follow the input layout described in tests/fuzz/fuzz_cases.h, the
preparation seeds the one in tests/fuzz/prepare_case.h. Its JPEG and WebP seeds are converted
from a PNG seed with the `vips` command (libvips-tools) and left out when it is missing.
"""

import pathlib
import shutil
import struct
import subprocess
import sys
import tempfile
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
    out = bytes([flags, height - 1])
    if flags & 2:
        out += struct.pack(">H", gamma - 16)
    if not flags & 1:
        out += bytes([colours - 1]) + bytes(c for rgb in ramp(colours) for c in rgb)
    return out + pixels


def window(start, rows):
    return bytes([start, rows - 1])


def conversion_seeds():
    # Command numbers: the parameters of app/parameters.h in order, the argument choosing the
    # entry: 0 pixel mode (4, 9, 16), 1 target mode (ged+, dli, ged--, pgr), 2 cpu (6502,
    # 65816), 3 offset, 4 distance, 5 palette (by number - 1), 6 "Solid color", 7 "Restart at
    # next line", 8 "Predication", 9 "Auto", 10 Refine (effort 1+arg), 11 Refine's effort
    # (1+arg), 12 dither within the registers.
    stripes = bytes(range(16)) * 20 + bytes(i % 7 for i in range(333))
    yield "defaults_1row", commands() + window(0, 1) + description(1, pixels=stripes)
    yield "nine_pgr_8rows", (commands((0, 1), (1, 3), (5, 4), (4, 1)) + window(0, 2) +
                             description(8, colours=24, pixels=stripes))
    yield "sixteen_65816", (commands((0, 2), (2, 1), (4, 2)) + window(5, 2) +
                            description(7, colours=16, pixels=stripes))
    yield "dli_restart_auto", (commands((1, 1), (7, 0), (9, 0), (3, 2)) + window(0, 2) +
                               description(6, colours=8, pixels=stripes))
    yield "gedplus_predication_nosolid", (commands((1, 0), (8, 0), (6, 0), (0, 0)) +
                                          window(2, 2) +
                                          description(8, colours=256, pixels=stripes))
    yield "window_inside_picture", (commands((3, 3), (9, 0)) + window(3, 2) +
                                    description(8, colours=5, pixels=stripes))
    yield "grey_gamma_adam7", (commands((5, 8)) + window(0, 2) +
                               description(8, flags=1 | 2 | 4, gamma=45455, pixels=stripes))
    yield "window_at_height", commands() + window(6, 1) + description(6, colours=2, pixels=stripes)
    yield "window_below_picture", commands() + window(9, 1) + description(4, pixels=stripes)
    yield "refine_dither_auto", (commands((9, 0), (10, 40), (12, 2)) + window(0, 2) +
                                 description(2, colours=32, pixels=stripes))
    pal16 = [(i * 16, 255 - i * 16, (i * 40) % 256) for i in range(16)]
    yield "raw_png_65816_restart", (commands((2, 1), (7, 0)) + window(0, 2) +
                                    png(320, 8, pattern(320, 8, 16), palette=pal16,
                                        extra=[(b"gAMA", struct.pack(">I", 45455))]))


def rgb_rows(width, height, channels=3, scale=1):
    """Colour waves, `scale` bytes a sample (16-bit samples big-endian)."""
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            for c in range(channels):
                v = (x * 37 + y * 23 + c * 85) % 256 if c < 3 else (x * 16) % 256
                row += bytes([v] * scale)
        rows.append(bytes(row))
    return rows


def tiff(width, height):
    """A baseline little-endian RGB TIFF, one uncompressed strip."""
    pixels = b"".join(rgb_rows(width, height))
    entries = [(256, 3, 1, width), (257, 3, 1, height), (258, 3, 3, 0), (259, 3, 1, 1),
               (262, 3, 1, 2), (273, 4, 1, 0), (277, 3, 1, 3), (278, 3, 1, height),
               (279, 4, 1, len(pixels)), (284, 3, 1, 1)]
    ifd_size = 2 + 12 * len(entries) + 4
    bits_at = 8 + ifd_size
    pixels_at = bits_at + 6
    out = b"II" + struct.pack("<HI", 42, 8) + struct.pack("<H", len(entries))
    for tag, kind, count, value in entries:
        value = {258: bits_at, 273: pixels_at}.get(tag, value)
        packed = struct.pack("<HI", value, 0)[:4] if kind == 3 and count == 1 else \
            struct.pack("<I", value)
        out += struct.pack("<HHI", tag, kind, count) + packed
    return out + struct.pack("<I", 0) + struct.pack("<HHH", 8, 8, 8) + pixels


# The smallest GIF: one white pixel.
GIF_1X1 = (b"GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
           b",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;")


def converted(png_bytes, suffix):
    """`png_bytes` re-encoded by the vips command, or None without it."""
    if shutil.which("vips") is None:
        return None
    with tempfile.TemporaryDirectory() as tmp:
        source, target = pathlib.Path(tmp) / "in.png", pathlib.Path(tmp) / ("out" + suffix)
        source.write_bytes(png_bytes)
        subprocess.run(["vips", "copy", str(source), str(target)], check=True)
        return target.read_bytes()


def prepare_seeds():
    # Settings bytes: fit/columns/filter/dither, fit lines, mode/distance/serpentine/tone.
    plain, floyd_height, bayer_full_nine = b"\x00\x00\x00", b"\x21\x1f\x04", b"\x9c\x00\x21"
    waves = png(40, 30, rgb_rows(40, 30), colour_type=2)
    yield "rgb_40x30.png", plain + waves
    yield "rgba16_24x20.png", floyd_height + png(24, 20, rgb_rows(24, 20, 4, 2), colour_type=6,
                                                 depth=16)
    yield "grey4_32x8.png", bayer_full_nine + png(32, 8, [bytes(16)] * 8, colour_type=0, depth=4)
    yield "indexed_adam7_20x20.png", floyd_height + png(
        20, 20, pattern(20, 20, 16), palette=ramp(16), interlaced=True)
    yield "tall_10x400.png", b"\x01\x3f\x00" + png(10, 400, rgb_rows(10, 400), colour_type=2)
    yield "rgb_8x6.tif", bayer_full_nine + tiff(8, 6)
    yield "white_1x1.gif", floyd_height + GIF_1X1
    for suffix in (".jpg", ".webp"):
        data = converted(waves, suffix)
        if data is not None:
            yield "waves_40x30" + suffix, floyd_height + data
    yield "text.txt", plain + b"no picture here\n"


def palette_seeds():
    colours = [(i, 255 - i, (i * 7) % 256) for i in range(256)]
    lines = "".join(f"{r} {g} {b}\r\n" for r, g, b in colours)
    yield "jasc_256.pal", ("JASC-PAL\r\n0100\r\n256\r\n" + lines).encode()
    yield "jasc_257_lf.pal", ("JASC-PAL\n0100\n257\n" + lines.replace("\r", "") + "1 2 3\n").encode()
    gimp = "".join(f"{r}\t{g} {b}\tcolour {i}\n" for i, (r, g, b) in enumerate(colours))
    yield "gimp_256.gpl", ("GIMP Palette\nName: Monitor\nColumns: 16\n# a comment\n" + gimp).encode()
    raw = bytes(c for rgb in colours for c in rgb)
    yield "raw_768.pal", raw
    yield "act_772.act", raw + b"\x01\x00\xff\xff"


def options_seeds():
    # Arguments separated by NUL bytes, as tests/fuzz/options_case.h reads them.
    for name, args in (
            ("convert_defaults", ["photo.png"]),
            ("convert_everything", ["--colors", "9", "--mode", "pgr", "--cpu", "65816", "--palette",
                                    "real", "--distance", "cie76", "--row", "40", "--no-solid",
                                    "-o", "out", "--name", "pic", "--preview", "photo.png"]),
            ("prepare_command", ["prepare", "--fit", "height:200", "--dither", "bayer4",
                                 "photo.jpg", "out.png"]),
            ("prepare_flag", ["--prepare", "--columns", "full", "--brightness", "-20",
                              "--keep-prepared", "k.png", "a.jpg", "b.gif", "-j", "2"]),
            ("check", ["--check", "--palette-file", "monitor.pal", "photo.png"]),
            ("save_palette", ["--save-palette", "-o", "pal"]),
            ("refine", ["--refine", "50000", "photo.png"]),
            ("help", ["--help"])):
        yield name, b"\0".join(a.encode() for a in args)


def write(folder, seeds):
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    for name, data in seeds:
        (folder / name).write_bytes(data)


SEEDS = {"png_loader": loader_seeds, "conversion_run": conversion_seeds,
         "prepare": prepare_seeds, "palette_file": palette_seeds, "options": options_seeds}

if __name__ == "__main__":
    # With names, only those corpora are written again: python3 make_fuzz_corpus.py prepare
    for target in sys.argv[1:] or SEEDS:
        write(CORPUS / target, SEEDS[target]())
