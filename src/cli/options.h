#pragma once
// Command-line options of chromaline-cli. MakeApp declares every option on one CLI11 App, so
// new options and subcommands are added in one place; the setting options take their words
// from the choice tables that the window's menus read, and the window's enabling rules decide
// which combinations are accepted.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/commands.h"
#include "prepare/look.h"
#include "prepare/prepare_settings.h"
#include "settings/settings.h"

namespace CLI {
class App;
}

namespace chromaline::cli {

// Prepare: `prepare INPUT OUTPUT.png` writes INPUT's prepared picture.
enum class Action { Convert, Check, SavePalette, Prepare, Help, Version };

struct Options {
  Action action = Action::Convert;
  std::vector<std::filesystem::path> pictures;
  std::filesystem::path outputDir = ".";
  std::optional<std::string> name;  // BASE of the output files (one picture only)
  std::optional<std::filesystem::path> previewFile;
  bool previewBesideOutputs = false;  // --preview without a file: BASE.png beside the outputs
  int jobs = 0;                       // pictures converted at once; 0: one per core
  bool verbose = false;               // the mean colour difference and the files written
  int row = 0;
  // The window's commands the options chose (--colors, --mode, --cpu, --offset, --distance,
  // --palette and the switches); ParseOptions replays them into `settings`.
  app::CommandChoices commands;
  std::optional<std::filesystem::path> paletteFile;
  // Any picture in: Action::Prepare, or --prepare in front of a conversion or a --check.
  bool prepare = false;
  PrepareSettings preparation;
  Look look = Look::Auto;       // --look: the kind of picture, which chooses the defaults below
  LookOverrides lookOverrides;  // the choices of the look given as options, which win over it
  std::filesystem::path preparedFile;  // OUTPUT.png of `prepare`; pictures holds its INPUT
  std::optional<std::filesystem::path> keepPrepared;  // --keep-prepared FILE.png
  // --xex FILE.xex: the Atari executable, FILE.xex (beside the other files when it names no
  // folder) for one picture; BASE.xex beside the other files with --name or several pictures.
  std::optional<std::filesystem::path> xexFile;
  // The settings the commands leave, with Refine (--refine, --refine-effort) and the dither
  // within registers (--dither-registers), which no window command of the table sets.
  Settings settings;

  bool operator==(const Options&) const = default;
};

// A usage error found while the options are read; what() is the message.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The App that fills `options` while it parses (include <CLI/CLI.hpp> to use it). An invalid
// value throws UsageError with a message that names the accepted choices.
std::unique_ptr<CLI::App> MakeApp(Options& options);

class ReusableApp;

// The tool's App, built once and used for any number of command lines: building it costs far
// more than a parse, which matters to a caller that parses many (the fuzz target).
class OptionParser {
 public:
  OptionParser();
  ~OptionParser();
  OptionParser(const OptionParser&) = delete;
  OptionParser& operator=(const OptionParser&) = delete;

  // As ParseOptions; nothing of an earlier command line is left in the result.
  std::optional<Options> Parse(const std::vector<std::string>& args, std::string& error);

 private:
  Options options_;  // what the App's options write into while it parses
  std::unique_ptr<ReusableApp> app_;
};

// Parses `args` (without the program name). On a usage error returns nullopt and sets `error`.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);

// Settings as the window's commands would leave them after choosing these options; a palette
// file is the caller's to read. ParseOptions has refused every option that the window would
// have disabled.
const Settings& SettingsFromOptions(const Options& options);

// The usage text printed by --help.
std::string UsageText();

}  // namespace chromaline::cli
