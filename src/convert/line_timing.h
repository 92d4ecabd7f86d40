#pragma once
// Where the colour registers may change along a scan line: the segment widths of one line.

#include <array>
#include <cstdint>

#include "base/line_segments.h"
#include "settings/settings.h"

namespace chromaline {

using SegmentWidthTable = std::array<std::uint16_t, kMaxSegments>;

// Fills entries 0 to ChangesPerLine of `widths` for `offset` under `settings` (DLI mode always
// takes offset 0). An unknown ChangesPerLine or an offset above 5 leaves `widths` as it was.
void SetLineTiming(const Settings& settings, std::uint8_t offset, SegmentWidthTable& widths);

}  // namespace chromaline
