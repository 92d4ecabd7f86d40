#include "output/palette_export.h"

#include <cstdint>
#include <span>

#include "output/file_names.h"
#include "output/output_file.h"
#include "output/staged_files.h"

namespace chromaline {

namespace {

constexpr const char* kLineEnd = "\r\n";

void AppendLine(std::string& text, const std::string& line) {
  text += line;
  text += kLineEnd;
}

std::string RgbLine(ColorValue c) {
  return std::to_string(RedOf(c)) + ' ' + std::to_string(GreenOf(c)) + ' ' +
         std::to_string(BlueOf(c));
}

}  // namespace

std::string PaletteExportText(const Palette& palette) {
  std::string text;
  AppendLine(text, "JASC-PAL");
  AppendLine(text, "0100");
  // The format wants 256 colours; only the 128 even entries are real, black fills the rest.
  AppendLine(text, "256");
  for (std::size_t i = 0; i < palette.size(); i += 2) AppendLine(text, RgbLine(palette[i]));
  for (std::size_t i = 0; i < palette.size() / 2; ++i) AppendLine(text, "0 0 0");
  return text;
}

void SavePaletteFile(const std::filesystem::path& dir, const Palette& palette,
                     const std::string& fileName) {
  const std::string text = PaletteExportText(palette);
  // A failed export leaves the palette file as it was.
  CheckReplaceable(dir / fileName);
  StagedFiles staged;
  staged.Write(dir / fileName, [&](const std::filesystem::path& temp) {
    WriteWholeFile(temp,
                   std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  });
  staged.Commit();
}

}  // namespace chromaline
