#include "convert/line_converter.h"

#include "convert/register_allocation.h"
#include "output/intermediate_files.h"
#include "source/preview_bitmap.h"

namespace chromaline {

void CountSegment(const ConversionContext& context, int row, const SegmentWidthTable& widths,
                  int seg, int segmentStart, ColourCounts& segmentHistogram) {
  const SourcePicture& picture = context.picture();
  const std::uint8_t* sourceRow = picture.Row(row);
  const int w = widths[seg];
  const std::uint32_t weight = context.PixelWeight();
  segmentHistogram.Clear();
  for (int i = 0; i < w; ++i) segmentHistogram.Add(sourceRow[segmentStart + i], weight);
  if (!context.PredicationOn()) return;
  // Look ahead one segment, into the next row after the last one: those pixels count 1 each.
  if (seg < context.Segments() - 1) {
    const std::uint8_t* next = sourceRow + segmentStart + w;
    for (int i = 0; i < widths[seg + 1]; ++i) segmentHistogram.Add(next[i], 1);
  } else if (row < picture.height - 1) {
    const std::uint8_t* nextRow = picture.Row(row + 1);
    for (int i = 0; i < widths[0]; ++i) segmentHistogram.Add(nextRow[i], 1);
  }
}

ColorRecord AppendLineRecords(const ConversionContext& context, const RegisterSet& startColors,
                              const ConvertedLine& line, std::vector<std::uint8_t>& rasterBytes) {
  if (context.settings().raster_reload) {
    const auto restart = context.RestartRecordOf(startColors);
    rasterBytes.insert(rasterBytes.end(), restart.begin(), restart.end());
  }
  const int size = ColorRecordSize(context.settings());
  const std::size_t at = rasterBytes.size();
  rasterBytes.resize(at + std::size_t(line.schedule.segments) * size);
  std::uint8_t* out = rasterBytes.data() + at;
  for (int s = 0; s < line.schedule.segments; ++s, out += size) {
    context.WriteColorRecord(line.schedule.SegmentColors[s], out, size);
  }
  return context.ColorRecordOf(line.LineColorsAfter());
}

void LineConverter::ConvertLine(int row, const SegmentWidthTable& widths,
                                const RegisterSet& lineColors, ConvertedLine& line,
                                LineSinks sinks) {
  const int segments = context_.Segments();
  line.schedule.segments = segments;
  if (context_.settings().TargetMode == kDli) {
    line.MatchedPixels = MapSegment(row, 0, kSourceWidth, lineColors, line.LineIndices, sinks);
    const RegisterSet set = lineColors;  // may be the set of `line` itself
    for (int s = 0; s < segments; ++s) line.schedule.SegmentColors[s] = set;
    return;
  }
  RegisterSet colours = lineColors;
  std::uint32_t matched = 0;
  int start = 0;
  for (int seg = 0; seg < segments; ++seg) {
    const int w = widths[seg];
    CountSegment(context_, row, widths, seg, start, segmentHistogram_);
    AllocateSegment(context_, segmentHistogram_, colours);
    matched += MapSegment(row, start, w, colours, line.LineIndices, sinks);
    line.schedule.SegmentColors[seg] = colours;
    start += w;
  }
  line.MatchedPixels = matched;
}

void LineConverter::RenderLine(int row, const SegmentWidthTable& widths,
                               const LineSchedule& schedule, ConvertedLine& line, LineSinks sinks) {
  if (&line.schedule != &schedule) line.schedule = schedule;
  if (context_.settings().TargetMode == kDli) {
    line.MatchedPixels =
        MapSegment(row, 0, kSourceWidth, schedule.SegmentColors[0], line.LineIndices, sinks);
    return;
  }
  std::uint32_t matched = 0;
  int start = 0;
  for (int seg = 0; seg < schedule.segments; ++seg) {
    matched +=
        MapSegment(row, start, widths[seg], schedule.SegmentColors[seg], line.LineIndices, sinks);
    start += widths[seg];
  }
  line.MatchedPixels = matched;
}

void LineConverter::LoadRegisterColours(const RegisterSet& lineColors) {
  const int colorCount = context_.ColorCount();
  bool sameSet = true;
  for (int k = 0; k < colorCount; ++k) {
    lineColorsRgb_[k] = context_.ShownRgb(lineColors, k);
    registerVectors_[k] = context_.ShownVector(lineColors, k);
    sameSet = sameSet && memoKey_[k] == lineColors[k];
  }
  if (!sameSet) {
    ++stamp_;
    memoKey_ = lineColors;
  }
}

std::uint8_t LineConverter::NearestRegisterOf(std::uint8_t sourceIndex) {
  if (memoStamp_[sourceIndex] != stamp_) {
    memoRegister_[sourceIndex] = NearestRegisterVector(
        context_.TargetVector(sourceIndex), registerVectors_.data(), context_.ColorCount());
    memoStamp_[sourceIndex] = stamp_;
  }
  return memoRegister_[sourceIndex];
}

std::uint32_t LineConverter::MapSegment(int row, int start, int count,
                                        const RegisterSet& lineColors, LineIndexRow& lineIndices,
                                        LineSinks sinks) {
  LoadRegisterColours(lineColors);
  const std::uint8_t* pixels = context_.picture().Row(row);
  std::uint32_t matched = 0;
  for (int x = start; x < start + count; ++x) {
    const std::uint8_t s = pixels[x];
    const std::uint8_t r = NearestRegisterOf(s);
    const ColorValue registerColour = lineColorsRgb_[r];
    if (registerColour == context_.RgbOf(s)) ++matched;
    lineIndices[x] = r;
    if (sinks.PreviewRow) PreviewBitmap::Put(sinks.PreviewRow, x, registerColour);
    if (sinks.ColorHistogram) ++(*sinks.ColorHistogram)[s];
  }
  return matched;
}

}  // namespace chromaline
