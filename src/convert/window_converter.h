#pragma once
// The conversion of one 240-line window into the bytes of output.mic and output.rcl: the loop
// over the rows that hands each line its inputs, the offset search, the records and the blank
// lines. RunConversion wraps it with loading and the files.

#include <array>
#include <cstdint>
#include <vector>

#include "base/picture_size.h"
#include "convert/conversion_context.h"
#include "convert/line_converter.h"
#include "convert/line_timing.h"
#include "convert/window_refiner.h"
#include "settings/settings.h"
#include "source/preview_bitmap.h"
#include "source/source_picture.h"

namespace chromaline {

using TrialScores = std::array<std::uint16_t, kOffsetCount>;

// The offset search's choice: the first offset whose score is strictly above all before it
// (ties to the lowest offset; 0 when every score is 0).
std::uint8_t ChooseBestOffset(const TrialScores& scores);

// The offset search for picture row `row`: one trial per layout, each from `lineColors`, that
// draws and counts nothing; `scores` receives the low 16 bits of each trial's matched pixels.
// Returns the best offset. `trial` is scratch.
std::uint8_t SearchOffset(LineConverter& converter, int row, const OffsetLayouts& layouts,
                          const RegisterSet& lineColors, ConvertedLine& trial, TrialScores& scores);

// Appends `count` blank lines: zero bytes to `bitmap`, and to `raster` the last colour `record`
// once for each of the line's `segments`, after its restart part (the record's first 3 bytes)
// where "Restart at next line" is on.
void AppendBlankLines(const Settings& settings, const ColorRecord& record, int segments, int count,
                      std::vector<std::uint8_t>& bitmap, std::vector<std::uint8_t>& raster);

class WindowConverter {
 public:
  // Builds the run's ConversionContext from `settings` (see CheckRunSettings) and `picture`;
  // throws std::invalid_argument as that does. Both `picture` and `preview` must outlive this;
  // the picture is only read.
  WindowConverter(const Settings& settings, const SourcePicture& picture, PreviewBitmap& preview);

  // Converts the 240-line window from `windowStart` (0 to the picture's height) into
  // BitmapBytes and RasterBytes: header, first record, the rows (with the offset search when
  // "Auto" is on) and blank lines. Paints the converted rows into the preview, counts their
  // source indices into ConvertedCounts and records the register schedule.
  // `windowLines` (1 to 240) shortens the window for checks run by the thousand: the rows
  // below it are left out as if the picture ended there, and the files keep all 240 lines.
  // Throws std::invalid_argument for a start outside the picture or lines out of range.
  void Convert(int windowStart, int windowLines = kWindowLines);

  const ConversionContext& context() const { return context_; }
  const std::vector<std::uint8_t>& BitmapBytes() const { return bitmapBytes_; }  // output.mic
  const std::vector<std::uint8_t>& RasterBytes() const { return rasterBytes_; }  // output.rcl
  int WindowEnd() const { return windowEnd_; }  // one past the last row converted
  std::uint32_t RunMatchedPixels() const { return runMatchedPixels_; }
  // The converted pixels' source indices counted: the run's histogram.
  const std::array<std::uint32_t, 256>& ConvertedCounts() const { return convertedCounts_; }
  const WindowSchedule& Schedule() const { return schedule_; }
  // The timing offset of each converted row's layout (with "Auto" the search's choice; in DLI
  // mode 0, as the layout is).
  const std::vector<std::uint8_t>& LineOffsets() const { return lineOffsets_; }
  // The register set after the last converted row (after the first ranking when none was).
  const RegisterSet& LineColors() const { return lineColors_; }

 private:
  void ConvertRow(int row);
  void AppendColorRecord(const ColorRecord& record, int times);
  void AppendBlankLines(int count);

  ConversionContext context_;
  LineConverter converter_;
  const SourcePicture& picture_;
  PreviewBitmap& preview_;
  OffsetLayouts layouts_;
  RegisterSet lineColors_{};
  ConvertedLine line_;
  ConvertedLine trial_;
  TrialScores trialScores_{};
  ColorRecord recordBuffer_{};  // the latest colour record, which blank lines repeat
  int windowEnd_ = 0;
  std::uint32_t runMatchedPixels_ = 0;
  std::array<std::uint32_t, 256> convertedCounts_{};
  WindowSchedule schedule_;
  std::vector<std::uint8_t> lineOffsets_;
  std::vector<std::uint8_t> bitmapBytes_;
  std::vector<std::uint8_t> rasterBytes_;
};

}  // namespace chromaline
