#pragma once
// A colour value: red in bits 0-7, green in bits 8-15, blue in bits 16-23, top byte 0.

#include <cstdint>

namespace chromaline {

using ColorValue = std::uint32_t;

constexpr ColorValue MakeColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return ColorValue{r} | (ColorValue{g} << 8) | (ColorValue{b} << 16);
}
// Builds a colour value from the usual 0xRRGGBB notation of the palette tables.
constexpr ColorValue FromRgbHex(std::uint32_t rrggbb) {
  return MakeColor(static_cast<std::uint8_t>(rrggbb >> 16), static_cast<std::uint8_t>(rrggbb >> 8),
                   static_cast<std::uint8_t>(rrggbb));
}
constexpr std::uint8_t RedOf(ColorValue c) { return static_cast<std::uint8_t>(c); }
constexpr std::uint8_t GreenOf(ColorValue c) { return static_cast<std::uint8_t>(c >> 8); }
constexpr std::uint8_t BlueOf(ColorValue c) { return static_cast<std::uint8_t>(c >> 16); }
// Drops anything above the three colour bytes (a flags byte, for instance).
constexpr ColorValue RgbOnly(ColorValue c) { return c & 0x00FFFFFFu; }

}  // namespace chromaline
