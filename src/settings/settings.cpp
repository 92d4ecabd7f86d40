/*
 * Applies window commands to a Settings value the caller owns; nothing is remembered outside it.
 * Some commands also move switches that depend on their choice, so the order of commands affects
 * the result. The dependence of raster_reload on bkg_const is enforced when the former is toggled
 * and again in PrepareRunSettings, because toggling bkg_const leaves raster_reload as it was.
 */
#include "settings/settings.h"

#include <utility>

namespace chromaline {

void SelectPalette(Settings& s, int number) {
  s.CurrentPalette = BuiltinPalette(number);
  s.PaletteName = std::string(PaletteNameOf(number));
}

void UseOwnPalette(Settings& s, const Palette& palette, std::string name) {
  s.CurrentPalette = palette;
  s.PaletteName = std::move(name);
}

namespace command {

void gr15(Settings& s) { s.PixelMode = PixelModes::kFourColours; }

void gr10(Settings& s) {
  s.raster_reload = false;
  s.PixelMode = PixelModes::kNineColours;
}

void gr9(Settings& s) {
  s.raster_reload = false;
  s.PixelMode = PixelModes::kSixteenColours;
}

void targetMode(Settings& s, int tag) {
  // DLI keeps whatever shift the mode before it had; every other mode fixes its own.
  s.dliKeepsGedPlusShift = tag == kDli && s.GedPlusShift() != 0;
  // Must follow the line above, where GedPlusShift() still reads the previous mode: GED+ then DLI
  // sets the flag, DLI again keeps it, GED-- then DLI leaves it false.
  s.TargetMode = static_cast<TargetModes>(tag);
  switch (tag) {
    case kGedPlus:
      s.raster_reload = false;
      break;
    case kDli:
      s.bkg_const = true;
      s.raster_predication = false;
      s.Cpu = Cpus::k6502;
      break;
    default:
      break;
  }
}

void cpu6502(Settings& s) { s.Cpu = Cpus::k6502; }
void cpu65816(Settings& s) { s.Cpu = Cpus::k65816; }

void tune(Settings& s, int tag) { s.TuneOffset = static_cast<std::uint8_t>(tag - 1); }
void distance(Settings& s, int tag) { s.DistanceMode = static_cast<DistanceModes>(tag); }
void palette(Settings& s, int tag) { SelectPalette(s, tag); }
void bkg_const(Settings& s) { s.bkg_const = !s.bkg_const; }

bool raster_reload(Settings& s) {
  // The switch may still be on from before bkg_const was turned off, so a refusal clears it too.
  if (!RestartAllowed(s)) {
    s.raster_reload = false;
    return false;
  }
  s.raster_reload = !s.raster_reload;
  return true;
}

void raster_predication(Settings& s) { s.raster_predication = !s.raster_predication; }
void automatic(Settings& s) { s.automatic = !s.automatic; }

}  // namespace command

bool RestartAllowed(const Settings& s) { return s.bkg_const; }

void PrepareRunSettings(Settings& s) {
  if (!RestartAllowed(s)) s.raster_reload = false;
}

}  // namespace chromaline
