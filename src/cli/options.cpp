#include "cli/options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <functional>
#include <iterator>
#include <span>
#include <string_view>
#include <utility>

#include "colour/palettes.h"
#include "output/atari_executable.h"
#include "output/file_names.h"

namespace chromaline::cli {

namespace {

// What a flag that may carry "=VALUE" reads when it carries none; nobody types this byte.
const std::string kNoValue(1, '\x01');

// The help's heading of the options that shape a prepared picture.
constexpr std::string_view kPrepareGroup = "Preparation (with --prepare or prepare)";

constexpr const char* kPrepareCommand = "prepare";

// The conversion's options that `prepare` takes too: they choose the palette it reduces to and
// the width of its columns.
constexpr std::string_view kPrepareCommandTakes[] = {"--colors", "--distance", "--palette",
                                                     "--palette-file", "--verbose"};

// Options that are not part of a conversion either: refused with prepare in plain words.
constexpr std::string_view kNoConversionOptions[] = {"--check", "--prepare", "--keep-prepared",
                                                     "--save-palette"};

bool Contains(std::span<const std::string_view> names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// "a, b, c" from a table's words.
template <typename Table, typename Field>
std::string WordList(const Table& table, Field field, std::string_view separator = ", ") {
  std::string list;
  for (const auto& entry : table) {
    if (!list.empty()) list.append(separator);
    list.append(entry.*field);
  }
  return list;
}

std::string PaletteList() {
  std::string list;
  for (const std::string_view name : kPaletteNames) {
    list.append(list.empty() ? "" : ", ").append(name);
  }
  return list;
}

[[noreturn]] void Invalid(std::string_view what, const std::string& value,
                          std::string_view accepted) {
  throw UsageError("invalid " + std::string(what) + " '" + value + "' (" + std::string(accepted) +
                   ")");
}

std::optional<int> ParseInt(const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

constexpr std::uint64_t kMostRefineEffort = 1'000'000'000'000;

// 0 is Refine off.
std::uint64_t RefineEffort(const std::string& v) {
  std::uint64_t value = 0;
  const char* end = v.data() + v.size();
  const auto [ptr, ec] = std::from_chars(v.data(), end, value);
  if (ec != std::errc() || ptr != end || v.empty() || value > kMostRefineEffort) {
    Invalid("refine effort", v,
            "a whole number from 0 (off) to " + std::to_string(kMostRefineEffort));
  }
  return value;
}

int IntInRange(const std::string& v, int low, int high, std::string_view what,
               std::string_view accepted) {
  const auto n = ParseInt(v);
  if (!n || *n < low || *n > high) Invalid(what, v, accepted);
  return *n;
}

// "-100", "0.2", "5": the shortest text that reads back as `v`.
template <typename T>
std::string NumberText(T v) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, v).ptr;
  return std::string(text, end);
}

template <typename T>
std::string RangeText(const ValueRange<T>& range) {
  return "from " + NumberText(range.min) + " to " + NumberText(range.max);
}

int WholeNumber(const std::string& v, const ValueRange<int>& range, std::string_view what) {
  return IntInRange(v, range.min, range.max, what, "a whole number " + RangeText(range));
}

double Number(const std::string& v, const ValueRange<double>& range, std::string_view what) {
  double value = 0;
  const char* end = v.data() + v.size();
  const auto [ptr, ec] = std::from_chars(v.data(), end, value);
  if (v.empty() || ec != std::errc() || ptr != end || !range.Contains(value)) {
    Invalid(what, v, "a number " + RangeText(range));
  }
  return value;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// The entry of `table` whose command-line word is `v`, in any case: the status line and the
// menus write "GED+" and "CIE76" where the words are "ged+" and "cie76".
template <typename Table>
const typename Table::value_type& Word(const Table& table, const std::string& v,
                                       std::string_view what) {
  const std::string lower = Lower(v);
  const auto it = std::find_if(table.begin(), table.end(),
                               [&](const auto& c) { return Lower(c.word) == lower; });
  if (it == table.end())
    Invalid(what, v, "choose from " + WordList(table, &Table::value_type::word));
  return *it;
}

// A value option whose word `apply` reads; the last of several occurrences counts, and errors
// come in the order of the arguments.
CLI::Option* AddValue(CLI::App& app, const std::string& names, const std::string& valueName,
                      const std::string& help, std::function<void(const std::string&)> apply) {
  return app.add_option_function<std::string>(names, std::move(apply), help)
      ->type_name(valueName)
      ->trigger_on_parse();
}

CLI::Option* AddFlag(CLI::App& app, const std::string& names, const std::string& help,
                     std::function<void()> set) {
  return app.add_flag_callback(names, std::move(set), help)->disable_flag_override();
}

// A flag that may carry a value as "--name=VALUE" but never takes the next word, which is a
// picture; `apply` reads kNoValue for the bare flag.
CLI::Option* AddFlagWithValue(CLI::App& app, const std::string& name, const std::string& valueName,
                              const std::string& help,
                              std::function<void(const std::string&)> apply) {
  return app.add_flag(name + "{" + kNoValue + "}", help)
      ->each(std::move(apply))
      ->trigger_on_parse()
      ->option_text("[=" + valueName + "]");
}

void AddActions(CLI::App& app, Options& o) {
  AddFlag(app, "-h,--help", "show this help", [&o] { o.action = Action::Help; });
  AddFlag(app, "--version", "show the version", [&o] { o.action = Action::Version; });
  AddFlag(app, "--save-palette",
          "write " + std::string(kPaletteFileName) + " for the palette in use into DIR",
          [&o] { o.action = Action::SavePalette; });
  AddFlag(app, "--check", "load each PICTURE and print its colour statistics",
          [&o] { o.action = Action::Check; });
}

// What the options of one command line said so far, where a later one must know it and Options
// does not tell; emptied before each parse.
struct Said {
  bool previewFile = false;  // a --preview=FILE.png
  // The refine options, each as written: the one that gave an effort, and the first that
  // switched Refine on and the first that switched it off.
  std::string effort;
  std::string on;
  std::string off;
};
using SaidSoFar = std::shared_ptr<Said>;

void AddOutputOptions(CLI::App& app, Options& o, const SaidSoFar& said) {
  AddValue(app, "-o,--output-dir", "DIR",
           "folder for the output files, made when missing (default: .)",
           [&o](const std::string& v) {
             if (v.empty()) throw UsageError("empty output folder");
             o.outputDir = v;
           });
  AddValue(app, "--name", "BASE", "name the files BASE.* (one picture; default: output)",
           [&o](const std::string& v) {
             const std::filesystem::path p(v);
             if (v.empty() || p.has_parent_path() || v == "." || v == "..") {
               Invalid("name", v, "a file name without a folder; -o gives the folder");
             }
             o.name = std::string(BaseWithoutSuffix(v));
           });
  AddFlagWithValue(app, "--preview", "FILE.png",
                   "also write the converted picture as a PNG (BASE.png without a file)",
                   [&o, said](const std::string& v) {
                     if (v.empty()) throw UsageError("empty preview file name");
                     // The last --preview counts, but a second file would silently win.
                     if (v != kNoValue && std::exchange(said->previewFile, true)) {
                       throw UsageError("option '--preview' is given more than one file");
                     }
                     o.previewBesideOutputs = v == kNoValue;
                     if (o.previewBesideOutputs) {
                       o.previewFile.reset();
                     } else {
                       o.previewFile = v;
                     }
                   });
  AddValue(app, "--xex", "FILE.xex",
           "also write an Atari executable showing the window (BASE.xex with --name or several "
           "pictures)",
           [&o](const std::string& v) {
             std::string suffix = std::filesystem::path(v).extension().string();
             for (char& c : suffix)
               c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
             if (suffix != ".xex") Invalid("executable", v, "a file name ending in .xex");
             o.xexFile = v;
           });
  AddValue(app, "-j,--jobs", "N", "pictures converted at once (default: one per core)",
           [&o](const std::string& v) {
             o.jobs = IntInRange(v, 1, 1024, "job count", "a whole number from 1 to 1024");
           });
  AddFlag(app, "-v,--verbose", "also print the mean colour difference and list the files written",
          [&o] { o.verbose = true; });
}

void AddPaletteOptions(CLI::App& app, Options& o) {
  AddValue(app, "--palette", "NAME",
           "Atari palette (default " + std::string(PaletteNameOf(kDefaultPalette)) + ")",
           [&o](const std::string& v) {
             const int n = PaletteNumberByName(v);
             if (n == 0) Invalid("palette", v, "choose from " + PaletteList());
             o.commands.Choose(*app::CommandByTag(app::kPaletteGroup, n));
           });
  AddValue(app, "--palette-file", "FILE", "Atari palette from a file, named after it",
           [&o](const std::string& v) {
             if (v.empty()) throw UsageError("empty palette file name");
             o.paletteFile = v;
           });
}

// The command of `option` with the word `word`, which the option has checked already.
void Choose(Options& o, std::string_view option, std::string_view word) {
  o.commands.Choose(*app::CommandByWord(option, word));
}

// A flag for every switch of the command table that the command line has.
void AddSwitchOptions(CLI::App& app, Options& o) {
  const Settings start;
  for (const app::Command& command : app::kCommands) {
    if (command.option.empty() || !command.word.empty()) continue;
    std::string help(command.help);
    if (help.empty()) {
      help = "switch \"" + std::string(command.caption) + "\" " +
             (command.checked(start, command.tag) ? "off" : "on");
    }
    AddFlag(app, std::string(command.option), help, [&o, &command] { o.commands.Choose(command); });
  }
}

// One refine option: `effort` is its number, if it gives one. An effort is given once, and
// Refine is not both switched on and off; a bare --refine may join an effort.
void ApplyRefine(Options& o, Said& said, const std::string& written,
                 std::optional<std::uint64_t> effort) {
  const std::string name = written.substr(0, written.find_first_of("= "));
  if (effort && !said.effort.empty()) {
    const std::string first = said.effort.substr(0, said.effort.find_first_of("= "));
    if (first == name) throw UsageError("option '" + name + "' is given more than once");
    throw UsageError(written + " cannot be combined with " + said.effort);
  }
  if (effort) said.effort = written;
  const bool on = effort.value_or(1) > 0 && name != "--no-refine";
  std::string& side = on ? said.on : said.off;
  if (side.empty()) side = written;
  const std::string& other = on ? said.off : said.on;
  if (!other.empty()) throw UsageError(written + " cannot be combined with " + other);
  Settings& s = o.settings;
  if (effort && *effort > 0) {
    s.refineEffort = *effort;
  } else if (on && !s.refine) {
    s.refineEffort = kDefaultRefineEffort;
  }
  s.refine = on;
  o.lookOverrides.refine = true;  // off stays off under a look
}

void AddRefineOptions(CLI::App& app, Options& o, const SaidSoFar& said) {
  AddFlagWithValue(app, "--refine", "N",
                   "search the register schedule for a closer picture, scoring N register sets "
                   "(default " +
                       std::to_string(kDefaultRefineEffort) + ")",
                   [&o, said](const std::string& v) {
                     if (v == kNoValue) return ApplyRefine(o, *said, "--refine", std::nullopt);
                     ApplyRefine(o, *said, "--refine=" + v, RefineEffort(v));
                   });
  AddValue(app, "--refine-effort", "N", "--refine, scoring N register sets",
           [&o, said](const std::string& v) {
             ApplyRefine(o, *said, "--refine-effort " + v, RefineEffort(v));
           });
  // Told in the order of the arguments, as the other refine options are.
  AddFlag(app, "--no-refine", "no Refine, under a --look too (as --refine=0)", [&o, said] {
    ApplyRefine(o, *said, "--no-refine", std::nullopt);
  })->trigger_on_parse();
}

void AddSettingOptions(CLI::App& app, Options& o, const SaidSoFar& said) {
  const Settings start;
  AddValue(app, "--row", "N", "first picture row of the 240-line window (default 0)",
           [&o](const std::string& v) {
             o.row = IntInRange(v, 0, 1 << 30, "row", "a whole number, 0 or more");
           });
  AddValue(app, "--colors,--colours", WordList(kPixelModes, &PixelModeChoice::word, "|"),
           "Pixel 2x1, Pixel 4x1- 9C, Pixel 4x1 - 16G (default " +
               std::string(PixelModeChoiceOf(start.PixelMode).word) + ")",
           [&o](const std::string& v) {
             Choose(o, "--colors", Word(kPixelModes, v, "colour count").word);
           });
  AddValue(
      app, "--mode", WordList(kTargetModes, &TargetModeChoice::word, "|"),
      "target mode (default " +
          std::string(ChoiceOf(kTargetModes, &TargetModeChoice::value, start.TargetMode).word) +
          ")",
      [&o](const std::string& v) { Choose(o, "--mode", Word(kTargetModes, v, "mode").word); });
  AddValue(app, "--cpu", WordList(kCpus, &CpuChoice::word, "|"),
           "CPU (default " + std::string(CpuChoiceOf(start.Cpu).word) + ")",
           [&o](const std::string& v) { Choose(o, "--cpu", Word(kCpus, v, "cpu").word); });
  AddValue(app, "--offset", "0..5", "timing offset in cycles (default 0)",
           [&o](const std::string& v) {
             const int offset = IntInRange(v, 0, 5, "offset", "choose from 0 to 5");
             o.commands.Choose(*app::CommandByTag(app::kTuneGroup, offset + 1));
           });
  AddValue(app, "--distance", WordList(kDistances, &DistanceChoice::word, "|"),
           "colour distance (default " +
               std::string(ChoiceOf(kDistances, &DistanceChoice::value, start.DistanceMode).word) +
               ")",
           [&o](const std::string& v) {
             Choose(o, "--distance", Word(kDistances, v, "distance").word);
           });
  AddPaletteOptions(app, o);
  AddSwitchOptions(app, o);
  AddRefineOptions(app, o, said);
  AddValue(app, "--dither-registers", WordList(kRegisterDithers, &RegisterDitherChoice::word, "|"),
           "dither each segment's pixels among its registers (default none)",
           [&o](const std::string& v) {
             o.settings.ditherRegisters = Word(kRegisterDithers, v, "dither").value;
             o.lookOverrides.ditherRegisters = true;
           });
}

// "a|b|c" from a table of preparation words.
template <typename Table>
std::string Alternatives(const Table& table) {
  return WordList(table, &Table::value_type::word, "|");
}

// The prepared picture is always a PNG; any other name is a slip that could replace a picture.
std::filesystem::path PreparedPng(const std::string& v) {
  std::string suffix = std::filesystem::path(v).extension().string();
  for (char& c : suffix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (suffix != ".png") Invalid("prepared picture", v, "a file name ending in .png");
  return v;
}

std::string FitChoices() {
  std::string list;
  for (const auto& entry : kFitWords) {
    list.append(list.empty() ? "" : ", ").append(entry.word);
    if (entry.value != FitKind::Width) list.append(":N");
  }
  return list + "; N " + RangeText(kFitLinesRange);
}

void AddPrepareOptions(CLI::App& app, Options& o) {
  AddFlag(app, "--prepare", "prepare each PICTURE of any format and size, then convert it",
          [&o] { o.prepare = true; });
  AddValue(app, "--keep-prepared", "FILE.png", "also write the prepared picture (one picture)",
           [&o](const std::string& v) { o.keepPrepared = PreparedPng(v); });
  PrepareSettings& p = o.preparation;
  const PrepareSettings start;
  const auto add = [&app](const std::string& names, const std::string& valueName,
                          const std::string& help, std::function<void(const std::string&)> apply) {
    AddValue(app, names, valueName, help, std::move(apply))->group(std::string(kPrepareGroup));
  };
  add("--look", Alternatives(kLookWords),
      "what the picture is: a photo gets a smooth resize, dithers and Refine, a drawing a "
      "nearest resize, no dither and Refine; auto tells them apart (default auto)",
      [&o](const std::string& v) { o.look = Word(kLookWords, v, "look").value; });
  add("--fit", "width|height:N|crop:N",
      "320 wide, N lines high, or 320 wide cut to N lines (default " + FitText(start.fit) + ")",
      [&p](const std::string& v) {
        const std::optional<FitSetting> fit = ParseFit(Lower(v));
        if (!fit) Invalid("fit", v, "choose from " + FitChoices());
        p.fit = *fit;
      });
  add("--columns", Alternatives(kColumnsWords),
      "the pixel mode's 160 or 80 columns, or 320 (default " +
          std::string(WordOf(kColumnsWords, start.columns)) + ")",
      [&p](const std::string& v) { p.columns = Word(kColumnsWords, v, "columns").value; });
  add("--filter", Alternatives(kFilterWords),
      "resampling filter (default " + std::string(WordOf(kFilterWords, start.filter)) + ")",
      [&o, &p](const std::string& v) {
        p.filter = Word(kFilterWords, v, "filter").value;
        o.lookOverrides.filter = true;
      });
  add("--brightness", NumberText(kBrightnessRange.min) + ".." + NumberText(kBrightnessRange.max),
      "darker below 0, lighter above (default 0)", [&p](const std::string& v) {
        p.brightness = WholeNumber(v, kBrightnessRange, "brightness");
      });
  add("--contrast", NumberText(kContrastRange.min) + ".." + NumberText(kContrastRange.max),
      "flatter below 0, stronger above (default 0)",
      [&p](const std::string& v) { p.contrast = WholeNumber(v, kContrastRange, "contrast"); });
  add("--saturation", NumberText(kSaturationRange.min) + ".." + NumberText(kSaturationRange.max),
      "in per cent: 0 grey, 100 unchanged (default 100)", [&p](const std::string& v) {
        p.saturation = WholeNumber(v, kSaturationRange, "saturation");
      });
  add("--gamma", NumberText(kGammaRange.min) + ".." + NumberText(kGammaRange.max),
      "above 1 lightens the middle tones (default 1)",
      [&p](const std::string& v) { p.gamma = Number(v, kGammaRange, "gamma"); });
  add("--dither", Alternatives(kDitherWords),
      "into the Atari palette (default " + std::string(WordOf(kDitherWords, start.dither)) + ")",
      [&o, &p](const std::string& v) {
        p.dither = Word(kDitherWords, v, "dither").value;
        o.lookOverrides.dither = true;
      });
  add("--dither-strength",
      NumberText(kDitherStrengthRange.min) + ".." + NumberText(kDitherStrengthRange.max),
      "in per cent (default 100)", [&p](const std::string& v) {
        p.ditherStrength = WholeNumber(v, kDitherStrengthRange, "dither strength");
      });
  add("--background", "RRGGBB",
      "what transparent pixels are laid onto (default " + BackgroundText(start.background) + ")",
      [&p](const std::string& v) {
        const std::optional<ColorValue> colour = ParseBackground(v);
        if (!colour) Invalid("background", v, "six hexadecimal digits, RRGGBB");
        p.background = *colour;
      });
}

std::string Footer() {
  return "palettes: " + PaletteList() +
         " (in any case)\n"
         "palette files: JASC-PAL, GIMP .gpl, Adobe .act (768 or 772 bytes) or 768 bytes of RGB,\n"
         "256 colours at least, entry = hue x 16 + luminance\n"
         "\n"
         "With several pictures each writes its files under its own name (without .png) and\n"
         "prints its lines after \"==> PICTURE\"; -j converts several at once with the same\n"
         "results. --preview writes BASE.png beside the outputs, --preview=FILE.png that file;\n"
         "--refine takes its number as --refine=N. Choices are read in any case.\n"
         "\n"
         "--prepare and prepare read PNG, JPEG, GIF, WebP, TIFF and BMP pictures of any size\n"
         "up to 100 million pixels: sized to 320 pixels across, adjusted, and reduced into the\n"
         "Atari palette of the conversion (--palette, --distance; --colors sets the columns),\n"
         "as an 8-bit indexed PNG that the conversion takes as it stands. --keep-prepared\n"
         "keeps it.\n"
         "\n"
         "exit status: 0 success, 1 error, 2 usage error, 3 picture refused,\n"
         "4 the window starts below the picture; with several pictures the highest met";
}

// The usage lines, then what the tool does, in place of CLI11's own usage line, which knows
// nothing of the actions.
class UsageFormatter : public CLI::Formatter {
 public:
  std::string make_description(const CLI::App*) const override { return ""; }
  // Without the "{VALUE}" that a flag's name carries for its bare form.
  std::string make_option_name(const CLI::Option* option, bool positional) const override {
    std::string name = CLI::Formatter::make_option_name(option, positional);
    for (std::size_t open; (open = name.find('{')) != std::string::npos;) {
      name.erase(open, name.find('}', open) - open + 1);
    }
    return name;
  }
  std::string make_usage(const CLI::App* app, std::string) const override {
    return "usage: chromaline-cli [OPTIONS] PICTURE.png...\n"
           "       chromaline-cli --prepare [PREPARATION] [OPTIONS] PICTURE...\n"
           "       chromaline-cli prepare [PREPARATION] [--colors N] [--palette NAME] [--distance "
           "D]\n"
           "                      INPUT OUTPUT.png\n"
           "       chromaline-cli --check [--prepare [PREPARATION]] [OPTIONS] PICTURE.png...\n"
           "       chromaline-cli --save-palette [--palette NAME | --palette-file FILE] [-o DIR]\n"
           "\n" +
           app->get_description() + "\n";
  }
};

// An option as it chooses `command`: "--no-solid", "--mode dli".
std::string Spelled(const app::Command& command) {
  std::string text(command.option);
  if (!command.word.empty()) text.append(" ").append(command.word);
  return text;
}

// Why the window would not have let the user give `refused` after the commands before it.
std::string RefusalText(const app::RefusedCommand& refused) {
  const std::string command = Spelled(*refused.command);
  if (!refused.disabled) return command + " cannot be combined with " + Spelled(*refused.blocker);
  if (!refused.command->enabledBy.empty()) {
    return command + " needs " + Spelled(*app::CommandById(refused.command->enabledBy));
  }
  return Spelled(*refused.blocker) + " cannot be combined with " + command;
}

// Two pictures whose names would give the same output files.
std::string SameStems(const std::vector<std::filesystem::path>& pictures) {
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    for (std::size_t j = i + 1; j < pictures.size(); ++j) {
      if (pictures[i].stem() == pictures[j].stem()) {
        return pictures[i].string() + " and " + pictures[j].string() + " would both write " +
               pictures[i].stem().string() + ".*";
      }
    }
  }
  return "";
}

// The option as it was written ("-o" rather than "--output-dir").
std::string AsWritten(const CLI::Option& option, const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    const std::string name = arg.substr(0, arg.find('='));
    if (name.size() > 1 && name[0] == '-' && option.check_name(name)) return name;
  }
  return option.get_name();
}

// Options that do not fit the way the pictures are read: preparation options without --prepare
// or prepare, and conversion options with prepare.
std::string CheckPreparation(const CLI::App& app, const std::vector<std::string>& args,
                             const Options& o, bool command) {
  for (const CLI::Option* option : app.parse_order()) {
    const std::string name = AsWritten(*option, args);
    const bool shapes = option->get_group() == kPrepareGroup;
    if (command) {
      if (shapes || Contains(kPrepareCommandTakes, option->get_name())) continue;
      if (Contains(kNoConversionOptions, option->get_name())) {
        return name + " cannot be combined with prepare";
      }
      return "prepare writes the prepared picture only; " + name + " belongs to a conversion";
    } else if (!o.prepare && shapes) {
      return name + " needs --prepare or the prepare command";
    } else if (!o.prepare && option->get_name() == "--keep-prepared") {
      return name + " needs --prepare";
    }
  }
  if (o.prepare && o.action == Action::SavePalette) {
    return "--prepare cannot be combined with --save-palette";
  }
  return "";
}

// `prepare INPUT OUTPUT.png`: the pictures read are INPUT, and OUTPUT.png is written.
std::string TakePreparedFile(Options& o) {
  o.action = Action::Prepare;
  if (o.pictures.size() != 2) return "prepare takes INPUT and OUTPUT.png";
  try {
    o.preparedFile = PreparedPng(o.pictures.back().string());
  } catch (const UsageError& e) {
    return e.what();
  }
  o.pictures.pop_back();
  return "";
}

std::string CheckPictures(const Options& o) {
  const std::size_t count = o.pictures.size();
  for (const std::filesystem::path& picture : o.pictures) {
    if (picture.empty()) return "empty picture name";
  }
  if (count > 1 && o.keepPrepared) return "--keep-prepared takes one picture";
  switch (o.action) {
    case Action::Convert:
      if (count > 1 && o.name) return "--name takes one picture";
      if (count > 1 && o.previewFile) {
        return "--preview with a file takes one picture (without the file each picture has its "
               "own)";
      }
      if (count > 1) return SameStems(o.pictures);
      [[fallthrough]];
    case Action::Check:
      return count > 0 ? "" : "no picture given";
    case Action::SavePalette:
      return count > 0 ? "--save-palette takes no picture" : "";
    default:
      return "";
  }
}

// Replays the options' commands into the settings, each only when the window's enabling rules
// leave it enabled at that point; the first refused one is the message.
std::string CheckCombinations(const CLI::App& app, Options& o) {
  if (app.count("--palette") > 0 && app.count("--palette-file") > 0) {
    return "--palette cannot be combined with --palette-file";
  }
  const std::optional<app::RefusedCommand> refused = app::ReplayCommands(o.commands, o.settings);
  return refused ? RefusalText(*refused) : "";
}

// CLI11's complaint about a number of values, in our words: an option at the very end that
// misses its value (any other takes the next argument), or a switch given a value.
std::string MismatchMessage(const CLI::App& app, const std::vector<std::string>& args,
                            const CLI::ArgumentMismatch& e) {
  const CLI::Option* last = args.empty() ? nullptr : app.get_option_no_throw(args.back());
  if (last && last->get_items_expected_min() > 0) {
    return "option '" + args.back() + "' needs a value";
  }
  for (const std::string& arg : args) {
    const std::string name = arg.substr(0, arg.find('='));
    const CLI::Option* option = name == arg ? nullptr : app.get_option_no_throw(name);
    if (option && option->get_items_expected_max() == 0) {
      return "option '" + name + "' takes no value";
    }
  }
  return e.what();
}

// Steps from one word to the other, a letter added, dropped or changed at a time.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// "unknown option '--colurs'; did you mean '--colors'?" when a long option is a slip away.
std::string UnknownOption(const CLI::App& app, const std::string& word) {
  std::string message = "unknown option '" + word + "'";
  const std::string written = word.substr(0, word.find('='));
  if (written.rfind("--", 0) != 0) return message;
  std::string nearest;
  std::size_t best = std::max<std::size_t>(2, (written.size() - 2) / 3) + 1;
  for (const CLI::Option* option : app.get_options()) {
    for (const std::string& name : option->get_lnames()) {
      const std::size_t distance = EditDistance(written, "--" + name);
      if (distance < best) {
        best = distance;
        nearest = option->get_name();
      }
    }
  }
  if (!nearest.empty()) message += "; did you mean '" + nearest + "'?";
  return message;
}

// An option that sets one value, given again: the last would silently win. Switches may be
// repeated, and the pictures are a list.
std::string RepeatedOption(const CLI::App& app, const std::vector<std::string>& args) {
  std::vector<const CLI::Option*> seen;
  for (const CLI::Option* option : app.parse_order()) {
    if (option->get_positional() || option->get_items_expected_max() != 1) continue;
    if (std::find(seen.begin(), seen.end(), option) != seen.end()) {
      return "option '" + AsWritten(*option, args) + "' is given more than once";
    }
    seen.push_back(option);
  }
  return "";
}

// The old way of giving --preview its file or --refine its number, read as a picture now:
// refused when that word is no existing file, so that no script converts its preview's name.
std::string SeparateValue(const std::vector<std::string>& args, const Options& o) {
  for (std::size_t i = 0; i + 1 < args.size() && args[i] != "--"; ++i) {
    const std::string& next = args[i + 1];
    std::error_code ec;
    if (next.empty() || next[0] == '-' || std::filesystem::exists(next, ec)) continue;
    if (args[i] == "--preview" && o.pictures.size() > 1 && Lower(next).ends_with(".png")) {
      return "--preview takes its file as --preview=" + next;
    }
    if (args[i] == "--refine" && ParseInt(next)) {
      return "--refine takes its number as --refine=" + next;
    }
  }
  return "";
}

}  // namespace

// An App that can parse again: CLI11's clear() forgets the values and the subcommands met but
// not the order of the options met, which CheckPreparation reads.
class ReusableApp : public CLI::App {
 public:
  ReusableApp(std::string description, std::string name, CLI::App* parent)
      : CLI::App(std::move(description), std::move(name), parent) {}

  ReusableApp* AddSubcommand(std::string name, std::string description) {
    auto sub = std::make_shared<ReusableApp>(std::move(description), std::move(name), this);
    ReusableApp* raw = sub.get();
    add_subcommand(std::move(sub));
    subcommands_of_ours_.push_back(raw);
    return raw;
  }

  void Reset() {
    clear();
    parse_order_.clear();
    for (ReusableApp* sub : subcommands_of_ours_) sub->Reset();
  }

 private:
  std::vector<ReusableApp*> subcommands_of_ours_;
};

namespace {

std::unique_ptr<ReusableApp> BuildApp(Options& options) {
  auto app = std::make_unique<ReusableApp>(
      "Converts the 240-line window of each 320-pixel-wide 8-bit PNG that starts at --row into\n"
      "output.mic, output.rcl, output.mch and output_diff.bmp (BASE.* with --name, and each\n"
      "picture's own name when several are given).",
      "chromaline-cli", nullptr);
  app->set_help_flag();  // --help is an action of ours, so it needs no picture
  app->formatter(std::make_shared<UsageFormatter>());
  app->get_formatter()->column_width(34);
  app->allow_extras();  // unknown options are reported in our own words
  AddActions(*app, options);
  const auto said = std::make_shared<Said>();
  app->preparse_callback([said](std::size_t) { *said = Said{}; });
  AddOutputOptions(*app, options, said);
  AddSettingOptions(*app, options, said);
  AddPrepareOptions(*app, options);
  app->add_option("PICTURE", options.pictures)->group("");
  // Every option of the tool may follow the word; those that are no business of a prepared
  // picture are refused after the parse, in our own words.
  ReusableApp* prepare =
      app->AddSubcommand(kPrepareCommand, "write INPUT's prepared picture as OUTPUT.png");
  prepare->fallthrough();
  prepare->add_option("FILES", options.pictures)->group("");
  app->footer(Footer());
  return app;
}

}  // namespace

std::unique_ptr<CLI::App> MakeApp(Options& options) { return BuildApp(options); }

OptionParser::OptionParser() : app_(BuildApp(options_)) {}

OptionParser::~OptionParser() = default;

std::optional<Options> OptionParser::Parse(const std::vector<std::string>& args,
                                           std::string& error) {
  // The App's options hold references into options_, so it is emptied in place.
  options_ = Options{};
  app_->Reset();
  Options& o = options_;
  CLI::App* const app = app_.get();
  // `prepare` is the command only as the first word: elsewhere it stays a picture's name.
  app->get_subcommand(kPrepareCommand)->disabled(args.empty() || args.front() != kPrepareCommand);
  try {
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    app->parse(reversed);
    for (const std::string& extra : app->remaining(true)) {
      if (extra != "--") throw UsageError(UnknownOption(*app, extra));
    }
  } catch (const UsageError& e) {
    error = e.what();
    return std::nullopt;
  } catch (const CLI::ArgumentMismatch& e) {
    error = MismatchMessage(*app, args, e);
    return std::nullopt;
  } catch (const CLI::ParseError& e) {
    error = e.what();
    return std::nullopt;
  }
  error.clear();
  if (o.action == Action::Help || o.action == Action::Version) return o;
  const bool command = app->got_subcommand(kPrepareCommand);
  error = RepeatedOption(*app, args);
  if (error.empty()) error = SeparateValue(args, o);
  if (error.empty()) error = CheckPreparation(*app, args, o, command);
  if (error.empty() && command) error = TakePreparedFile(o);
  if (error.empty()) error = CheckPictures(o);
  if (error.empty()) error = CheckCombinations(*app, o);
  if (error.empty() && o.xexFile && o.action == Action::Convert) {
    if (const auto refusal = ExecutableRefusal(o.settings)) error = "--xex: " + *refusal;
  }
  if (!error.empty()) return std::nullopt;
  return o;
}

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  return OptionParser().Parse(args, error);
}

const Settings& SettingsFromOptions(const Options& options) { return options.settings; }

std::string UsageText() {
  Options unused;
  return MakeApp(unused)->help();
}

}  // namespace chromaline::cli
