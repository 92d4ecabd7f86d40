/*
 * Converts one window of picture rows into bitmap bytes and colour-record bytes held in memory.
 * Convert resets the run's state, ranks the starting registers and writes the header and first
 * record. The rows then pass through ConvertRow strictly in order, because the registers one line
 * ends with are the next line's starting set. Blank lines repeating the latest record fill the
 * rest of the window. The offset search shares the line converter with the real conversion but
 * keeps only the scores of its trials.
 */
#include "convert/window_converter.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <stdexcept>

#include "base/line_segments.h"
#include "convert/bitmap_packing.h"
#include "convert/line_colour_ranking.h"
#include "output/intermediate_files.h"

namespace chromaline {

std::uint8_t ChooseBestOffset(const TrialScores& scores) {
  std::uint8_t best = 0;
  std::uint16_t bestScore = 0;
  for (int o = 0; o < kOffsetCount; ++o) {
    // Scores of 5, 9, 9 with nothing higher after them give offset 1, since the second 9 does not
    // exceed the first.
    if (scores[o] > bestScore) {
      best = static_cast<std::uint8_t>(o);
      bestScore = scores[o];
    }
  }
  return best;
}

std::uint8_t SearchOffset(LineConverter& converter, int row, const OffsetLayouts& layouts,
                          const RegisterSet& lineColors, ConvertedLine& trial,
                          TrialScores& scores) {
  for (int o = 0; o < kOffsetCount; ++o) {
    converter.ConvertLine(row, layouts[o], lineColors, trial);
    scores[o] = static_cast<std::uint16_t>(trial.MatchedPixels);
  }
  return ChooseBestOffset(scores);
}

// The converter and the layouts are built from context_, so context_ must stay declared before
// them in the class.
WindowConverter::WindowConverter(const Settings& settings, const SourcePicture& picture,
                                 PreviewBitmap& preview)
    : context_(settings, picture),
      converter_(context_),
      picture_(picture),
      preview_(preview),
      layouts_(LineTimings(context_.settings())) {
  bitmapBytes_.reserve(kBitmapFileSize);
  rasterBytes_.reserve(RasterFileSize(context_.settings()));
}

void WindowConverter::Convert(int windowStart, int windowLines) {
  // A start equal to the height is accepted: no row is converted and all 240 lines are blank. Both
  // checks precede the clearing, so a rejected call leaves the previous result intact.
  if (windowStart < 0 || windowStart > picture_.height) {
    throw std::invalid_argument("window start lies outside the picture");
  }
  if (windowLines < 1 || windowLines > kWindowLines) {
    throw std::invalid_argument("window lines out of range");
  }
  const Settings& settings = context_.settings();
  bitmapBytes_.clear();
  rasterBytes_.clear();
  lineColors_.fill(picture_.BackgroundIndex);
  RankLineColors(context_, windowStart, false, lineColors_);

  const auto header = RasterHeader(settings);
  rasterBytes_.insert(rasterBytes_.end(), header.begin(), header.end());
  // Also gives the blank lines a record to repeat when no row is converted.
  recordBuffer_ = context_.ColorRecordOf(lineColors_);
  AppendColorRecord(recordBuffer_, 1);

  // Must be copied before the rows run, as each of them replaces lineColors_.
  schedule_.initial = lineColors_;
  schedule_.lines.clear();
  lineOffsets_.clear();
  convertedCounts_.fill(0);
  runMatchedPixels_ = 0;
  // With height 300, start 200 and 240 lines, the end is 300: 100 rows are converted and 140 blank
  // lines follow.
  windowEnd_ = std::min(windowStart + windowLines, picture_.height);
  schedule_.lines.reserve(static_cast<std::size_t>(windowEnd_ - windowStart));
  for (int row = windowStart; row < windowEnd_; ++row) ConvertRow(row);
  AppendBlankLines(kWindowLines - (windowEnd_ - windowStart));
}

void WindowConverter::ConvertRow(int row) {
  const Settings& settings = context_.settings();
  // Ranking comes before the search so that the trials and the final conversion start from the
  // same registers.
  if (settings.raster_reload) RankLineColors(context_, row, true, lineColors_);
  std::uint8_t offset = settings.TuneOffset;
  if (settings.automatic) {
    offset = SearchOffset(converter_, row, layouts_, lineColors_, trial_, trialScores_);
  }
  // The chosen offset is converted again, now with the preview row and the counts, so each pixel
  // is counted once however many trials ran.
  converter_.ConvertLine(row, layouts_[offset], lineColors_, line_,
                         {preview_.Row(row), &convertedCounts_});
  runMatchedPixels_ += line_.MatchedPixels;
  lineOffsets_.push_back(settings.TargetMode == kDli ? 0 : offset);
  schedule_.lines.push_back(line_.schedule);
  // Needs the registers the line started with, so it must come before lineColors_ moves on.
  recordBuffer_ = AppendLineRecords(context_, lineColors_, line_, rasterBytes_);
  lineColors_ = line_.LineColorsAfter();
  std::array<std::uint8_t, kBytesPerLine> bytes;
  PackLine(line_.LineIndices, settings.PixelMode, bytes);
  bitmapBytes_.insert(bitmapBytes_.end(), bytes.begin(), bytes.end());
}

void WindowConverter::AppendColorRecord(const ColorRecord& record, int times) {
  const int size = ColorRecordSize(context_.settings());
  for (int i = 0; i < times; ++i) {
    rasterBytes_.insert(rasterBytes_.end(), record.begin(), record.begin() + size);
  }
}

void WindowConverter::AppendBlankLines(int count) {
  const Settings& settings = context_.settings();
  // The qualifier is needed because the member of the same name hides the free function.
  chromaline::AppendBlankLines(settings, recordBuffer_, settings.SegmentsPerLine(), count,
                               bitmapBytes_, rasterBytes_);
}

void AppendBlankLines(const Settings& settings, const ColorRecord& record, int segments, int count,
                      std::vector<std::uint8_t>& bitmap, std::vector<std::uint8_t>& raster) {
  // A negative count would otherwise wrap to a huge size in the casts below.
  if (count <= 0) return;
  bitmap.resize(bitmap.size() + std::size_t(count) * kBytesPerLine, std::uint8_t{0});
  // One line's records, laid down `count` times.
  const auto size = static_cast<std::size_t>(ColorRecordSize(settings));
  // Sized for the largest layout; lineSize tracks the part in use. Six segments of 4-byte records
  // take 24 bytes, or 27 with the restart part.
  std::array<std::uint8_t, kRestartRecordSize + kMaxSegments * kMaxColorRecordSize> line{};
  std::size_t lineSize = 0;
  if (settings.raster_reload) {
    std::copy_n(record.begin(), kRestartRecordSize, line.begin());
    lineSize = kRestartRecordSize;
  }
  for (int s = 0; s < segments; ++s) {
    std::copy_n(record.begin(), size, line.begin() + static_cast<std::ptrdiff_t>(lineSize));
    lineSize += size;
  }
  std::size_t at = raster.size();
  raster.resize(at + std::size_t(count) * lineSize);
  for (int i = 0; i < count; ++i, at += lineSize) {
    std::copy_n(line.begin(), lineSize, raster.begin() + static_cast<std::ptrdiff_t>(at));
  }
}

}  // namespace chromaline
