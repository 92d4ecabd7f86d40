#include "settings/enabling_rules.h"

namespace chromaline {

namespace {

// Every target mode first enables what DLI disables; DLI then disables it again. "Restart at
// next line" is enabled by DLI, GED-- and PGR only in the 2x1 pixel mode, and disabled by GED+.
EnablingChanges TargetModeChanges(const Settings& s) {
  const bool dli = s.TargetMode == kDli;
  EnablingChanges c{!dli, {}, !dli, !dli, !dli};
  if (s.TargetMode == kGedPlus) {
    c.raster_reload = false;
  } else if (s.PixelMode == PixelModes::kFourColours) {
    c.raster_reload = true;
  }
  return c;
}

}  // namespace

EnablingChanges EnablingChangesOf(EnablingCommand command, const Settings& after) {
  EnablingChanges c;
  switch (command) {
    case EnablingCommand::OpenPicture:
      c.offsetMenu = after.cpu6502();
      break;
    case EnablingCommand::gr15:
      c.raster_reload = true;
      break;
    case EnablingCommand::gr10:
    case EnablingCommand::gr9:
      c.raster_reload = false;
      break;
    case EnablingCommand::TargetMode:
      c = TargetModeChanges(after);
      break;
    case EnablingCommand::cpu6502:
      c.offsetMenu = true;
      break;
    case EnablingCommand::cpu65816:
      c.offsetMenu = false;
      break;
  }
  return c;
}

void Enabling::Apply(const EnablingChanges& c) {
  bkg_const = c.bkg_const.value_or(bkg_const);
  raster_reload = c.raster_reload.value_or(raster_reload);
  raster_predication = c.raster_predication.value_or(raster_predication);
  cpu65816 = c.cpu65816.value_or(cpu65816);
  offsetMenu = c.offsetMenu.value_or(offsetMenu);
}

}  // namespace chromaline
