#include <algorithm>
#include <stdexcept>
#include <string>

#include "convert/conversion_engine.h"
#include "output/intermediate_files.h"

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

ConversionRun::ConversionRun(const Settings& settings, SourcePicture& picture,
                             PreviewBitmap& preview)
    : settings_(settings), picture_(picture), preview_(preview) {
  CheckRunSettings(settings_);
  if (picture.height < 0 || picture.height > PreviewBitmap::kHeight ||
      picture.pixels.size() != std::size_t(picture.height) * kSourceWidth) {
    throw std::invalid_argument("source picture: rows do not match its height");
  }
  const PaletteVectors atari(settings_.CurrentPalette, settings_.DistanceMode);
  for (int i = 0; i < 256; ++i) {
    remappedRgb_[i] = RgbOnly(picture.RemappedPalette[i]);
    remappedVectors_[i] = VectorOf(remappedRgb_[i], settings_.DistanceMode);
    atariColors_[i] = atari.Nearest(remappedVectors_[i]);
  }
  context.PredicationOn = settings_.raster_predication;
  context.AutoTuneOn = settings_.automatic;
  context.PixelWeight = context.PredicationOn ? 4 : 1;
  BitmapBytes.reserve(kBitmapFileSize);
  RasterBytes.reserve(RasterFileSize(settings_));
}

void ConversionRun::SetLineTiming(std::uint8_t offset) {
  chromaline::SetLineTiming(settings_, offset, SegmentWidths);
}

void ConversionRun::FillColorRecord() {
  std::array<std::uint8_t, 16>& record = context.RecordBuffer;
  if (settings_.ColorCount == 4) {
    // Registers 1, 2, 3, then the background register 0.
    for (int k = 0; k < 3; ++k) record[k] = AtariColorOf(LineColors[k + 1]);
    record[3] = AtariColorOf(LineColors[0]);
  } else {
    for (int k = 0; k < settings_.ColorCount; ++k) record[k] = AtariColorOf(LineColors[k]);
  }
}

void ConversionRun::AppendColorRecord(int times) {
  const auto record = context.RecordBuffer.begin();
  const int size = ColorRecordSize(settings_);
  for (int i = 0; i < times; ++i) RasterBytes.insert(RasterBytes.end(), record, record + size);
}

void ConversionRun::ConvertLine(int row, bool finalPass) {
  ConversionContext& ctx = context;
  if (settings_.raster_reload) {
    RankLineColors(row, true);
    for (int k = 0; k < 3; ++k) ctx.RecordBuffer[k] = AtariColorOf(LineColors[k + 1]);
    if (finalPass) {
      RasterBytes.insert(RasterBytes.end(), ctx.RecordBuffer.begin(),
                         ctx.RecordBuffer.begin() + kRestartRecordSize);
    }
  }
  SelectRow(row);
  if (settings_.TargetMode == kDli) {
    ConvertDliLine(finalPass);
  } else {
    ConvertSegmentedLine(row, finalPass);
  }
}

void ConversionRun::SelectRow(int row) {
  ConversionContext& ctx = context;
  ctx.SourceRow = picture_.Row(row);
  if (row < picture_.height - 1) ctx.NextSourceRow = picture_.Row(row + 1);
  ctx.PreviewRow = preview_.Row(row);
  ctx.SegmentStart = 0;
}

void ConversionRun::ConvertDliLine(bool finalPass) {
  ConversionContext& ctx = context;
  std::copy_n(ctx.SourceRow, kSourceWidth, ctx.SegmentPixels.begin());
  ConvertSegment(kSourceWidth, finalPass);
  FillColorRecord();
  if (finalPass) AppendColorRecord(settings_.ChangesPerLine + 1);
}

void ConversionRun::ConvertSegmentedLine(int row, bool finalPass) {
  ConversionContext& ctx = context;
  const int lastSegment = settings_.ChangesPerLine;
  for (int seg = 0; seg <= lastSegment; ++seg) {
    const int w = SegmentWidths[seg];
    CountSegment(row, seg);
    ConvertSegment(w, finalPass);
    FillColorRecord();
    if (finalPass) AppendColorRecord(1);
    ctx.SegmentStart += w;
  }
}

void ConversionRun::CountSegment(int row, int seg) {
  ConversionContext& ctx = context;
  const int w = SegmentWidths[seg];
  ctx.SegmentHistogram.Clear();
  for (int i = 0; i < w; ++i) {
    const std::uint8_t p = ctx.SourceRow[ctx.SegmentStart + i];
    ctx.SegmentHistogram.Add(p, ctx.PixelWeight);
    ctx.SegmentPixels[i] = p;
  }
  if (!ctx.PredicationOn) return;
  // Look ahead one segment, into the next row after the last one: those pixels count 1 each.
  if (seg < settings_.ChangesPerLine) {
    const std::uint8_t* next = ctx.SourceRow + ctx.SegmentStart + w;
    for (int i = 0; i < SegmentWidths[seg + 1]; ++i) ctx.SegmentHistogram.Add(next[i], 1);
  } else if (row < picture_.height - 1) {
    for (int i = 0; i < SegmentWidths[0]; ++i) ctx.SegmentHistogram.Add(ctx.NextSourceRow[i], 1);
  }
}

void ConversionRun::PackLine() {
  std::array<std::uint8_t, kBytesPerLine> bytes;
  chromaline::PackLine(LineIndices, settings_.ColorCount, bytes);
  BitmapBytes.insert(BitmapBytes.end(), bytes.begin(), bytes.end());
}

}  // namespace chromaline
