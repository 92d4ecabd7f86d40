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

namespace {

void SetPixelMode(Settings& s, const PixelModeChoice& mode) {
  s.PixelMask = mode.pixelMask;
  s.ColorCount = mode.colorCount;
}

void SetCpu(Settings& s, const CpuChoice& cpu) {
  s.cpu6502 = cpu.cpu6502;
  s.ChangesPerLine = cpu.changesPerLine;
}

}  // namespace

void gr15(Settings& s) { SetPixelMode(s, kPixelModes[0]); }

void gr10(Settings& s) {
  s.raster_reload = false;
  SetPixelMode(s, kPixelModes[1]);
}

void gr9(Settings& s) {
  s.raster_reload = false;
  SetPixelMode(s, kPixelModes[2]);
}

void targetMode(Settings& s, int tag) {
  s.TargetMode = static_cast<std::uint8_t>(tag);
  switch (tag) {
    case kGedPlus:
      s.GedPlusShift = 4;
      s.raster_reload = false;
      break;
    case kDli:  // DLI keeps GedPlusShift: it never reads the segment widths
      s.bkg_const = true;
      s.raster_predication = false;
      SetCpu(s, kCpus[0]);
      break;
    default:
      s.GedPlusShift = 0;
      break;
  }
}

void cpu6502(Settings& s) { SetCpu(s, kCpus[0]); }
void cpu65816(Settings& s) { SetCpu(s, kCpus[1]); }

void tune(Settings& s, int tag) { s.TuneOffset = static_cast<std::uint8_t>(tag - 1); }
void distance(Settings& s, int tag) { s.DistanceMode = static_cast<std::uint8_t>(tag); }
void palette(Settings& s, int tag) { SelectPalette(s, tag); }
void bkg_const(Settings& s) { s.bkg_const = !s.bkg_const; }

bool raster_reload(Settings& s) {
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
