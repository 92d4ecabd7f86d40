#pragma once
// The editor file output.mch, built from the bytes of output.mic and output.rcl.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "settings/settings.h"

namespace chromaline {

inline constexpr std::size_t kTargetFileSize = 30838;

// Builds the 30838 bytes of output.mch from the bitmap and raster colour list that the run
// just wrote with `settings`. A shorter bitmap reads as zeros; a shorter raster list reads
// as zeros past its end.
std::vector<std::uint8_t> BuildTargetFile(std::span<const std::uint8_t> mic,
                                          std::span<const std::uint8_t> rcl,
                                          const Settings& settings);

}  // namespace chromaline
