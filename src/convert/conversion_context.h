#pragma once
// What every line of a conversion run reads and no line changes: the run's settings, the source
// picture and the colour tables built once from its RemappedPalette. One per run, shared
// read-only by the steps that convert its lines.

#include <array>
#include <cstdint>

#include "colour/colour_value.h"
#include "colour/distance.h"
#include "output/intermediate_files.h"
#include "settings/settings.h"
#include "source/source_picture.h"

namespace chromaline {

inline constexpr int kRegisterSlots = 16;

// A register set, as LineColors holds it: register k shows source index [k]. Entries 0 to
// ColorCount - 1 are in use.
using RegisterSet = std::array<std::uint8_t, kRegisterSlots>;

// A colour record: the Atari colour numbers of a register set in file order (see
// ConversionContext::ColorRecordOf); its first ColorRecordSize bytes are written.
using ColorRecord = std::array<std::uint8_t, kRegisterSlots>;

// Throws std::invalid_argument when `settings` are a combination that no window command
// produces, as a run sees them once it has started ("Restart at next line" cleared while
// "Solid color" is off): a choice out of range, a shift kept outside DLI mode, DLI with the
// 65816, without "Solid color" or with "Predication", or "Restart at next line" without 4
// colours or without "Solid color". The values computed from the choices always fit them.
void CheckRunSettings(const Settings& settings);

class ConversionContext {
 public:
  // Copies `settings` (checked with CheckRunSettings) and reads `picture`'s RemappedPalette
  // once. Throws std::invalid_argument when the picture's rows do not match its height.
  // `picture` must outlive the context; its rows are read, never written.
  ConversionContext(const Settings& settings, const SourcePicture& picture);

  const Settings& settings() const { return settings_; }
  const SourcePicture& picture() const { return picture_; }
  int ColorCount() const { return settings_.ColorCount(); }
  int Segments() const { return settings_.SegmentsPerLine(); }
  std::uint8_t BackgroundIndex() const { return picture_.BackgroundIndex; }
  bool PredicationOn() const { return settings_.raster_predication; }
  // Weight of a segment's own pixels in its histogram: 4 with predication, else 1.
  std::uint32_t PixelWeight() const { return settings_.raster_predication ? 4 : 1; }

  // RemappedPalette[index] without its flags byte.
  ColorValue RgbOf(std::uint8_t index) const { return remappedRgb_[index]; }
  // That colour's vector under the run's distance.
  const ColorVector& VectorOf(std::uint8_t index) const { return remappedVectors_[index]; }
  // The Atari colour number nearest to RemappedPalette[index] under the run's distance.
  std::uint8_t AtariColorOf(std::uint8_t index) const { return atariColors_[index]; }

  // The colour record of `lineColors`: registers 1, 2, 3 and then 0 with 4 colours, registers
  // 0 to 8 with 9, all sixteen with 16 (of which the file keeps the first).
  ColorRecord ColorRecordOf(const RegisterSet& lineColors) const {
    ColorRecord record{};
    WriteColorRecord(lineColors, record.data(), ColorCount());
    return record;
  }

  // Writes the first `count` bytes of the colour record of `lineColors` to `out`: the record as
  // output.rcl holds it when `count` is its ColorRecordSize.
  void WriteColorRecord(const RegisterSet& lineColors, std::uint8_t* out, int count) const {
    for (int k = 0; k < count; ++k) {
      out[k] = AtariColorOf(lineColors[RegisterAtRecordPosition(settings_.PixelMode, k)]);
    }
  }

  // The restart record of `lineColors`: registers 1, 2 and 3.
  std::array<std::uint8_t, 3> RestartRecordOf(const RegisterSet& lineColors) const;

  // What the display shows for a pixel that stores register index `k` under `lineColors`: in
  // the 16-shade mode the record's colour number ORed with the 4 stored bits (odd luminances
  // included), else the register's colour. Every choice of a pixel's register is made on it.
  std::uint8_t ShadeNumber(const RegisterSet& lineColors, int k) const {
    return static_cast<std::uint8_t>(AtariColorOf(lineColors[0]) | k);
  }
  ColorValue ShownRgb(const RegisterSet& lineColors, int k) const {
    return shades_ ? paletteRgb_[ShadeNumber(lineColors, k)] : RgbOf(lineColors[k]);
  }
  const ColorVector& ShownVector(const RegisterSet& lineColors, int k) const {
    return shades_ ? paletteVectors_[ShadeNumber(lineColors, k)] : VectorOf(lineColors[k]);
  }
  // The colour a pixel of source index `index` is matched for: its remapped colour, but in the
  // 16-shade mode its own colour where that is a palette entry (an odd luminance, say), since the
  // display shows every entry and only the registers are held to even ones.
  const ColorVector& TargetVector(std::uint8_t index) const {
    return shades_ ? targetVectors_[index] : VectorOf(index);
  }

 private:
  Settings settings_;
  const SourcePicture& picture_;
  // Every value is what the plain searches compute, so cached results match them exactly.
  std::array<ColorValue, 256> remappedRgb_{};
  std::array<ColorVector, 256> remappedVectors_{};
  std::array<std::uint8_t, 256> atariColors_{};
  // The 16-shade mode's shown colours: every entry of the palette, odd ones too.
  bool shades_ = false;
  std::array<ColorValue, 256> paletteRgb_{};
  std::array<ColorVector, 256> paletteVectors_{};
  std::array<ColorVector, 256> targetVectors_{};
};

}  // namespace chromaline
