#include <algorithm>
#include <stdexcept>

#include "convert/conversion_engine.h"
#include "convert/conversion_run.h"
#include "output/intermediate_files.h"

namespace chromaline {

std::uint8_t ChooseBestOffset(const std::array<std::uint16_t, kOffsetCount>& scores) {
  std::uint8_t best = 0;
  std::uint16_t bestScore = 0;
  for (int o = 0; o < kOffsetCount; ++o) {
    if (scores[o] > bestScore) {
      best = static_cast<std::uint8_t>(o);
      bestScore = scores[o];
    }
  }
  return best;
}

std::uint8_t ConversionRun::SearchOffset(int row) {
  const auto saved = LineColors;
  for (int o = 0; o < kOffsetCount; ++o) {
    LineColors = saved;
    SetLineTiming(static_cast<std::uint8_t>(o));
    context.MatchedPixels = 0;
    ConvertLine(row, false);
    context.TrialScores[o] = static_cast<std::uint16_t>(context.MatchedPixels);
  }
  const std::uint8_t best = ChooseBestOffset(context.TrialScores);
  LineColors = saved;
  SetLineTiming(best);
  return best;
}

void ConversionRun::ConvertWindow(int windowStart) {
  if (windowStart < 0 || windowStart > picture_.height) {
    throw std::invalid_argument("window start lies outside the picture");
  }
  ConversionContext& ctx = context;
  BitmapBytes.clear();
  RasterBytes.clear();
  ctx.WindowStart = windowStart;
  LineColors.fill(picture_.BackgroundIndex);
  SetLineTiming(settings_.TuneOffset);
  RankLineColors(windowStart, false);

  const auto header = RasterHeader(settings_);
  std::copy(header.begin(), header.end(), ctx.RecordBuffer.begin());
  RasterBytes.insert(RasterBytes.end(), header.begin(), header.end());
  FillColorRecord();
  AppendColorRecord(1);

  picture_.ColorHistogram.fill(0);
  ctx.RunMatchedPixels = 0;
  ctx.WindowEnd = std::min(windowStart + kWindowLines, picture_.height);
  for (int row = ctx.WindowStart; row < ctx.WindowEnd; ++row) {
    if (ctx.AutoTuneOn) SearchOffset(row);
    ConvertLine(row, true);
    PackLine();
  }
  AppendBlankLines(kWindowLines - (ctx.WindowEnd - ctx.WindowStart));
}

void ConversionRun::AppendBlankLines(int count) {
  for (int i = 0; i < count; ++i) {
    BitmapBytes.insert(BitmapBytes.end(), kBytesPerLine, std::uint8_t{0});
    // A blank line repeats the last record written: the restart part is its first 3 bytes.
    if (settings_.raster_reload) {
      RasterBytes.insert(RasterBytes.end(), context.RecordBuffer.begin(),
                         context.RecordBuffer.begin() + kRestartRecordSize);
    }
    AppendColorRecord(settings_.ChangesPerLine + 1);
  }
}

}  // namespace chromaline
