#pragma once
// Where the colour registers may change along a scan line: the segment widths of one line.

#include <array>
#include <cstdint>

#include "base/line_segments.h"
#include "settings/settings.h"

namespace chromaline {

// SegmentWidths: the widths of a line's segments in source pixels; entries 0 to ChangesPerLine
// are in use and sum to 320.
using SegmentWidthTable = std::array<std::uint16_t, kMaxSegments>;

// The layout of every timing offset 0 to 5 under one set of settings.
using OffsetLayouts = std::array<SegmentWidthTable, kOffsetCount>;

// Fills entries 0 to ChangesPerLine of `widths` for `offset` under `settings` (DLI mode always
// takes offset 0). An unknown CPU or an offset above 5 leaves `widths` as it was.
void SetLineTiming(const Settings& settings, std::uint8_t offset, SegmentWidthTable& widths);

// SetLineTiming for each offset 0 to 5 (six equal layouts with the 65816 or in DLI mode).
OffsetLayouts LineTimings(const Settings& settings);

}  // namespace chromaline
