// The options of the settings, each declared from its parameter (app/parameters.h): its names,
// words, help and the way it is applied. No option of a setting is written out here.

#include <charconv>
#include <string>

#include "app/parameters.h"
#include "cli/option_parts.h"

namespace chromaline::cli {
namespace {

// "a, b, c" or "a|b|c": a choice's words.
std::string Words(const app::Parameter& p, std::string_view separator) {
  std::string list;
  for (std::size_t i = 0; i < app::ChoiceCount(p); ++i) {
    list.append(i > 0 ? separator : "").append(app::ChoiceWord(p, i));
  }
  return list;
}

std::string Names(const app::Parameter& p) { return std::string(p.option); }

// The preparation's look leaves alone what the command line chose.
void KeepUnderLook(Options& o, const app::Parameter& p) {
  if (p.byte == &Settings::ditherRegisters) o.lookOverrides.ditherRegisters = true;
  if (p.flag == &Settings::refine) o.lookOverrides.refine = true;
}

void AddChoice(CLI::App& app, Options& o, const app::Parameter& p) {
  const std::string valueName = p.valueName.empty() ? Words(p, "|") : std::string(p.valueName);
  AddValue(app, Names(p), valueName, app::HelpText(p), [&o, &p](const std::string& v) {
    const std::optional<std::size_t> choice = app::ChoiceByWord(p, v);
    if (!choice) {
      Invalid(p.what, v,
              p.accepted.empty() ? "choose from " + Words(p, ", ") : std::string(p.accepted));
    }
    // The choices of the setting menus are replayed as the window runs them; the others apply
    // as they come.
    if (const app::Command* command = app::CommandOfChoice(p, *choice)) {
      o.commands.Choose(*command);
    } else {
      app::Execute(p, *choice, o.settings);
    }
    KeepUnderLook(o, p);
  });
}

// A switch of the setting menus is replayed as the window runs it; any other is turned from its
// start value as it comes.
void AddSwitch(CLI::App& app, Options& o, const app::Parameter& p) {
  AddFlag(app, Names(p), app::HelpText(p), [&o, &p] {
    if (const app::Command* command = app::CommandById(p.command)) {
      o.commands.Choose(*command);
    } else {
      o.settings.*p.flag = !(Settings{}.*p.flag);
    }
  });
}

// 0 is off.
std::uint64_t Amount(const app::Parameter& p, const std::string& v) {
  std::uint64_t value = 0;
  const char* end = v.data() + v.size();
  const auto [ptr, ec] = std::from_chars(v.data(), end, value);
  if (ec != std::errc() || ptr != end || v.empty() || value > p.most) {
    Invalid(p.what, v, "a whole number from 0 (off) to " + std::to_string(p.most));
  }
  return value;
}

// One option of a switch with a number (Refine): `amount` is its number, if it gives one. The
// number is given once, and the switch is not both turned on and off; a bare switch may join a
// number.
void ApplySwitchWithNumber(Options& o, Said& said, const app::Parameter& p,
                           const std::string& written, std::optional<std::uint64_t> amount) {
  const std::string name = written.substr(0, written.find_first_of("= "));
  if (amount && !said.effort.empty()) {
    const std::string first = said.effort.substr(0, said.effort.find_first_of("= "));
    if (first == name) throw UsageError("option '" + name + "' is given more than once");
    throw UsageError(written + " cannot be combined with " + said.effort);
  }
  if (amount) said.effort = written;
  const bool on = amount.value_or(1) > 0 && name != p.negation;
  std::string& side = on ? said.on : said.off;
  if (side.empty()) side = written;
  const std::string& other = on ? said.off : said.on;
  if (!other.empty()) throw UsageError(written + " cannot be combined with " + other);
  Settings& s = o.settings;
  if (amount && *amount > 0) {
    s.*p.number = *amount;
  } else if (on && !(s.*p.flag)) {
    s.*p.number = Settings{}.*p.number;
  }
  s.*p.flag = on;
  KeepUnderLook(o, p);  // off stays off under a look
}

void AddSwitchWithNumber(CLI::App& app, Options& o, const SaidSoFar& said,
                         const app::Parameter& p) {
  const std::string name(app::OptionName(p));
  AddFlagWithValue(app, name, std::string(p.valueName), app::HelpText(p),
                   [&o, &p, said, name](const std::string& v) {
                     if (v == kNoValue) return ApplySwitchWithNumber(o, *said, p, name, {});
                     ApplySwitchWithNumber(o, *said, p, name + "=" + v, Amount(p, v));
                   });
}

// A number of a switch's own (Refine's effort); its switch follows it, and then its negation,
// told in the order of the arguments as the others are.
void AddNumber(CLI::App& app, Options& o, const SaidSoFar& said, const app::Parameter& p) {
  const app::Parameter* owner = nullptr;
  for (const app::Parameter& q : app::kParameters) {
    if (q.kind == app::ParameterKind::SwitchWithNumber && q.number == p.number) owner = &q;
  }
  const std::string name(app::OptionName(p));
  AddValue(app, Names(p), std::string(p.valueName), app::HelpText(p),
           [&o, owner, said, name](const std::string& v) {
             ApplySwitchWithNumber(o, *said, *owner, name + " " + v, Amount(*owner, v));
           });
  AddFlag(app, std::string(owner->negation), std::string(owner->negationHelp), [&o, owner, said] {
    ApplySwitchWithNumber(o, *said, *owner, std::string(owner->negation), {});
  })->trigger_on_parse();
}

void AddPaletteFile(CLI::App& app, Options& o) {
  AddValue(app, "--palette-file", "FILE", "Atari palette from a file, named after it",
           [&o](const std::string& v) {
             if (v.empty()) throw UsageError("empty palette file name");
             o.paletteFile = v;
           });
}

}  // namespace

void AddSettingOptions(CLI::App& app, Options& o, const SaidSoFar& said) {
  AddValue(app, "--row", "N", "first picture row of the 240-line window (default 0)",
           [&o](const std::string& v) {
             o.row = IntInRange(v, 0, 1 << 30, "row", "a whole number, 0 or more");
           });
  for (const app::Parameter& p : app::kParameters) {
    switch (p.kind) {
      case app::ParameterKind::Choice:
        AddChoice(app, o, p);
        // A palette from a file stands beside the built-in ones.
        if (p.group == app::kPaletteGroup) AddPaletteFile(app, o);
        break;
      case app::ParameterKind::Switch:
        AddSwitch(app, o, p);
        break;
      case app::ParameterKind::SwitchWithNumber:
        AddSwitchWithNumber(app, o, said, p);
        break;
      case app::ParameterKind::Number:
        AddNumber(app, o, said, p);
        break;
    }
  }
}

}  // namespace chromaline::cli
