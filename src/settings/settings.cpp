#include "settings/settings.h"

namespace chromaline {

void SelectPalette(Settings& s, int number) {
  s.CurrentPalette = BuiltinPalette(number);
  s.PaletteName = std::string(PaletteNameOf(number));
}

namespace command {

void gr15(Settings& s) {
  s.PixelMask = kMask2x1;
  s.ColorCount = 4;
}

void gr10(Settings& s) {
  s.raster_reload = false;
  s.PixelMask = kMask4x1;
  s.ColorCount = 9;
}

void gr9(Settings& s) {
  s.raster_reload = false;
  s.PixelMask = kMask4x1;
  s.ColorCount = 16;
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
      s.cpu6502 = true;
      s.ChangesPerLine = 5;
      break;
    default:
      s.GedPlusShift = 0;
      break;
  }
}

void cpu6502(Settings& s) {
  s.cpu6502 = true;
  s.ChangesPerLine = 5;
}

void cpu65816(Settings& s) {
  s.cpu6502 = false;
  s.ChangesPerLine = 30;
}

void tune(Settings& s, int tag) { s.TuneOffset = static_cast<std::uint8_t>(tag - 1); }
void distance(Settings& s, int tag) { s.DistanceMode = static_cast<std::uint8_t>(tag); }
void palette(Settings& s, int tag) { SelectPalette(s, tag); }
void bkg_const(Settings& s) { s.bkg_const = !s.bkg_const; }

bool raster_reload(Settings& s) {
  if (!s.bkg_const) {
    s.raster_reload = false;
    return false;
  }
  s.raster_reload = !s.raster_reload;
  return true;
}

void raster_predication(Settings& s) { s.raster_predication = !s.raster_predication; }
void automatic(Settings& s) { s.automatic = !s.automatic; }

}  // namespace command

std::string_view DistanceName(std::uint8_t distanceMode) {
  switch (distanceMode) {
    case 2: return "CIE76";
    case 3: return "Euclid";
    default: return "YUV";
  }
}

std::string_view PixelModeText(const Settings& s) {
  if (s.PixelMask == kMask2x1) {
    return s.TargetMode == kGedPlus ? "2x1 - GRAPHICS 12 / ANTIC 4" : "2x1 - GRAPHICS 15 / ANTIC 14";
  }
  return "4x1 - GRAPHICS 10 / ANTIC 15 + GTIA 128";
}

}  // namespace chromaline
