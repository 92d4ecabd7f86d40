#include "cli/options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <functional>
#include <string_view>

namespace chromaline::cli {

namespace {

using Setter = std::function<std::string(Options&, const std::string&)>;  // "" when accepted

struct OptionSpec {
  std::string_view longName;
  std::string_view shortName;
  bool takesValue;
  std::string_view valueName;
  std::string_view help;
  Setter apply;
};

std::string Invalid(std::string_view what, const std::string& value) {
  std::string message = "invalid ";
  message.append(what).append(" '").append(value).append("'");
  return message;
}

std::optional<int> ParseInt(const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

// Looks `value` up in a list of accepted words; returns the matching tag or 0.
template <std::size_t N>
int Choice(const std::string& value, const std::array<std::pair<std::string_view, int>, N>& table) {
  for (const auto& [word, tag] : table) {
    if (value == word) return tag;
  }
  return 0;
}

constexpr std::array<std::pair<std::string_view, int>, 4> kModes{
    {{"ged+", kGedPlus}, {"dli", kDli}, {"ged--", kGedMinus}, {"pgr", kPgr}}};
constexpr std::array<std::pair<std::string_view, int>, 3> kDistances{
    {{"yuv", 1}, {"cie76", 2}, {"euclid", 3}}};
constexpr std::array<std::pair<std::string_view, int>, 3> kColors{{{"4", 4}, {"9", 9}, {"16", 16}}};
constexpr std::array<std::pair<std::string_view, int>, 2> kCpus{{{"6502", 1}, {"65816", 2}}};

Setter IntInRange(int Options::*field, int low, int high, std::string_view what) {
  return [=](Options& o, const std::string& v) -> std::string {
    const auto n = ParseInt(v);
    if (!n || *n < low || *n > high) return Invalid(what, v);
    o.*field = *n;
    return "";
  };
}

template <std::size_t N>
Setter Word(int Options::*field, const std::array<std::pair<std::string_view, int>, N>& table,
            std::string_view what) {
  return [=, &table](Options& o, const std::string& v) -> std::string {
    const int tag = Choice(v, table);
    if (tag == 0) return Invalid(what, v);
    o.*field = tag;
    return "";
  };
}

Setter Flag(bool Options::*field) {
  return [=](Options& o, const std::string&) -> std::string {
    o.*field = true;
    return "";
  };
}

Setter SetAction(Action action) {
  return [=](Options& o, const std::string&) -> std::string {
    o.action = action;
    return "";
  };
}

const std::vector<OptionSpec>& Table() {
  static const std::vector<OptionSpec> table{
      {"--help", "-h", false, "", "show this help", SetAction(Action::Help)},
      {"--version", "", false, "", "show the version", SetAction(Action::Version)},
      {"--save-palette", "", false, "", "write atari.pal for the palette into DIR",
       SetAction(Action::SavePalette)},
      {"--check", "", false, "", "load PICTURE.png and print its colour statistics",
       SetAction(Action::Check)},
      {"--output-dir", "-o", true, "DIR", "folder for the output files (default: .)",
       [](Options& o, const std::string& v) -> std::string {
         if (v.empty()) return "empty output folder";
         o.outputDir = v;
         return "";
       }},
      {"--row", "", true, "N", "first picture row of the 240-line window (default 0)",
       IntInRange(&Options::row, 0, 1 << 30, "row")},
      {"--colors", "", true, "4|9|16", "Pixel 2x1, Pixel 4x1- 9C, Pixel 4x1 - 16G (default 4)",
       Word(&Options::colors, kColors, "colour count")},
      {"--mode", "", true, "ged+|dli|ged--|pgr", "target mode (default ged--)",
       Word(&Options::modeTag, kModes, "mode")},
      {"--cpu", "", true, "6502|65816", "CPU (default 6502)",
       [](Options& o, const std::string& v) -> std::string {
         const int tag = Choice(v, kCpus);
         if (tag == 0) return Invalid("cpu", v);
         o.cpu65816 = tag == 2;
         return "";
       }},
      {"--offset", "", true, "0..5", "timing offset in cycles (default 0)",
       IntInRange(&Options::offset, 0, 5, "offset")},
      {"--distance", "", true, "yuv|cie76|euclid", "colour distance (default yuv)",
       Word(&Options::distanceTag, kDistances, "distance")},
      {"--palette", "", true, "NAME", "Atari palette (default TWR)",
       [](Options& o, const std::string& v) -> std::string {
         const int n = PaletteNumberByName(v);
         if (n == 0) return Invalid("palette", v);
         o.paletteNumber = n;
         return "";
       }},
      {"--no-solid", "", false, "", "switch \"Solid color\" off", Flag(&Options::noSolid)},
      {"--restart", "", false, "", "switch \"Restart at next line\" on", Flag(&Options::restart)},
      {"--predication", "", false, "", "switch \"Predication\" on", Flag(&Options::predication)},
      {"--auto", "", false, "", "choose the timing offset of every line (\"Auto\")",
       Flag(&Options::autoOffset)},
      {"--preview", "", true, "FILE.png", "also write the converted picture as a PNG",
       [](Options& o, const std::string& v) -> std::string {
         if (v.empty()) return "empty preview file name";
         o.previewFile = v;
         return "";
       }},
  };
  return table;
}

const OptionSpec* Find(std::string_view arg) {
  const auto& table = Table();
  const auto it = std::find_if(table.begin(), table.end(), [&](const OptionSpec& o) {
    return arg == o.longName || (!o.shortName.empty() && arg == o.shortName);
  });
  return it == table.end() ? nullptr : &*it;
}

// Combinations that the window's enabling rules make unreachable.
std::string Unreachable(const Options& o) {
  if (o.modeTag == kDli && o.cpu65816) return "--mode dli cannot be combined with --cpu 65816";
  if (o.modeTag == kDli && o.noSolid) return "--mode dli cannot be combined with --no-solid";
  if (o.modeTag == kDli && o.predication) return "--mode dli cannot be combined with --predication";
  if (o.restart && o.noSolid) return "--restart cannot be combined with --no-solid";
  if (o.restart && o.colors != 4) return "--restart needs --colors 4";
  return "";
}

std::string CheckPositional(const Options& o, bool hasPicture) {
  switch (o.action) {
    case Action::Convert:
    case Action::Check:
      return hasPicture ? "" : "no picture given";
    case Action::SavePalette:
      return hasPicture ? "--save-palette takes no picture" : "";
    default:
      return "";
  }
}

}  // namespace

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  Options o;
  bool hasPicture = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.size() > 1 && arg[0] == '-') {
      const OptionSpec* spec = Find(arg);
      if (!spec) {
        error = "unknown option '" + arg + "'";
        return std::nullopt;
      }
      std::string value;
      if (spec->takesValue) {
        if (i + 1 >= args.size()) {
          error = "option '" + arg + "' needs a value";
          return std::nullopt;
        }
        value = args[++i];
      }
      error = spec->apply(o, value);
      if (!error.empty()) return std::nullopt;
    } else {
      if (hasPicture) {
        error = "more than one picture given";
        return std::nullopt;
      }
      o.picture = arg;
      hasPicture = true;
    }
  }
  if (o.action == Action::Help || o.action == Action::Version) return o;
  error = CheckPositional(o, hasPicture);
  if (error.empty()) error = Unreachable(o);
  if (!error.empty()) return std::nullopt;
  return o;
}

Settings SettingsFromOptions(const Options& o) {
  Settings s;
  command::palette(s, o.paletteNumber);
  command::distance(s, o.distanceTag);
  if (o.colors == 9) command::gr10(s);
  if (o.colors == 16) command::gr9(s);
  command::targetMode(s, o.modeTag);
  if (o.cpu65816) command::cpu65816(s);
  command::tune(s, o.offset + 1);
  if (o.noSolid) command::bkg_const(s);
  if (o.restart) command::raster_reload(s);
  if (o.predication) command::raster_predication(s);
  if (o.autoOffset) command::automatic(s);
  return s;
}

std::string UsageText() {
  std::string text =
      "usage: chromaline-cli [OPTIONS] PICTURE.png\n"
      "       chromaline-cli --check [OPTIONS] PICTURE.png\n"
      "       chromaline-cli --save-palette [--palette NAME] [-o DIR]\n"
      "\n"
      "Converts the 240-line window of a 320-pixel-wide 8-bit PNG that starts at --row into\n"
      "output.mic, output.rcl, output.mch and output_diff.bmp.\n\noptions:\n";
  for (const OptionSpec& o : Table()) {
    std::string names(o.shortName);
    names.append(o.shortName.empty() ? "    " : ", ").append(o.longName);
    if (o.takesValue) names.append(" ").append(o.valueName);
    names.resize(std::max<std::size_t>(names.size() + 1, 34), ' ');
    text.append("  ").append(names).append(o.help).append("\n");
  }
  text +=
      "\nexit status: 0 success, 1 error, 2 usage error, 3 picture refused,\n"
      "4 the window starts below the picture\n";
  return text;
}

}  // namespace chromaline::cli
