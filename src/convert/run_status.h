#pragma once
// The texts a finished run shows: the output label and the second status panel.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "settings/settings.h"

namespace chromaline {

// "65816 Rapidus", or "6502 Classic" followed by " (+N cycle)" outside DLI mode.
std::string CpuText(const Settings& settings);

// "GED+ chars mode", "DLI chars mode", "GED-- bitmap mode" or "PGR bitmap mode".
std::string_view TargetModeText(std::uint8_t targetMode);

// "Colors: %d (%.2f %%) ; CPU: %s ; Pixel: %s ; TWR %s" from the run's colour counts and
// matched pixels, followed by " ; refined" with Refine on; the percentage always uses '.', and
// is 0.00 when no pixel was converted.
std::string RunStatusText(const Settings& settings, const std::array<std::uint32_t, 256>& counts,
                          std::uint32_t matchedPixels);

// "Output: Y = %d".
std::string OutputLabelText(int windowStart);

}  // namespace chromaline
