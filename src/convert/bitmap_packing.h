#pragma once
// Packing a line of register indices into the 40 bytes of Atari screen memory.

#include <array>
#include <cstdint>
#include <span>

#include "base/picture_size.h"
#include "settings/choices.h"

namespace chromaline {

inline constexpr int kBytesPerLine = 40;

using LineIndexRow = std::array<std::uint8_t, kSourceWidth>;

// 2-bit fields of pixels 0 to 3 within a byte, and register index i repeated in all four.
inline constexpr std::uint8_t PackMasks4[4] = {0xC0, 0x30, 0x0C, 0x03};
inline constexpr std::uint8_t PackValues4[4] = {0x00, 0x55, 0xAA, 0xFF};
// The high and the low nibble, and register index i repeated in both.
inline constexpr std::uint8_t PackMasks16[2] = {0xF0, 0x0F};
inline constexpr std::uint8_t PackValues16[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                                  0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};

// Packs `lineIndices` into `out`: with 4 colours the even pixels two bits each, leftmost in
// bits 7-6; in the 4x1 modes every fourth pixel four bits each, leftmost in the high nibble.
void PackLine(const LineIndexRow& lineIndices, PixelModes mode,
              std::span<std::uint8_t, kBytesPerLine> out);

}  // namespace chromaline
