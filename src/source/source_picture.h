#pragma once
// Loading, checking, remapping and grouping the source picture, and its colour statistics.

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/picture_size.h"
#include "colour/palettes.h"
#include "settings/settings.h"
#include "source/png_reader.h"
#include "source/preview_bitmap.h"

namespace chromaline {

inline constexpr std::string_view kPngCaption = "PNG";
inline constexpr std::string_view kNotPngText = "This is not PNG file";
inline constexpr std::string_view kUnsupportedPngText = "PNG file supported: 320 x 1600 x 8 bpp";

enum class LoadStatus { Loaded, NotPng, Unsupported };

// The loaded picture, its remapped palette and its statistics. Rows hold source indices,
// grouped to the pixel width in place.
struct SourcePicture {
  int height = 0;
  std::vector<std::uint8_t> pixels;  // kSourceWidth * height source indices
  // The same before grouping: what each source pixel itself shows (empty when the picture was
  // built in memory already grouped).
  std::vector<std::uint8_t> pixelsAsRead;
  // The colours the picture stood for before its reduction to a palette (kSourceWidth * height,
  // a prepared picture's), or empty: what a dithered refine tries to reproduce.
  std::vector<ColorValue> fullColour;
  std::vector<ColorValue> palette;  // as the reader delivered it (at most 256 entries)
  Palette RemappedPalette{};        // Atari colour of every source index (flags byte 0)
  std::array<std::uint32_t, 256> ColorHistogram{};
  int UsedColors = 0;
  std::uint8_t BackgroundIndex = 0;
  std::string fileName;  // the picture's file name without its folder

  std::uint8_t* Row(int y) { return pixels.data() + static_cast<std::size_t>(y) * kSourceWidth; }
  const std::uint8_t* Row(int y) const {
    return pixels.data() + static_cast<std::size_t>(y) * kSourceWidth;
  }
  const std::uint8_t* RowAsRead(int y) const {
    return pixelsAsRead.size() == pixels.size()
               ? pixelsAsRead.data() + static_cast<std::size_t>(y) * kSourceWidth
               : Row(y);
  }
  // The colour a source index itself stands for: its palette entry, or its remapped colour when
  // the palette has no such entry.
  ColorValue OwnColour(std::uint8_t index) const {
    return index < palette.size() ? RgbOnly(palette[index]) : RgbOnly(RemappedPalette[index]);
  }
};

// Reads `file` once (a named pipe or "-" for standard input as well), checks it, remaps its palette
// to the nearest Atari colours under the settings' palette and distance, groups each row to the
// pixel width, draws the preview and counts the colours. A refused picture leaves `picture` and
// `preview` untouched. Throws FileError when the file cannot be read or decoded.
// True when `head` starts with the first four bytes of the PNG signature: 0x89 "PNG".
bool HasPngSignature(std::span<const std::uint8_t> head);

LoadStatus LoadSourcePicture(const std::filesystem::path& file, const Settings& settings,
                             PreviewBitmap& preview, SourcePicture& picture);

// The same load from the bytes of `file` read already: the load of a file that gave them.
LoadStatus LoadSourcePicture(std::span<const std::uint8_t> bytes, const std::filesystem::path& file,
                             const Settings& settings, PreviewBitmap& preview,
                             SourcePicture& picture);

// The same load from a picture already decoded into memory (a prepared picture, say): its
// header is checked as a file's would be, and `name` stands for the file name. A picture
// whose pixel count does not match its header is refused like a wrong size.
LoadStatus LoadSourcePicture(PngPicture decoded, const std::filesystem::path& name,
                             const Settings& settings, PreviewBitmap& preview,
                             SourcePicture& picture);

// Fills ColorHistogram, UsedColors and BackgroundIndex from the picture's rows.
void CountColors(SourcePicture& picture);

// The warning text of a refused picture ("" for LoadStatus::Loaded).
std::string_view LoadWarningText(LoadStatus status);

}  // namespace chromaline
