#include "convert/run_status.h"

#include <charconv>

namespace chromaline {

namespace {

// Fixed notation with two decimals and '.' whatever the process locale says.
std::string FormatPercent(double percent) {
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, percent, std::chars_format::fixed, 2);
  return std::string(buffer, result.ptr);
}

}  // namespace

std::string CpuText(const Settings& settings) {
  if (settings.ChangesPerLine == 30) return "65816 Rapidus";
  if (settings.TargetMode == kDli) return "6502 Classic";
  return "6502 Classic (+" + std::to_string(settings.TuneOffset) + " cycle)";
}

std::string_view TargetModeText(std::uint8_t targetMode) {
  switch (targetMode) {
    case kGedPlus:
      return "GED+ chars mode";
    case kDli:
      return "DLI chars mode";
    case kPgr:
      return "PGR bitmap mode";
    default:
      return "GED-- bitmap mode";
  }
}

std::string RunStatusText(const Settings& settings, const std::array<std::uint32_t, 256>& counts,
                          std::uint32_t matchedPixels) {
  int used = 0;
  std::uint64_t total = 0;
  for (const std::uint32_t count : counts) {
    used += count > 0 ? 1 : 0;
    total += count;
  }
  const double percent = total == 0 ? 0.0 : double(matchedPixels) / double(total) * 100;
  return "Colors: " + std::to_string(used) + " (" + FormatPercent(percent) +
         " %) ; CPU: " + CpuText(settings) + " ; Pixel: " + std::string(PixelModeText(settings)) +
         " ; TWR " + std::string(TargetModeText(settings.TargetMode)) +
         (settings.refine ? " ; refined" : "");
}

std::string OutputLabelText(int windowStart) {
  return "Output: Y = " + std::to_string(windowStart);
}

}  // namespace chromaline
