#pragma once
// Where the colour registers may change along a scan line: the segment layouts of the two CPUs.

#include <array>
#include <cstdint>

#include "settings/settings.h"

namespace chromaline {

inline constexpr int kLineWidth = 320;
inline constexpr int kMaxSegments = 31;
inline constexpr int kOffsetCount = 6;

// SegmentWidths: the widths of a line's segments in source pixels; entries 0 to ChangesPerLine
// are in use and sum to 320.
using SegmentWidthTable = std::array<std::uint16_t, kMaxSegments>;

// The layout of every timing offset 0 to 5 under one set of settings.
using OffsetLayouts = std::array<SegmentWidthTable, kOffsetCount>;

// One row per timing offset 0 to 5; each step makes the first segment 16 pixels wider.
inline constexpr std::uint8_t Segments6502[kOffsetCount][6] = {
    {14, 64, 80, 48, 48, 66}, {30, 64, 72, 48, 48, 58}, {46, 64, 64, 48, 48, 50},
    {62, 64, 56, 48, 48, 42}, {78, 64, 48, 48, 48, 34}, {94, 56, 48, 48, 48, 26},
};

inline constexpr std::uint8_t Segments65816[kMaxSegments] = {
    14, 16, 16, 16, 16, 16, 16, 16, 16, 8, 8, 8, 8, 8, 8,  8,
    8,  8,  8,  8,  8,  8,  8,  8,  8,  8, 8, 8, 8, 8, 10,
};

// Fills entries 0 to ChangesPerLine of `widths` for `offset` under `settings` (DLI mode always
// takes offset 0). An unknown ChangesPerLine or an offset above 5 leaves `widths` as it was.
void SetLineTiming(const Settings& settings, std::uint8_t offset, SegmentWidthTable& widths);

// SetLineTiming for each offset 0 to 5 (six equal layouts with the 65816 or in DLI mode).
OffsetLayouts LineTimings(const Settings& settings);

}  // namespace chromaline
