#pragma once
// The palette file fuzz case, shared by the libFuzzer target and by the test that replays its
// seeds and every kept input of tests/crashers/palette_file. A broken invariant throws
// std::logic_error. The input is the palette file itself.

#include <cstdint>
#include <span>
#include <string>

#include "base/file_error.h"
#include "colour/palette_file.h"
#include "fuzz/fuzz_cases.h"
#include "output/palette_export.h"

namespace chromaline::fuzz {

inline void PaletteFileCase(std::span<const std::uint8_t> data) {
  Palette palette{};
  try {
    palette = ParsePaletteFile(data, "monitor.pal");
  } catch (const FileError& e) {
    Require(e.file() == "monitor.pal", "errors name the palette file");
    Require(!e.problem().empty() && e.problem().find('\n') == std::string::npos,
            "a problem is one line");
    return;
  }
  for (const ColorValue c : palette) Require((c >> 24) == 0, "colour values keep the top byte 0");
  // What we export reads back as the even entries it holds.
  const std::string text = PaletteExportText(palette);
  const std::span<const std::uint8_t> exported(reinterpret_cast<const std::uint8_t*>(text.data()),
                                               text.size());
  const Palette back = ParsePaletteFile(exported, "atari.pal");
  for (int i = 0; i < 256; i += 2) Require(back[i] == palette[i], "export reads back");
}

}  // namespace chromaline::fuzz
