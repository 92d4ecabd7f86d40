#pragma once
// The line converter: one picture row in, its register indices, register schedule and match
// count out. Everything a line needs is passed in; the converter keeps only scratch tables, so
// a line can be converted, tried or rendered any number of times, in any order, without
// allocating. One converter per thread; any number may share one ConversionContext.

#include <array>
#include <cstdint>
#include <vector>

#include "convert/bitmap_packing.h"
#include "convert/colour_counts.h"
#include "convert/conversion_context.h"
#include "convert/line_timing.h"

namespace chromaline {

// Where a pass draws and counts besides its own result. The final pass of a row paints the
// row's PreviewRow and counts the picture's ColorHistogram; trials leave both null.
struct LineSinks {
  std::uint8_t* PreviewRow = nullptr;
  std::array<std::uint32_t, 256>* ColorHistogram = nullptr;
};

// A register schedule: the register set that each segment of a line shows, as it stands after
// that segment's change. Segment s's colour record is ColorRecordOf(SegmentColors[s]).
struct LineSchedule {
  std::array<RegisterSet, kMaxSegments> SegmentColors{};
  int segments = 0;  // SegmentsPerLine()
};

// What converting a line gives.
struct ConvertedLine {
  LineIndexRow LineIndices{};  // the register index of every source pixel, packed by PackLine
  LineSchedule schedule;
  std::uint32_t MatchedPixels = 0;  // pixels whose register colour equals their own exactly
  // The register set after the line: the next line starts from it.
  const RegisterSet& LineColorsAfter() const {
    return schedule.SegmentColors[schedule.segments - 1];
  }
};

// Fills `segmentHistogram` with segment `seg` of picture row `row`, which starts at x
// `segmentStart` in layout `widths`: PixelWeight per own pixel and, with predication, 1 per
// pixel of the following segment (after the last segment, of the next row's first segment).
void CountSegment(const ConversionContext& context, int row, const SegmentWidthTable& widths,
                  int seg, int segmentStart, ColourCounts& segmentHistogram);

// Appends what a converted line adds to output.rcl: with "Restart at next line" the restart
// record of `startColors` (the set the line started from), then the colour record of every
// segment of `line`. Returns the last colour record, which blank lines repeat.
ColorRecord AppendLineRecords(const ConversionContext& context, const RegisterSet& startColors,
                              const ConvertedLine& line, std::vector<std::uint8_t>& rasterBytes);

class LineConverter {
 public:
  explicit LineConverter(const ConversionContext& context) : context_(context) {}

  const ConversionContext& context() const { return context_; }

  // The one-pass conversion of picture row `row` in layout `widths`, starting from
  // `lineColors`, the register set before the line (ranked afresh by the caller where "Restart
  // at next line" is on): segment by segment, the allocation changes at most one register and
  // the pixels are mapped to their nearest register. In DLI mode the whole row is mapped with
  // `lineColors` and every entry of the schedule is that set.
  void ConvertLine(int row, const SegmentWidthTable& widths, const RegisterSet& lineColors,
                   ConvertedLine& line, LineSinks sinks = {});

  // Maps picture row `row` with a given schedule: segment s of `widths` shows
  // schedule.SegmentColors[s] (in DLI mode the whole row shows entry 0). `line.schedule`
  // becomes `schedule`.
  void RenderLine(int row, const SegmentWidthTable& widths, const LineSchedule& schedule,
                  ConvertedLine& line, LineSinks sinks = {});

  // Maps pixels `start` to `start + count - 1` of picture row `row` to the register of
  // `lineColors` whose shown colour (ConversionContext::ShownRgb) is nearest to each (the lowest
  // on a tie) into `lineIndices`; returns how many show their own colour exactly.
  std::uint32_t MapSegment(int row, int start, int count, const RegisterSet& lineColors,
                           LineIndexRow& lineIndices, LineSinks sinks = {});

 private:
  void LoadRegisterColours(const RegisterSet& lineColors);
  std::uint8_t NearestRegisterOf(std::uint8_t sourceIndex);

  const ConversionContext& context_;
  ColourCounts segmentHistogram_;
  // The colours the set being mapped shows (LineColorsRgb) and their vectors.
  std::array<ColorValue, kRegisterSlots> lineColorsRgb_{};
  std::array<ColorVector, kRegisterSlots> registerVectors_{};
  // Nearest register of each source index, valid while the set in use equals memoKey_.
  RegisterSet memoKey_{};
  std::array<std::uint32_t, 256> memoStamp_{};
  std::array<std::uint8_t, 256> memoRegister_{};
  std::uint32_t stamp_ = 1;
};

}  // namespace chromaline
