#pragma once
// Layout facts of output.mic and output.rcl that both their writer and their readers need.

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/picture_size.h"
#include "settings/settings.h"

namespace chromaline {

inline constexpr int kBitmapLineBytes = 40;
inline constexpr std::size_t kBitmapFileSize = std::size_t{kWindowLines} * kBitmapLineBytes;
inline constexpr std::size_t kRasterHeaderSize = 5;
inline constexpr std::size_t kRestartRecordSize = 3;
inline constexpr int kMaxColorRecordSize = 9;

// Bytes of one colour record: 4 or 9 with that many colours, 1 (the hue) with 16.
constexpr int ColorRecordSize(PixelModes mode) {
  return mode == PixelModes::kSixteenColours ? 1 : PixelModeChoiceOf(mode).colorCount;
}
inline int ColorRecordSize(const Settings& settings) { return ColorRecordSize(settings.PixelMode); }

// The register whose colour a colour record holds at `position`: registers 1, 2, 3 and then the
// background register 0 with 4 colours, register `position` itself with 9 or 16.
constexpr int RegisterAtRecordPosition(PixelModes mode, int position) {
  return mode == PixelModes::kFourColours ? (position + 1) & 3 : position;
}
// The inverse: where a colour record holds register `reg`'s colour.
constexpr int RecordPositionOfRegister(PixelModes mode, int reg) {
  return mode == PixelModes::kFourColours ? (reg + 3) & 3 : reg;
}

// Bytes of one line group of output.rcl: the restart record, if any, and SegmentsPerLine()
// colour records.
std::size_t RasterLineGroupSize(const Settings& settings);

// Where window line `line`'s group starts in output.rcl (its restart record, if any, comes
// first), and where the colour record of its segment `segment` starts.
std::size_t RasterLineOffset(const Settings& settings, int line);
std::size_t RasterRecordOffset(const Settings& settings, int line, int segment);

// Size of the whole output.rcl: header, first colour record and 240 line groups.
std::size_t RasterFileSize(const Settings& settings);

// The 5 header bytes of output.rcl: restart, offset (0 in DLI mode), more than 4 colours,
// solid background, 6502.
std::array<std::uint8_t, kRasterHeaderSize> RasterHeader(const Settings& settings);

}  // namespace chromaline
