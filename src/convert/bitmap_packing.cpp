/*
 * Turns one line of register indices into screen bytes, eight source pixels to a byte, dropping
 * the pixels between samples.
 */
#include "convert/bitmap_packing.h"

namespace chromaline {

void PackLine(const LineIndexRow& lineIndices, PixelModes mode,
              std::span<std::uint8_t, kBytesPerLine> out) {
  for (int b = 0; b < kBytesPerLine; ++b) {
    const std::uint8_t* group = lineIndices.data() + 8 * b;
    std::uint8_t byte = 0;
    if (mode == PixelModes::kFourColours) {
      // Index 2 at k = 1 gives 0xAA & 0x30 = 0x20.
      for (int k = 0; k < 4; ++k) byte |= PackValues4[group[2 * k] & 3] & PackMasks4[k];
    } else {
      for (int k = 0; k < 2; ++k) byte |= PackValues16[group[4 * k] & 15] & PackMasks16[k];
    }
    out[b] = byte;
  }
}

}  // namespace chromaline
