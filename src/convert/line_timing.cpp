#include "convert/line_timing.h"

namespace chromaline {

void SetLineTiming(const Settings& settings, std::uint8_t offset, SegmentWidthTable& widths) {
  if (settings.TargetMode == kDli) offset = 0;
  if (offset >= kOffsetCount) return;
  if (settings.Cpu == Cpus::k6502) {
    for (int k = 0; k < 6; ++k) widths[k] = Segments6502[offset][k];
    widths[0] = static_cast<std::uint16_t>(widths[0] + settings.GedPlusShift());
    widths[5] = static_cast<std::uint16_t>(widths[5] - settings.GedPlusShift());
  } else if (settings.Cpu == Cpus::k65816) {
    for (int k = 0; k < kMaxSegments; ++k) widths[k] = Segments65816[k];
  }
}

OffsetLayouts LineTimings(const Settings& settings) {
  OffsetLayouts layouts{};
  for (int o = 0; o < kOffsetCount; ++o) {
    SetLineTiming(settings, static_cast<std::uint8_t>(o), layouts[o]);
  }
  return layouts;
}

}  // namespace chromaline
