#include "convert/conversion_context.h"

#include <stdexcept>
#include <string>

#include "convert/line_timing.h"
#include "source/preview_bitmap.h"

namespace chromaline {

namespace {

void Require(bool ok, const char* what) {
  if (!ok) throw std::invalid_argument(std::string("conversion settings: ") + what);
}

}  // namespace

void CheckRunSettings(const Settings& s) {
  Require(s.ColorCount == 4 || s.ColorCount == 9 || s.ColorCount == 16, "ColorCount");
  Require(s.ChangesPerLine == 5 || s.ChangesPerLine == 30, "ChangesPerLine");
  Require(s.TargetMode >= kGedPlus && s.TargetMode <= kPgr, "TargetMode");
  Require(s.TuneOffset < kOffsetCount, "TuneOffset");
  Require(s.GedPlusShift == 0 || s.GedPlusShift == 4, "GedPlusShift");
  Require(s.PixelMask == kMask2x1 || s.PixelMask == kMask4x1, "PixelMask");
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
    atariColors_[i] = atari.Nearest(remappedVectors_[i]);
  }
}

ColorRecord ConversionContext::ColorRecordOf(const RegisterSet& lineColors) const {
  ColorRecord record{};
  if (settings_.ColorCount == 4) {
    for (int k = 0; k < 3; ++k) record[k] = AtariColorOf(lineColors[k + 1]);
    record[3] = AtariColorOf(lineColors[0]);
  } else {
    for (int k = 0; k < settings_.ColorCount; ++k) record[k] = AtariColorOf(lineColors[k]);
  }
  return record;
}

std::array<std::uint8_t, 3> ConversionContext::RestartRecordOf(
    const RegisterSet& lineColors) const {
  return {AtariColorOf(lineColors[1]), AtariColorOf(lineColors[2]), AtariColorOf(lineColors[3])};
}

}  // namespace chromaline
