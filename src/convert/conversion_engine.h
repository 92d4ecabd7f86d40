#pragma once
// The state of one conversion run and the steps that work on it: line timing, line colour
// ranking, register colour allocation, the line converter and bitmap packing. Each step can be
// driven on its own (one segment or one line at a time) on a hand-made SourcePicture.

#include <array>
#include <cstdint>
#include <vector>

#include "colour/colour_value.h"
#include "colour/distance.h"
#include "convert/bitmap_packing.h"
#include "convert/colour_counts.h"
#include "convert/line_timing.h"
#include "settings/settings.h"
#include "source/preview_bitmap.h"
#include "source/source_picture.h"

namespace chromaline {

inline constexpr int kRegisterSlots = 16;

// Throws std::invalid_argument when `settings` hold a value that no window command produces
// (ColorCount, ChangesPerLine, TargetMode, TuneOffset, GedPlusShift, PixelMask out of range).
void CheckRunSettings(const Settings& settings);

// The offset search's choice: the first offset whose score is strictly above all before it
// (ties to the lowest offset; 0 when every score is 0).
std::uint8_t ChooseBestOffset(const std::array<std::uint16_t, kOffsetCount>& scores);

// Per-run record handed from the line converter to the register allocation.
struct ConversionContext {
  int WindowStart = 0;
  int WindowEnd = 0;
  bool PredicationOn = false;
  bool AutoTuneOn = false;
  std::uint8_t PixelWeight = 1;
  std::array<std::uint8_t, 16> RecordBuffer{};  // the header, then the latest colour record
  ColourCounts SegmentHistogram;
  std::array<std::uint8_t, 512> SegmentPixels{};
  bool ChangeAllowed = false;
  int SegmentStart = 0;
  const std::uint8_t* SourceRow = nullptr;
  const std::uint8_t* NextSourceRow = nullptr;
  std::uint8_t* PreviewRow = nullptr;
  std::uint32_t MatchedPixels = 0;     // every pass
  std::uint32_t RunMatchedPixels = 0;  // final passes only
  std::array<std::uint16_t, kOffsetCount> TrialScores{};
};

class ConversionRun {
 public:
  // Takes a copy of `settings` (checked with CheckRunSettings) and reads the picture's
  // RemappedPalette once, here: colour vectors and Atari colour numbers are cached per run.
  // Throws std::invalid_argument when the picture's rows do not match its height.
  ConversionRun(const Settings& settings, SourcePicture& picture, PreviewBitmap& preview);

  // Fills SegmentWidths for `offset` under the run's settings.
  void SetLineTiming(std::uint8_t offset);

  // Puts BackgroundIndex into LineColors[0] and fills the next entries with the most frequent
  // colours of `row` and, unless `oneLine`, of the rows below it while entries remain.
  void RankLineColors(int row, bool oneLine);

  // Chooses the register colours of the segment in SegmentHistogram (at most one register
  // changes), then maps its `count` pixels of SegmentPixels to registers into LineIndices and
  // PreviewRow from SegmentStart on, counting matches. Only `finalPass` adds to
  // RunMatchedPixels and the picture's ColorHistogram.
  void ConvertSegment(int count, bool finalPass);

  // Called by ConvertSegment: places `colour` into the lowest register not protected by the
  // segment's choices, when it is missing and the segment has not had its change yet.
  void PlaceColor(std::uint8_t colour);

  // Converts picture row `row` segment by segment; in the final pass appends its restart and
  // colour records to RasterBytes. Needs SetLineTiming for the row.
  void ConvertLine(int row, bool finalPass);

  // Points SourceRow, NextSourceRow (when the row has one below it) and PreviewRow at `row`
  // and sets SegmentStart to 0.
  void SelectRow(int row);

  // Fills SegmentHistogram and SegmentPixels with segment `seg` of the selected row from
  // SegmentStart on: PixelWeight per own pixel, and with predication 1 per pixel of the
  // following segment (or of the next row's first segment).
  void CountSegment(int row, int seg);

  // Appends the 40 bytes of LineIndices to BitmapBytes.
  void PackLine();

  // The Atari colour number nearest to RemappedPalette[index] under the run's distance.
  std::uint8_t AtariColorOf(std::uint8_t index) const { return atariColors_[index]; }

  // RecordBuffer := the colour record of LineColors.
  void FillColorRecord();

  // Converts the 240-line window from `windowStart` (0 to the picture's height) into
  // BitmapBytes and RasterBytes: header, first record, rows (with the offset search when
  // "Auto" is on) and blank lines. Clears the picture's ColorHistogram first.
  void ConvertWindow(int windowStart);

  // The offset search for `row`: six trials, then LineColors restored and the best layout set.
  std::uint8_t SearchOffset(int row);

  const Settings& settings() const { return settings_; }

  ConversionContext context;
  std::array<std::uint8_t, kRegisterSlots> LineColors{};
  std::array<ColorValue, kRegisterSlots> LineColorsRgb{};
  std::array<std::uint8_t, kRegisterSlots> WantedColors{};
  LineIndexRow LineIndices{};
  SegmentWidthTable SegmentWidths{};
  std::vector<std::uint8_t> BitmapBytes;  // output.mic as it is built
  std::vector<std::uint8_t> RasterBytes;  // output.rcl as it is built

 private:
  int FirstFreeRegister() const { return settings_.bkg_const ? 1 : 0; }
  int LastChoice() const { return settings_.ColorCount == 16 ? 1 : settings_.ColorCount - 1; }
  void ChooseColors();
  void LoadRegisterColours();
  std::uint8_t NearestRegisterOf(std::uint8_t sourceIndex);
  void MapSegmentPixels(int count, bool finalPass);
  void ConvertDliLine(bool finalPass);
  void ConvertSegmentedLine(int row, bool finalPass);
  void AppendColorRecord(int times);
  void AppendBlankLines(int count);

  Settings settings_;
  SourcePicture& picture_;
  PreviewBitmap& preview_;
  ColourCounts rankCounts_;

  // Per-run caches; every value is what the plain searches would compute, so results match.
  std::array<ColorValue, 256> remappedRgb_{};
  std::array<ColorVector, 256> remappedVectors_{};
  std::array<std::uint8_t, 256> atariColors_{};
  std::array<ColorVector, kRegisterSlots> registerVectors_{};
  // Nearest register of each source index, valid while the register set equals memoKey_.
  std::array<std::uint8_t, kRegisterSlots> memoKey_{};
  std::array<std::uint32_t, 256> memoStamp_{};
  std::array<std::uint8_t, 256> memoRegister_{};
  std::uint32_t stamp_ = 1;
};

}  // namespace chromaline
