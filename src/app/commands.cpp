/*
 * Looks up rows of the command table, tells which are checked or enabled, and replays a set of
 * chosen commands on the settings. CommandChoices keeps one flag per row, by its position in the
 * table. ReplayCommands turns the flags into a list ordered by stage, then applies each command
 * while tracking which gates the earlier ones switched, and stops at the first refusal.
 */
#include "app/commands.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <vector>

#include "app/parameters.h"

namespace chromaline::app {

// Passes on the command's own result, so a refusal reaches ReplayCommands.
bool RestartAtNextLine(Settings& s, int) { return command::raster_reload(s); }

bool PaletteIs(const Settings& s, int tag) {
  // A file may carry a built-in palette's name, so the colours decide.
  const int number = PaletteNumberByName(s.PaletteName);
  // The tag is compared first, so BuiltinPalette is asked only for a number that matches the tag.
  return number == tag && s.CurrentPalette == BuiltinPalette(number);
}

bool TargetModeIs(const Settings& s, int tag) { return s.TargetMode == tag; }
// Tags count from 1 and offsets from 0: offset 3 is tag 4, the "+3 cycle" row.
bool TuneIs(const Settings& s, int tag) { return s.TuneOffset + 1 == tag; }
bool DistanceIs(const Settings& s, int tag) { return s.DistanceMode == tag; }

namespace {

// The command must be an element of kCommands itself; the address of a copy would give a
// meaningless index.
std::size_t IndexOf(const Command& command) {
  return static_cast<std::size_t>(&command - std::begin(kCommands));
}

}  // namespace

const Command* CommandById(std::string_view id) {
  for (const Command& c : kCommands) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

const Command* CommandByTag(int group, int tag) {
  for (const Command& c : kCommands) {
    if (c.group == group && c.tag == tag) return &c;
  }
  return nullptr;
}

// Falls back to the group's first row when none is checked, as with a palette file's colours. The
// group must be a radio group with rows in the table, or there is nothing to return.
const Command& CheckedInGroup(int group, const Settings& s) {
  const Command* first = nullptr;
  for (const Command& c : kCommands) {
    if (c.group != group) continue;
    if (c.checked(s, c.tag)) return c;
    if (!first) first = &c;
  }
  return *first;
}

bool IsEnabled(const Enabling& e, CommandGate gate) {
  switch (gate) {
    case CommandGate::none:
      return true;
    case CommandGate::bkg_const:
      return e.bkg_const;
    case CommandGate::raster_reload:
      return e.raster_reload;
    case CommandGate::raster_predication:
      return e.raster_predication;
    case CommandGate::cpu65816:
      return e.cpu65816;
    case CommandGate::offsetMenu:
      return e.offsetMenu;
  }
  return true;
}

// No value means the changes leave the gate as it was, which differs from switching it off.
std::optional<bool> ChangeOf(const EnablingChanges& c, CommandGate gate) {
  switch (gate) {
    case CommandGate::none:
      return std::nullopt;
    case CommandGate::bkg_const:
      return c.bkg_const;
    case CommandGate::raster_reload:
      return c.raster_reload;
    case CommandGate::raster_predication:
      return c.raster_predication;
    case CommandGate::cpu65816:
      return c.cpu65816;
    case CommandGate::offsetMenu:
      return c.offsetMenu;
  }
  return std::nullopt;
}

void CommandChoices::Choose(const Command& command) {
  if (command.group != 0) {
    for (const Command& c : kCommands) {
      if (c.group == command.group) chosen_[IndexOf(c)] = false;
    }
  }
  // Sets rather than toggles, so choosing a switch twice leaves it chosen.
  chosen_[IndexOf(command)] = true;
}

bool CommandChoices::chosen(const Command& command) const { return chosen_[IndexOf(command)]; }

namespace {

// The commands the replay runs, in its order.
std::vector<const Command*> ReplayList(const CommandChoices& choices) {
  const Settings start;
  std::vector<const Command*> list;
  for (const Command& c : kCommands) {
    const Parameter* parameter = ParameterOf(c);
    if (!parameter || parameter->stage == Stage::asParsed) continue;
    // A group without a choice still replays its default command, so that command's enabling
    // changes take effect too.
    const bool groupDefault =
        c.group != 0 && &CheckedInGroup(c.group, start) == &c &&
        std::none_of(std::begin(kCommands), std::end(kCommands), [&](const Command& other) {
          return other.group == c.group && choices.chosen(other);
        });
    if (choices.chosen(c) || groupDefault) list.push_back(&c);
  }
  // The sort is stable, so commands of one stage keep their table order.
  std::stable_sort(list.begin(), list.end(), [](const Command* a, const Command* b) {
    return ParameterOf(*a)->stage < ParameterOf(*b)->stage;
  });
  return list;
}

}  // namespace

std::optional<RefusedCommand> ReplayCommands(const CommandChoices& choices, Settings& s) {
  Enabling enabled;
  std::map<CommandGate, const Command*> disabledBy;
  for (const Command* c : ReplayList(choices)) {
    // The change is tried on a copy, so a refused command leaves only the earlier commands'
    // changes in the settings.
    Settings changed = s;
    if (!c->change(changed, c->tag)) return RefusedCommand{c, CommandById(c->needs), false};
    // The blocker is null if the gate was off from the start and no command disabled it.
    if (!IsEnabled(enabled, c->gate)) return RefusedCommand{c, disabledBy[c->gate], true};
    s = changed;
    if (!c->enabling) continue;
    const EnablingChanges changes = EnablingChangesOf(*c->enabling, s);
    enabled.Apply(changes);
    for (const Command& other : kCommands) {
      // Only an explicit false matches; an untouched gate keeps its earlier blocker.
      if (ChangeOf(changes, other.gate) == false) disabledBy[other.gate] = c;
    }
  }
  return std::nullopt;
}

}  // namespace chromaline::app
