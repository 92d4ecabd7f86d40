#pragma once
// The JASC-PAL export of the current palette (atari.pal).

#include <filesystem>
#include <string>

#include "colour/palettes.h"
#include "output/file_names.h"

namespace chromaline {

// The whole text of atari.pal for `palette`: 259 lines ended by CR LF.
std::string PaletteExportText(const Palette& palette);

// Writes atari.pal (or `fileName`) into `dir`; throws FileError when it cannot.
void SavePaletteFile(const std::filesystem::path& dir, const Palette& palette,
                     const std::string& fileName = kPaletteFileName);

}  // namespace chromaline
