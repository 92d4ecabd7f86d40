#include "cli/option_checks.h"

#include <algorithm>
#include <span>
#include <system_error>

#include "app/parameters.h"
#include "cli/option_parts.h"

namespace chromaline::cli {
namespace {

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

// An option as it chooses `command`: "--no-solid", "--mode dli".
std::string Spelled(const app::Command& command) {
  std::string text(app::OptionName(*app::ParameterOf(command)));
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
}  // namespace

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

namespace {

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

}  // namespace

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

}  // namespace chromaline::cli
