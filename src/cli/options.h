#pragma once
// Command-line options of chromaline-cli, parsed from a table so that options are easy to add.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "settings/settings.h"

namespace chromaline::cli {

enum class Action { Convert, Check, SavePalette, Help, Version };

struct Options {
  Action action = Action::Convert;
  std::filesystem::path picture;
  std::filesystem::path outputDir = ".";
  std::optional<std::filesystem::path> previewFile;
  int row = 0;
  int colors = 4;                  // 4, 9 or 16
  int modeTag = kGedMinus;         // 1 GED+, 2 DLI, 3 GED--, 4 PGR
  bool cpu65816 = false;
  int offset = 0;                  // 0 to 5
  int distanceTag = 1;             // 1 YUV, 2 CIE76, 3 Euclid
  int paletteNumber = kDefaultPalette;
  bool noSolid = false;
  bool restart = false;
  bool predication = false;
  bool autoOffset = false;
};

// Parses `args` (without the program name). On a usage error returns nullopt and sets `error`.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);

// Settings as the window's commands would leave them after choosing these options.
Settings SettingsFromOptions(const Options& options);

// The usage text printed by --help.
std::string UsageText();

}  // namespace chromaline::cli
