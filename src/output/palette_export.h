#pragma once
// The JASC-PAL export of the current palette (atari.pal).

#include <filesystem>
#include <string>

#include "colour/palettes.h"

namespace chromaline {

// The whole text of atari.pal for `palette`: 259 lines ended by CR LF.
std::string PaletteExportText(const Palette& palette);

// Writes atari.pal into `dir`; throws FileError when it cannot.
void SavePaletteFile(const std::filesystem::path& dir, const Palette& palette);

}  // namespace chromaline
