#pragma once
// Which commands may be used: the enabled state of the commands and of the Offset menu that
// other commands switch. Both front ends follow these rules: the window enables and disables
// its actions by them, and the command-line tool refuses an option whose command the window
// would have disabled at that point.

#include <optional>

#include "settings/settings.h"

namespace chromaline {

// The commands that change what else is enabled; every other command changes nothing.
enum class EnablingCommand {
  OpenPicture,  // the File command's open step, once the user has chosen a picture
  gr15,
  gr10,
  gr9,
  TargetMode,
  cpu6502,
  cpu65816,
};

// What a command does to the enabled state of the others; an empty field is left as it is.
// The state before the command matters, so the rules are changes, not a function of the
// settings alone: "Pixel 2x1" enables "Restart at next line" in GED+ mode, and a target mode
// other than DLI enables the Offset menu while the 65816 is chosen.
struct EnablingChanges {
  std::optional<bool> bkg_const;
  std::optional<bool> raster_reload;
  std::optional<bool> raster_predication;
  std::optional<bool> cpu65816;
  std::optional<bool> offsetMenu;  // the Offset menu, with the six offsets and "Auto"
};

// The changes that `command` makes, given the settings as the command has left them.
EnablingChanges EnablingChangesOf(EnablingCommand command, const Settings& after);

// The enabled states themselves, as at program start (everything enabled).
struct Enabling {
  bool bkg_const = true;
  bool raster_reload = true;
  bool raster_predication = true;
  bool cpu65816 = true;
  bool offsetMenu = true;

  void Apply(const EnablingChanges& changes);
  bool operator==(const Enabling&) const = default;
};

}  // namespace chromaline
