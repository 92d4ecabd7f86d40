#include "convert/files_view.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "convert/line_timing.h"
#include "output/intermediate_files.h"

namespace chromaline {

namespace {

std::uint8_t ByteAt(std::span<const std::uint8_t> bytes, std::size_t i) {
  return i < bytes.size() ? bytes[i] : std::uint8_t{0};
}

// The 2- or 4-bit value the bitmap stores for source pixel x of `line`.
int StoredPixel(const Settings& settings, std::span<const std::uint8_t> mic, int line, int x) {
  const std::uint8_t byte = ByteAt(mic, std::size_t(line) * kBitmapLineBytes + std::size_t(x) / 8);
  if (settings.PixelMode == PixelModes::kFourColours) return (byte >> (6 - 2 * ((x % 8) / 2))) & 3;
  return (x % 8) < 4 ? byte >> 4 : byte & 15;
}

// The colour number a record shows for a stored pixel value.
std::uint8_t ShownColour(const Settings& settings, const std::array<std::uint8_t, 9>& record,
                         int value) {
  if (settings.SixteenShades()) return static_cast<std::uint8_t>(record[0] | value);
  return record[std::size_t(RecordPositionOfRegister(settings.PixelMode, value))];
}

// The segment of every source pixel under the recorded layout.
std::array<std::uint8_t, kSourceWidth> SegmentOfPixels(const Settings& settings) {
  std::array<std::uint8_t, kSourceWidth> segmentOf{};
  if (settings.TargetMode == kDli) return segmentOf;
  SegmentWidthTable widths{};
  SetLineTiming(settings, settings.TuneOffset, widths);
  int x = 0;
  for (int s = 0; s < settings.SegmentsPerLine() && x < kSourceWidth; ++s) {
    for (int i = 0; i < widths[s] && x < kSourceWidth; ++i) {
      segmentOf[x++] = static_cast<std::uint8_t>(s);
    }
  }
  return segmentOf;
}

}  // namespace

std::vector<std::uint8_t> DecodeWindowFiles(const Settings& settings,
                                            std::span<const std::uint8_t> mic,
                                            std::span<const std::uint8_t> rcl, int lines) {
  lines = std::clamp(lines, 0, kWindowLines);
  const std::size_t recordSize = std::size_t(ColorRecordSize(settings));
  const auto segmentOf = SegmentOfPixels(settings);
  std::vector<std::uint8_t> shown(std::size_t(lines) * kSourceWidth);
  for (int line = 0; line < lines; ++line) {
    const std::size_t first = RasterRecordOffset(settings, line, 0);
    for (int x = 0; x < kSourceWidth; ++x) {
      std::array<std::uint8_t, 9> record{};
      const std::size_t at = first + recordSize * segmentOf[x];
      for (std::size_t k = 0; k < recordSize; ++k) record[k] = ByteAt(rcl, at + k);
      shown[std::size_t(line) * kSourceWidth + std::size_t(x)] =
          ShownColour(settings, record, StoredPixel(settings, mic, line, x));
    }
  }
  return shown;
}

FilesAgreement CompareWithFiles(const Settings& settings, const SourcePicture& picture,
                                int windowStart, int windowEnd, std::span<const std::uint8_t> mic,
                                std::span<const std::uint8_t> rcl, const PreviewBitmap& preview) {
  const int lines = windowEnd - windowStart;
  const std::vector<std::uint8_t> shown = DecodeWindowFiles(settings, mic, rcl, lines);
  FilesAgreement agreement;
  for (int line = 0; line < lines; ++line) {
    const int row = windowStart + line;
    const std::uint8_t* source = picture.Row(row);
    for (int x = 0; x < kSourceWidth; ++x) {
      const ColorValue colour =
          RgbOnly(settings.CurrentPalette[shown[std::size_t(line) * kSourceWidth + x]]);
      ++agreement.pixels;
      if (colour == preview.Pixel(x, row)) ++agreement.shownAsView;
      if (colour == RgbOnly(picture.RemappedPalette[source[x]])) ++agreement.shownAsPicture;
    }
  }
  return agreement;
}

std::uint32_t ShowFilesInView(const Settings& settings, const SourcePicture& picture,
                              int windowStart, int windowEnd, std::span<const std::uint8_t> mic,
                              std::span<const std::uint8_t> rcl, PreviewBitmap& preview) {
  const int lines = windowEnd - windowStart;
  const std::vector<std::uint8_t> shown = DecodeWindowFiles(settings, mic, rcl, lines);
  std::uint32_t matched = 0;
  for (int line = 0; line < lines; ++line) {
    const int row = windowStart + line;
    const std::uint8_t* source = picture.Row(row);
    for (int x = 0; x < kSourceWidth; ++x) {
      const ColorValue colour =
          RgbOnly(settings.CurrentPalette[shown[std::size_t(line) * kSourceWidth + x]]);
      preview.SetPixel(x, row, colour);
      if (colour == RgbOnly(picture.RemappedPalette[source[x]])) ++matched;
    }
  }
  return matched;
}

bool PaletteInAtariOrder(const Settings& settings, const SourcePicture& picture) {
  std::array<bool, 256> used{};
  for (const std::uint8_t index : picture.pixels) used[index] = true;
  for (int i = 0; i < 256; ++i) {
    const auto index = static_cast<std::uint8_t>(i);
    if (used[i] && picture.OwnColour(index) != RgbOnly(settings.CurrentPalette[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace chromaline
