#!/usr/bin/env python3
"""Generates src/colour/palette_tables.h: the five built-in palettes that follow no formula.

Each palette is built from its fixed grey row and a small colour model of our own:

  * hues 1 to 15 sit at evenly spaced angles on the U/V plane of YUV, turning from orange
    through red, purple, blue, cyan and green back to yellow-orange;
  * the luma of a colour entry is the luma of the grey of the same luminance, lifted a little
    at the dark end (so that the darkest colours still show their hue) and tilted per hue
    (yellows a shade brighter than blues);
  * the chroma follows a bell curve over the luminances, different for every palette;
  * the result is clamped to 0..255 and, within each hue, every component is made
    non-decreasing, so no entry is darker than the one before it.

The script checks the properties the rest of the program relies on (grey rows, hue order,
brightness order, which even entries are equal) and refuses to write a table that breaks one.

Usage:
  generate_palettes.py            rewrite src/colour/palette_tables.h
  generate_palettes.py --check    exit 1 when the header differs from what would be generated
"""

import math
import pathlib
import sys
from dataclasses import dataclass

HEADER = pathlib.Path(__file__).resolve().parent.parent / "src" / "colour" / "palette_tables.h"


@dataclass(frozen=True)
class Model:
    name: str
    constant: str
    greys: tuple  # 16 x 0xRRGGBB, luminance 0 to 15
    first_angle: float  # U/V angle of hue 1 in degrees
    angle_step: float  # degrees turned from one hue to the next
    chroma_peak: float  # U/V radius at the peak of the bell curve
    chroma_centre: float  # luminance of the peak
    chroma_width: float  # spread of the bell curve in luminance steps
    chroma_floor: float  # radius that remains far from the peak
    dark_lift: float  # luma added to the darkest colour entries, fading out by luminance 8
    yellow_tilt: float  # luma added at the yellow angle and taken away at the blue one


MODELS = (
    Model("Quillan", "kQuillanPalette",
          (0x000000, 0x111111, 0x222222, 0x333333, 0x444444, 0x555555, 0x666666, 0x777777,
           0x888888, 0x999999, 0xACACAC, 0xBEBEBE, 0xD0D0D0, 0xE2E2E2, 0xF4F4F4, 0xFFFFFF),
          first_angle=140.0, angle_step=24.5, chroma_peak=56.0, chroma_centre=7.0,
          chroma_width=6.0, chroma_floor=16.0, dark_lift=26.0, yellow_tilt=6.0),
    Model("Zenthor", "kZenthorPalette",
          (0x000000, 0x202020, 0x404040, 0x606060, 0x7C7C7C, 0x909090, 0xA0A0A0, 0xB0B0B0,
           0xBCBCBC, 0xC8C8C8, 0xD4D4D4, 0xE0E0E0, 0xE8E8E8, 0xF0F0F0, 0xF8F8F8, 0xFCFCFC),
          first_angle=136.0, angle_step=24.0, chroma_peak=62.0, chroma_centre=4.0,
          chroma_width=4.5, chroma_floor=16.0, dark_lift=30.0, yellow_tilt=8.0),
    Model("Kestrix", "kKestrixPalette",
          (0x000000, 0x1C1C1C, 0x393939, 0x595959, 0x797979, 0x929292, 0xABABAB, 0xBCBCBC,
           0xCDCDCD, 0xD9D9D9, 0xE6E6E6, 0xECECEC, 0xF2F2F2, 0xF8F8F8, 0xFFFFFF, 0xFFFFFF),
          first_angle=143.0, angle_step=25.0, chroma_peak=70.0, chroma_centre=6.0,
          chroma_width=5.0, chroma_floor=18.0, dark_lift=20.0, yellow_tilt=10.0),
    Model("Pellum", "kPellumPalette",
          (0x000000, 0x0E0D0E, 0x1D1D1D, 0x2E2D2E, 0x3E3D3E, 0x4F4E4F, 0x5F5E5F, 0x706F6F,
           0x7A7A79, 0x8B8A8B, 0x9C9B9B, 0xADACAC, 0xBCBBBB, 0xCDCCCD, 0xDCDBDC, 0xECECEC),
          first_angle=138.0, angle_step=24.8, chroma_peak=36.0, chroma_centre=8.0,
          chroma_width=7.0, chroma_floor=12.0, dark_lift=18.0, yellow_tilt=4.0),
    Model("Real", "kRealPalette",
          (0x323132, 0x3F3E3F, 0x4D4C4D, 0x5B5B5B, 0x6A696A, 0x797879, 0x888788, 0x979797,
           0xA1A0A1, 0xAFAFAF, 0xBEBEBE, 0xCECDCE, 0xDBDBDB, 0xEBEAEB, 0xFAFAFA, 0xFFFFFF),
          first_angle=139.0, angle_step=25.3, chroma_peak=54.0, chroma_centre=7.0,
          chroma_width=6.5, chroma_floor=20.0, dark_lift=10.0, yellow_tilt=9.0),
)

YELLOW_ANGLE = 171.0  # U/V angle of pure yellow; pure blue sits opposite it

# Palettes whose tables repeat luminance 14 as luminance 15 in every hue.
REPEAT_TOP_LUMINANCE = {"Kestrix"}
# Deliberate duplicates (later entry, earlier entry): Pellum's darkest green repeats its
# darkest cyan-green, so colour matching must never pick the later one.
DUPLICATES = {"Pellum": ((192, 160),)}


def rgb_of(value):
    return (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF


def hex_of(r, g, b):
    return (r << 16) | (g << 8) | b


def luma(r, g, b):
    return 0.299 * r + 0.587 * g + 0.114 * b


def chroma_of(r, g, b):
    y = luma(r, g, b)
    return (b - y) * 0.565, (r - y) * 0.713


def to_byte(v):
    return max(0, min(255, int(math.floor(v + 0.5))))


def yuv_to_rgb(y, u, v):
    r = y + v / 0.713
    b = y + u / 0.565
    g = (y - 0.299 * r - 0.114 * b) / 0.587
    return to_byte(r), to_byte(g), to_byte(b)


def colour_entry(m, hue, lum):
    angle = math.radians(m.first_angle - (hue - 1) * m.angle_step)
    radius = m.chroma_floor + (m.chroma_peak - m.chroma_floor) * math.exp(
        -(((lum - m.chroma_centre) / m.chroma_width) ** 2))
    fade = max(0.0, 1.0 - lum / 8.0)
    y = (luma(*rgb_of(m.greys[lum])) + m.dark_lift * fade * fade
         + m.yellow_tilt * math.cos(angle - math.radians(YELLOW_ANGLE)))
    return yuv_to_rgb(y, radius * math.cos(angle), radius * math.sin(angle))


def make_non_decreasing(row):
    out, top = [], (0, 0, 0)
    for c in row:
        top = tuple(max(a, b) for a, b in zip(top, c))
        out.append(top)
    return out


def build(m):
    rows = [[rgb_of(v) for v in m.greys]]
    for hue in range(1, 16):
        rows.append(make_non_decreasing([colour_entry(m, hue, lum) for lum in range(16)]))
    if m.name in REPEAT_TOP_LUMINANCE:
        for row in rows:
            row[15] = row[14]
    for later, earlier in DUPLICATES.get(m.name, ()):
        hue = later // 16
        rows[hue][later % 16] = rows[earlier // 16][earlier % 16]
        rows[hue] = make_non_decreasing(rows[hue])
    return [hex_of(*c) for row in rows for c in row]


def hue_angle(table, hue):
    su = sv = 0.0
    for lum in range(0, 16, 2):
        u, v = chroma_of(*rgb_of(table[hue * 16 + lum]))
        su, sv = su + u, sv + v
    return math.degrees(math.atan2(sv, su))


def check(m, table):
    problems = []
    if tuple(table[:16]) != m.greys:
        problems.append("grey row differs")
    for hue in range(16):
        row = [rgb_of(v) for v in table[hue * 16:hue * 16 + 16]]
        if any(a[k] > b[k] for a, b in zip(row, row[1:]) for k in range(3)):
            problems.append(f"hue {hue} gets darker")
        if m.name in REPEAT_TOP_LUMINANCE and row[15] != row[14]:
            problems.append(f"hue {hue}: luminance 15 differs from 14")
    angles = [hue_angle(table, hue) for hue in range(1, 16)]
    turns = [(b - a + 180.0) % 360.0 - 180.0 for a, b in zip(angles, angles[1:])]
    if not 120.0 <= angles[0] <= 160.0:
        problems.append(f"hue 1 is not orange ({angles[0]:.1f})")
    if any(not -60.0 <= t <= -5.0 for t in turns) or not -370.0 <= sum(turns) <= -300.0:
        problems.append("hues do not turn once around the colour circle in order")
    evens = {}
    pairs = set()
    for i in range(0, 256, 2):
        if table[i] in evens:
            pairs.add((i, evens[table[i]]))
        evens.setdefault(table[i], i)
    if pairs != set(DUPLICATES.get(m.name, ())):
        problems.append(f"equal even entries {sorted(pairs)}")
    if problems:
        raise SystemExit(f"{m.name}: " + "; ".join(problems))


def emit_table(m, table):
    lines = [f"inline constexpr Palette {m.constant} = FromRgbHexTable({{"]
    for hue in range(16):
        lines.append(f"    // hue {hue}")
        for half in (0, 8):
            start = hue * 16 + half
            lines.append("    " + ", ".join(f"0x{v:06X}" for v in table[start:start + 8]) + ",")
    lines.append("});")
    return "\n".join(lines)


def render():
    parts = [
        "#pragma once",
        "// GENERATED by scripts/generate_palettes.py from its colour model; do not edit by hand.",
        "// The five built-in palettes that follow no formula, written as 0xRRGGBB, one hue per",
        "// two lines, luminance 0 to 15.",
        "",
        "#include <array>",
        "#include <cstddef>",
        "#include <cstdint>",
        "",
        '#include "colour/colour_value.h"',
        '#include "colour/palettes.h"',
        "",
        "namespace chromaline {",
        "",
        "// The colour values of a table written in 0xRRGGBB notation.",
        "constexpr Palette FromRgbHexTable(const std::array<std::uint32_t, 256>& rgb) {",
        "  Palette p{};",
        "  for (std::size_t i = 0; i < p.size(); ++i) p[i] = FromRgbHex(rgb[i]);",
        "  return p;",
        "}",
        "",
        "// clang-format off",
    ]
    for m in MODELS:
        table = build(m)
        check(m, table)
        parts += [emit_table(m, table), ""]
    parts += ["// clang-format on", "", "}  // namespace chromaline", ""]
    return "\n".join(parts)


def main(argv):
    text = render()
    if argv[1:] == ["--check"]:
        current = HEADER.read_text() if HEADER.exists() else ""
        if current != text:
            print(f"{HEADER} is out of date; run {argv[0]}", file=sys.stderr)
            return 1
        return 0
    if argv[1:]:
        print(__doc__, file=sys.stderr)
        return 2
    HEADER.write_text(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
