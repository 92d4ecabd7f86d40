#include "convert/conversion_context.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "convert/line_timing.h"
#include "source/preview_bitmap.h"

namespace chromaline {

namespace {

void Require(bool ok, const char* what) {
  if (!ok) throw std::invalid_argument(std::string("conversion settings: ") + what);
}

// The ranges of the single settings. The pixel mode and the CPU fix their mask, colour count
// and change count; their enums are checked too, since a cast can make any value.
void CheckRanges(const Settings& s) {
  Require(static_cast<std::size_t>(s.PixelMode) < kPixelModes.size(), "PixelMode");
  Require(static_cast<std::size_t>(s.Cpu) < kCpus.size(), "Cpu");
  Require(s.TargetMode >= kGedPlus && s.TargetMode <= kPgr, "TargetMode");
  Require(s.DistanceMode >= kDistanceYuv && s.DistanceMode <= kDistanceEuclid, "DistanceMode");
  Require(s.TuneOffset < kOffsetCount, "TuneOffset");
  // Any palette goes: a palette file may carry any colours under its own name.
}

// What the menus a command disables leave reachable: the switches that DLI fixes, and
// "Restart at next line", which the 4x1 modes and "Solid color" turn off.
void CheckCombinations(const Settings& s) {
  Require(!s.dliKeepsGedPlusShift || s.TargetMode == kDli, "a kept shift outside DLI");
  if (s.TargetMode == kDli) {
    Require(s.cpu6502(), "DLI with the 65816");
    Require(s.bkg_const, "DLI without Solid color");
    Require(!s.raster_predication, "DLI with Predication");
  }
  Require(!s.raster_reload || s.PixelMode == PixelModes::kFourColours,
          "Restart at next line without 4 colours");
  Require(!s.raster_reload || s.bkg_const, "Restart at next line without Solid color");
}

}  // namespace

void CheckRunSettings(const Settings& settings) {
  CheckRanges(settings);
  CheckCombinations(settings);
}

ConversionContext::ConversionContext(const Settings& settings, const SourcePicture& picture)
    : settings_(settings), picture_(picture) {
  CheckRunSettings(settings_);
  if (picture.height < 0 || picture.height > PreviewBitmap::kHeight ||
      picture.pixels.size() != std::size_t(picture.height) * kSourceWidth) {
    throw std::invalid_argument("source picture: rows do not match its height");
  }
  const PaletteVectors atari(settings_.CurrentPalette, settings_.DistanceMode);
  for (int i = 0; i < 256; ++i) {
    remappedRgb_[i] = RgbOnly(picture.RemappedPalette[i]);
    remappedVectors_[i] = chromaline::VectorOf(remappedRgb_[i], settings_.DistanceMode);
    // The entries past a short palette all repeat one colour, whose nearest is found once.
    const int same = i > 0 && remappedRgb_[i] == remappedRgb_[i - 1] ? i - 1 : i;
    atariColors_[i] = same < i ? atariColors_[same] : atari.Nearest(remappedVectors_[i]);
  }
  shades_ = settings_.SixteenShades();
  if (!shades_) return;
  for (int i = 0; i < 256; ++i) {
    paletteRgb_[i] = RgbOnly(settings_.CurrentPalette[i]);
    paletteVectors_[i] = chromaline::VectorOf(paletteRgb_[i], settings_.DistanceMode);
  }
  for (int i = 0; i < 256; ++i) {
    const ColorValue own = picture.OwnColour(static_cast<std::uint8_t>(i));
    const auto entry = std::find(paletteRgb_.begin(), paletteRgb_.end(), own);
    targetVectors_[i] = entry != paletteRgb_.end() ? paletteVectors_[entry - paletteRgb_.begin()]
                                                   : remappedVectors_[i];
  }
}

std::array<std::uint8_t, 3> ConversionContext::RestartRecordOf(
    const RegisterSet& lineColors) const {
  return {AtariColorOf(lineColors[1]), AtariColorOf(lineColors[2]), AtariColorOf(lineColors[3])};
}

}  // namespace chromaline
