#include "prepare/refused_picture.h"

#include <exception>
#include <limits>
#include <optional>

#include "base/file_error.h"
#include "prepare/picture_header.h"
#include "source/picture_description.h"

namespace chromaline {

namespace {

// The header of `input` with no memory budget: only the header step runs, bounded as always
// by the pixel count and the checks of the work, so a picture refused for its budget alone
// can still be named for what it is.
std::optional<PictureHeader> UnbudgetedHeader(PictureInput input) {
  input.decodeBudget = std::numeric_limits<std::uint64_t>::max();
  try {
    return ReadPictureHeader(input);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// `png` is the PNG header when there is one; `input` is looked at only when there is not.
std::string Describe(const std::optional<PngHeader>& png, const PictureInput& input,
                     const std::string& shown) {
  if (png) return PngDescription(shown, *png);
  try {
    const PictureHeader header = ReadPictureHeader(input);
    return OtherPictureDescription(shown, header.format, header.shownWidth(), header.shownHeight());
  } catch (const FileError& refused) {
    if (const std::optional<PictureHeader> header = UnbudgetedHeader(input)) {
      return RefusedOtherPictureDescription(shown, header->format, header->shownWidth(),
                                            header->shownHeight(), refused.problem());
    }
  } catch (const std::exception&) {
  }
  return NoPictureDescription(shown);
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
