#pragma once
// The first look at a picture of any format: its format and size from the header alone, and
// the refusals that come before a single pixel is decoded.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace chromaline {

// Pictures larger than this are refused from their header.
inline constexpr std::uint64_t kMaxPicturePixels = 100'000'000;

struct PictureHeader {
  std::string format;  // "PNG", "JPEG", "GIF", "WebP" or "TIFF"
  int width = 0;       // as stored in the file
  int height = 0;
  bool turned = false;  // the file's orientation tag turns it by 90 degrees: shown height x width
  int shownWidth() const { return turned ? height : width; }
  int shownHeight() const { return turned ? width : height; }
  bool operator==(const PictureHeader&) const = default;
};

// Where a picture comes from: a file, or bytes in memory that `name` stands for in errors.
struct PictureInput {
  std::filesystem::path name;
  std::span<const std::uint8_t> bytes;  // the picture when inMemory; must outlive the reading
  bool inMemory = false;

  static PictureInput File(const std::filesystem::path& file) { return {file, {}, false}; }
  static PictureInput Memory(std::span<const std::uint8_t> bytes,
                             const std::filesystem::path& name) {
    return {name, bytes, true};
  }
};

// Reads the header of `input` and checks that it may be prepared: a file that can be opened,
// in a format we read, of at most kMaxPicturePixels pixels. Throws FileError ("FILE: problem")
// otherwise; no pixel is decoded.
PictureHeader ReadPictureHeader(const PictureInput& input);
inline PictureHeader ReadPictureHeader(const std::filesystem::path& file) {
  return ReadPictureHeader(PictureInput::File(file));
}

}  // namespace chromaline
