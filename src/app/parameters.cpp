/*
 * Reads and changes settings through the kParameters table, so one entry serves for words, help
 * texts, commands and values. A choice takes its entries from its own table or, when that is
 * empty, from the kCommands entries of its group, and the Choice functions hide which. Execute
 * changes the settings through a command or by writing the member the parameter points to.
 * WindowSession adds the enabling rules around it, testing a command's gate before the change and
 * updating what is enabled after it.
 */
#include "app/parameters.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <iterator>

namespace chromaline::app {
namespace {

bool SameWord(std::string_view a, std::string_view b) {
  // The four-iterator form also compares lengths, so a prefix does not match. The casts are needed
  // because tolower is undefined for negative char values other than EOF.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// The commands of a choice without a table of its own, in menu order.
const Command* GroupCommand(const Parameter& p, std::size_t choice) {
  for (const Command& c : kCommands) {
    // The count falls only on commands of the group, since the group is tested first: with choice
    // 1 the first match lowers it to 0 and the second is returned.
    if (c.group == p.group && choice-- == 0) return &c;
  }
  return nullptr;
}

std::optional<std::int64_t> WholeNumber(std::string_view text) {
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // The number must use up the whole text: "03" gives 3, while "3x", "+3" and a value beyond 64
  // bits give none.
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

}  // namespace

const Parameter* ParameterById(std::string_view id) {
  for (const Parameter& p : kParameters) {
    if (p.id == id) return &p;
  }
  return nullptr;
}

const Parameter* ParameterOf(const Command& command) {
  for (const Parameter& p : kParameters) {
    // A command outside the groups is matched by its id, because comparing group 0 would match a
    // parameter that merely has no group.
    if (command.group != 0 ? p.group == command.group : p.command == command.id) return &p;
  }
  return nullptr;
}

std::string_view OptionName(const Parameter& p) { return p.option.substr(0, p.option.find(',')); }

std::size_t ChoiceCount(const Parameter& p) {
  if (p.choices.size != 0) return p.choices.size;
  return static_cast<std::size_t>(
      std::count_if(std::begin(kCommands), std::end(kCommands),
                    [&](const Command& c) { return c.group == p.group; }));
}

std::string_view ChoiceWord(const Parameter& p, std::size_t choice) {
  // Without a table, choice must be below ChoiceCount, as GroupCommand gives null past the end of
  // the group.
  return p.choices.size != 0 ? p.choices.word(choice) : GroupCommand(p, choice)->word;
}

std::string_view ChoiceMenu(const Parameter& p, std::size_t choice) {
  return p.choices.size != 0 ? p.choices.menu(choice) : GroupCommand(p, choice)->caption;
}

std::optional<std::size_t> ChoiceByWord(const Parameter& p, std::string_view word) {
  const std::optional<std::int64_t> number = p.numberWords ? WholeNumber(word) : std::nullopt;
  for (std::size_t i = 0; i < ChoiceCount(p); ++i) {
    const std::string_view own = ChoiceWord(p, i);
    // The test of number matters: without it, a word that is no number would equal an entry that
    // is none either, since two empty optionals compare equal.
    if (p.numberWords ? number && WholeNumber(own) == number : SameWord(own, word)) return i;
  }
  return std::nullopt;
}

const Command* CommandOfChoice(const Parameter& p, std::size_t choice) {
  if (p.group == 0) return nullptr;
  // The word is what links an entry to its command, so a table and its commands must spell it
  // identically, case included.
  const std::string_view word = ChoiceWord(p, choice);
  for (const Command& c : kCommands) {
    if (c.group == p.group && c.word == word) return &c;
  }
  return nullptr;
}

std::size_t CurrentChoice(const Parameter& p, const Settings& s) {
  if (p.group == 0) {
    for (std::size_t i = 0; i < ChoiceCount(p); ++i) {
      if (p.choices.value(i) == s.*p.byte) return i;
    }
    // A byte that matches no entry is reported as the first one.
    return 0;
  }
  return *ChoiceByWord(p, CheckedInGroup(p.group, s).word);
}

bool IsOn(const Parameter& p, const Settings& s) {
  if (p.flag) return s.*p.flag;
  const Command& c = *CommandById(p.command);
  return c.checked(s, c.tag);
}

std::string HelpText(const Parameter& p) {
  const Settings start;
  std::string help(p.help);
  switch (p.kind) {
    case ParameterKind::Choice:
      for (std::size_t i = 0; p.help.empty() && i < ChoiceCount(p); ++i) {
        help.append(i > 0 ? ", " : "").append(ChoiceMenu(p, i));
      }
      return help.append(" (default ").append(ChoiceWord(p, CurrentChoice(p, start))) + ")";
    case ParameterKind::Switch:
      if (!help.empty()) break;
      // The option toggles the starting state, so the help offers "off" for a switch that starts
      // on.
      return "switch \"" +
             std::string(p.command.empty() ? p.caption : CommandById(p.command)->caption) + "\" " +
             (IsOn(p, start) ? "off" : "on");
    case ParameterKind::SwitchWithNumber:
      return help + " (default " + std::to_string(start.*p.number) + ")";
    case ParameterKind::Number:
      break;
  }
  return help;
}

bool Execute(const Parameter& p, std::uint64_t value, Settings& s) {
  switch (p.kind) {
    case ParameterKind::Choice:
      // A choice with group 0, such as register_dither, has no command and goes on to the byte
      // member, where the table turns the place into the stored value.
      if (const Command* c = CommandOfChoice(p, value)) return c->change(s, c->tag);
      s.*p.byte = static_cast<std::uint8_t>(p.choices.value(value));
      return true;
    case ParameterKind::Switch:
    case ParameterKind::SwitchWithNumber:
      if (p.flag) {
        s.*p.flag = !(s.*p.flag);
        return true;
      }
      return CommandById(p.command)->change(s, 0);
    case ParameterKind::Number:
      // The parameter's largest value is not applied here, so the caller keeps the number within
      // it.
      s.*p.number = value;
      return true;
  }
  return true;
}

const Command* CommandByWord(std::string_view option, std::string_view word) {
  for (const Parameter& p : kParameters) {
    if (OptionName(p) != option) continue;
    if (p.kind != ParameterKind::Choice) return word.empty() ? CommandById(p.command) : nullptr;
    const std::optional<std::size_t> choice = ChoiceByWord(p, word);
    return choice ? CommandOfChoice(p, *choice) : nullptr;
  }
  return nullptr;
}

const Command* CommandOfValue(const Parameter& p, std::uint64_t value) {
  switch (p.kind) {
    case ParameterKind::Choice:
      return CommandOfChoice(p, value);
    case ParameterKind::Switch:
      return CommandById(p.command);
    default:
      // Numbers, and switches with a number, have no command, so WindowSession applies them
      // without a gate or an enabling rule.
      return nullptr;
  }
}

bool WindowSession::Execute(const Parameter& p, std::uint64_t value, Settings& s) {
  const Command* command = CommandOfValue(p, value);
  if (command && !IsEnabled(enabled_, command->gate)) return false;
  // The qualifier is needed: a plain Execute would find this method and recurse.
  if (!app::Execute(p, value, s)) return false;
  // The rule reads the settings, so it must follow the change to see the new values.
  if (command && command->enabling) enabled_.Apply(EnablingChangesOf(*command->enabling, s));
  return true;
}

}  // namespace chromaline::app
