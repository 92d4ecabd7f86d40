#pragma once
// The conversion settings: one value holding every stored setting and the five switches,
// and one operation per window command applying that command's changes in order.

#include <cstdint>
#include <string>
#include <string_view>

#include "colour/palettes.h"
#include "settings/choices.h"

namespace chromaline {

// Register sets the refining search scores by default: about a second for a 240-line window
// on one core of the build machine.
inline constexpr std::uint64_t kDefaultRefineEffort = 20'000'000;

// The stored settings are the choices themselves (pixel mode, target mode, CPU, distance); the
// values the conversion reads from them (PixelMask, ColorCount, ChangesPerLine, GedPlusShift)
// are computed, so they cannot disagree with the choice they come from.
struct Settings {
  std::string PaletteName{PaletteNameOf(kDefaultPalette)};
  PixelModes PixelMode = PixelModes::kFourColours;
  TargetModes TargetMode = kGedMinus;
  DistanceModes DistanceMode = kDistanceYuv;
  std::uint8_t TuneOffset = 0;  // 0 to 5
  Palette CurrentPalette = BuiltinPalette(kDefaultPalette);
  Cpus Cpu = Cpus::k6502;  // the checked one of "6502 Classic" and "65816 Rapidus"
  // DLI keeps the segment shift it found: set when DLI is chosen in GED+ mode (or in DLI mode
  // that kept it), cleared by every other target mode, so it is never set outside DLI mode.
  bool dliKeepsGedPlusShift = false;

  // The switches: the checked states of the window's checkable actions.
  bool bkg_const = true;            // "Solid color"
  bool raster_reload = false;       // "Restart at next line"
  bool raster_predication = false;  // "Predication"
  bool automatic = false;           // "Auto"

  // Refine: search the window's register schedule after the one-pass conversion. Off by
  // default; the effort is the number of register sets the search scores.
  bool refine = false;
  std::uint64_t refineEffort = kDefaultRefineEffort;
  // Dithering within the registers (kDitherNone, the default, maps every pixel to its nearest).
  std::uint8_t ditherRegisters = kDitherNone;
  // Whether a run hands its one-pass schedule to the refiner: Refine, or a dither within the
  // registers (which the refiner draws, with or without a search).
  bool RefinesOrDithers() const { return refine || DithersRegisters(); }
  bool DithersRegisters() const { return ditherRegisters != kDitherNone; }

  bool operator==(const Settings&) const = default;

  // The values fixed by the choices above.
  std::uint16_t PixelMask() const { return PixelModeChoiceOf(PixelMode).pixelMask; }
  std::uint8_t ColorCount() const { return PixelModeChoiceOf(PixelMode).colorCount; }
  std::uint8_t ChangesPerLine() const { return CpuChoiceOf(Cpu).changesPerLine; }
  // The segments of a line: the colours may change at each border between two of them.
  int SegmentsPerLine() const { return ChangesPerLine() + 1; }
  // 4 in GED+ mode and in the DLI mode chosen from it (which reads no segment widths), else 0.
  std::uint8_t GedPlusShift() const {
    return TargetMode == kGedPlus || (TargetMode == kDli && dliKeepsGedPlusShift) ? kGedPlusShift
                                                                                  : 0;
  }
  bool cpu6502() const { return Cpu == Cpus::k6502; }
  // The 16-colour mode: sixteen shades of one hue, one register rewritten per segment.
  bool SixteenShades() const { return PixelMode == PixelModes::kSixteenColours; }
};

// Copies built-in palette `number` (1 to 9) into CurrentPalette and names it.
void SelectPalette(Settings& s, int number);

// Makes `palette` (read from a file, say) the palette in use under `name`, which the status
// line shows.
void UseOwnPalette(Settings& s, const Palette& palette, std::string name);

// The commands of the window, each applying exactly its changes.
namespace command {
void gr15(Settings& s);  // "Pixel 2x1"
void gr10(Settings& s);  // "Pixel 4x1- 9C"
void gr9(Settings& s);   // "Pixel 4x1 - 16G"
// Target mode by tag: 1 GED+, 2 DLI, 3 GED--, 4 PGR (the GED+ warning is the caller's).
void targetMode(Settings& s, int tag);
void cpu6502(Settings& s);
void cpu65816(Settings& s);
void tune(Settings& s, int tag);      // tags 1 to 6 give offsets 0 to 5
void distance(Settings& s, int tag);  // 1 YUV, 2 CIE76, 3 Euclid
void palette(Settings& s, int tag);   // 1 to 9
void bkg_const(Settings& s);
// Toggles "Restart at next line"; refused (returns false, switch left off) while
// "Solid color" is off.
bool raster_reload(Settings& s);
void raster_predication(Settings& s);
void automatic(Settings& s);
}  // namespace command

// "Restart at next line" needs "Solid color": the command is refused without it, and every
// run's start clears the switch while "Solid color" is off.
bool RestartAllowed(const Settings& s);

// What every conversion run's start does to the settings: clears "Restart at next line" when
// RestartAllowed says no.
void PrepareRunSettings(Settings& s);

}  // namespace chromaline
