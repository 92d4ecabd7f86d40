#include "prepare/refused_picture.h"

#include <exception>
#include <optional>

#include "prepare/picture_header.h"
#include "source/picture_description.h"

namespace chromaline {

namespace {

// `png` is the PNG header when there is one; `input` is looked at only when there is not.
std::string Describe(const std::optional<PngHeader>& png, const PictureInput& input,
                     const std::string& shown) {
  if (png) return PngDescription(shown, *png);
  try {
    const PictureHeader header = ReadPictureHeader(input);
    return OtherPictureDescription(shown, header.format, header.shownWidth(), header.shownHeight());
  } catch (const std::exception&) {
    return NoPictureDescription(shown);
  }
}

}  // namespace

std::string RefusedPictureText(const std::filesystem::path& file, const std::string& shown) {
  return Describe(ReadPngHeader(file), PictureInput::File(file), shown);
}

std::string RefusedPictureText(std::span<const std::uint8_t> bytes,
                               const std::filesystem::path& file, const std::string& shown) {
  return Describe(ReadPngHeader(bytes), PictureInput::Memory(bytes, file), shown);
}

}  // namespace chromaline
