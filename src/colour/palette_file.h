#pragma once
// Atari palettes from files, as artists keep them to match a monitor or an emulator. Entry i of
// the file is Atari colour number i (hue x 16 + luminance), as in the built-in palettes.
// The kind is told by the content, not by the file's extension:
//   - JASC-PAL text ("JASC-PAL", "0100", the count, then exactly that many "R G B" lines);
//   - GIMP palette text ("GIMP Palette", optional "Name:"/"Columns:" lines and # comments, then
//     "R G B [name]" lines);
//   - 768 bytes: 256 RGB triples (the raw files of emulators, and Adobe .act without a footer);
//   - 772 bytes: Adobe .act with its footer (big-endian colour count, at most 256, and the
//     transparent index).
// A file with fewer than 256 colours is refused; colours beyond the 256th are checked, then
// ignored. A count that disagrees with the colours present is refused as damage. Our own
// JASC-PAL export (the 128 even entries followed by 128 black lines) is read back as it was
// written: its entry i is Atari colour 2i, which also fills the odd colour 2i + 1, never read.

#include <cstdint>
#include <filesystem>
#include <span>

#include "colour/palettes.h"

namespace chromaline {

// Reads the palette in `file`. Throws FileError ("FILE: problem") when the file cannot be
// read, is of no known kind, is damaged or holds fewer than 256 colours.
Palette ReadPaletteFile(const std::filesystem::path& file);

// The same for a file's bytes; errors name `file`.
Palette ParsePaletteFile(std::span<const std::uint8_t> bytes, const std::filesystem::path& file);

}  // namespace chromaline
