#pragma once
// An Atari executable that shows a converted window: the bitmap of output.mic and a display
// program that stores the colours of output.rcl into the colour registers at the segment
// borders of every line, so that the machine shows what the preview shows. The file is in the
// binary load format: FF FF, then blocks of start address, end address and bytes, the last
// block holding the run address at 02E0.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "output/file_names.h"
#include "settings/settings.h"

namespace chromaline {

// Why a window converted with `settings` cannot be made into an executable (yet), as a
// sentence for the user; nullopt when it can.
std::optional<std::string> ExecutableRefusal(const Settings& settings);

// The executable of a window whose output.mic and output.rcl (their whole contents) were
// written with `settings`. `lineOffsets` holds the timing offset each converted line was made
// with, as the run gives it (RunResult::lineOffsets): with "Auto" every line has its own, which
// output.rcl does not record, and it must be given; the lines past its end take its last, and
// when it is empty every line takes output.rcl's. Throws std::invalid_argument with
// ExecutableRefusal's text, or naming the line and border, when the files hold what the
// display program cannot show.
std::vector<std::uint8_t> BuildAtariExecutable(const Settings& settings,
                                               std::span<const std::uint8_t> bitmap,
                                               std::span<const std::uint8_t> raster,
                                               std::span<const std::uint8_t> lineOffsets = {});

// Reads `files.bitmap` and `files.raster` and writes their executable to `xex`, which is
// replaced whole or, when anything fails, not created. Throws FileError naming the file.
void WriteAtariExecutable(const Settings& settings, const OutputNames& files,
                          const std::filesystem::path& xex,
                          std::span<const std::uint8_t> lineOffsets = {});

}  // namespace chromaline
