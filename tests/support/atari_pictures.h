#pragma once

#include <cstdint>

#include "colour/palettes.h"
#include "support/png_fixtures.h"

namespace chromaline::test {

// A picture whose palette is the default Atari palette itself (so the 16-shade mode's hues are
// hues and its stored shades are luminances), with several hues and many shades on every line.
inline PngSpec AtariOrderedSpec(int rows) {
  const Palette atari = BuiltinPalette(kDefaultPalette);
  return IndexedSpec(320, std::uint32_t(rows), {atari.begin(), atari.end()},
                     [](std::uint32_t x, std::uint32_t y, int) {
                       const std::uint32_t hue = (x / 40 + y / 12) % 16;
                       const std::uint32_t shade = (x / 6 + y * 3 + (x * y) % 5) % 16;
                       return hue * 16 + shade;
                     });
}

}  // namespace chromaline::test
