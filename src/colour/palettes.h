#pragma once
// The nine built-in Atari palettes, numbered 1 to 9 like the palette actions' tags.
// Entry = hue * 16 + luminance; only the even entries are ever matched or exported.

#include <array>
#include <string_view>

#include "colour/colour_value.h"

namespace chromaline {

using Palette = std::array<ColorValue, 256>;

inline constexpr int kPaletteCount = 9;
inline constexpr int kDefaultPalette = 2;  // TWR

// The palettes' names by number (entry 0 is palette 1). Each name is the palette's menu text,
// its status-line text and, in any case, its command-line word.
inline constexpr std::array<std::string_view, kPaletteCount> kPaletteNames{
    "Vexmoor", "TWR", "Quillan", "Brennet", "Harrowin", "Zenthor", "Kestrix", "Pellum", "Real"};

// Built-in palette `number` (1 to 9); any other number yields palette 2.
const Palette& BuiltinPalette(int number);

// Display name of palette `number` (1 to 9): "Vexmoor", "TWR", "Quillan", ...
std::string_view PaletteNameOf(int number);

// Number (1 to 9) of the palette called `name`, compared case-insensitively; 0 when none is.
int PaletteNumberByName(std::string_view name);

}  // namespace chromaline
