#pragma once
// The quality benchmark's own pictures, drawn in code: 320 x 240, indexed, each a different kind
// of material an artist brings (flat illustration, logo, photo, plasma, dithered icon, grey
// texture). Deterministic: the same pixels on every machine.

#include <cstdint>
#include <string>
#include <vector>

#include "colour/colour_value.h"

namespace chromaline::bench {

struct QualityPicture {
  std::string name;
  std::vector<ColorValue> palette;    // at most 256 entries
  std::vector<std::uint8_t> indices;  // 320 x 240, row by row
  ColorValue Pixel(int x, int y) const { return palette[indices[y * 320 + x]]; }
};

std::vector<QualityPicture> MakeQualityPictures();

}  // namespace chromaline::bench
