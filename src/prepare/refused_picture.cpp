#include "prepare/refused_picture.h"

#include <exception>
#include <optional>

#include "prepare/picture_header.h"
#include "source/picture_description.h"

namespace chromaline {

std::string RefusedPictureText(const std::filesystem::path& file, const std::string& shown) {
  if (const std::optional<PngHeader> png = ReadPngHeader(file)) return PngDescription(shown, *png);
  try {
    const PictureHeader header = ReadPictureHeader(file);
    return OtherPictureDescription(shown, header.format, header.shownWidth(), header.shownHeight());
  } catch (const std::exception&) {
    return NoPictureDescription(shown);
  }
}

std::string RefusedPictureText(std::span<const std::uint8_t> bytes,
                               const std::filesystem::path& file, const std::string& shown) {
  if (const std::optional<PngHeader> png = ReadPngHeader(bytes)) return PngDescription(shown, *png);
  try {
    const PictureHeader header = ReadPictureHeader(PictureInput::Memory(bytes, file));
    return OtherPictureDescription(shown, header.format, header.shownWidth(), header.shownHeight());
  } catch (const std::exception&) {
    return NoPictureDescription(shown);
  }
}

}  // namespace chromaline
