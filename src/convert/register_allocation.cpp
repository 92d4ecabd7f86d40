#include <algorithm>

#include "convert/conversion_engine.h"

namespace chromaline {

void ConversionRun::ConvertSegment(int count, bool finalPass) {
  if (settings_.TargetMode != kDli) {
    ChooseColors();
    context.ChangeAllowed = true;
    if (settings_.ColorCount == 16) {
      PlaceColor(WantedColors[1]);
    } else {
      for (int i = 0; i < settings_.ColorCount; ++i) PlaceColor(WantedColors[i]);
    }
  }
  LoadRegisterColours();
  MapSegmentPixels(count, finalPass);
}

void ConversionRun::ChooseColors() {
  ColourCounts& histogram = context.SegmentHistogram;
  const std::uint8_t background = picture_.BackgroundIndex;
  if (settings_.bkg_const) {
    WantedColors[0] = background;
    histogram.Reset(background);
  } else {
    WantedColors[0] = histogram.TakeMostFrequent(background);
  }
  for (int i = 1; i <= LastChoice(); ++i) WantedColors[i] = histogram.TakeMostFrequent(background);
}

void ConversionRun::PlaceColor(std::uint8_t colour) {
  const int colorCount = settings_.ColorCount;
  const auto inUse = LineColors.begin() + colorCount;
  if (std::find(LineColors.begin(), inUse, colour) != inUse) return;
  if (!context.ChangeAllowed) return;
  const auto protectFirst = WantedColors.begin() + FirstFreeRegister();
  const auto protectEnd = WantedColors.begin() + LastChoice() + 1;
  int k = FirstFreeRegister();
  while (k < colorCount && std::find(protectFirst, protectEnd, LineColors[k]) != protectEnd) ++k;
  if (k == colorCount) return;
  context.ChangeAllowed = false;
  if (colorCount == 16) {
    // The set becomes the sixteen indices sharing the colour's high nibble, register 0 included.
    for (int j = 0; j < 16; ++j) LineColors[j] = static_cast<std::uint8_t>((colour & 0xF0) + j);
  } else {
    LineColors[k] = colour;
  }
}

void ConversionRun::LoadRegisterColours() {
  const int colorCount = settings_.ColorCount;
  bool sameSet = true;
  for (int k = 0; k < colorCount; ++k) {
    LineColorsRgb[k] = remappedRgb_[LineColors[k]];
    registerVectors_[k] = remappedVectors_[LineColors[k]];
    sameSet = sameSet && memoKey_[k] == LineColors[k];
  }
  if (!sameSet) {
    ++stamp_;
    memoKey_ = LineColors;
  }
}

std::uint8_t ConversionRun::NearestRegisterOf(std::uint8_t sourceIndex) {
  if (memoStamp_[sourceIndex] != stamp_) {
    memoRegister_[sourceIndex] = NearestRegisterVector(
        remappedVectors_[sourceIndex], registerVectors_.data(), settings_.ColorCount);
    memoStamp_[sourceIndex] = stamp_;
  }
  return memoRegister_[sourceIndex];
}

void ConversionRun::MapSegmentPixels(int count, bool finalPass) {
  ConversionContext& ctx = context;
  for (int j = 0; j < count; ++j) {
    const int x = ctx.SegmentStart + j;
    const std::uint8_t s = ctx.SegmentPixels[j];
    const std::uint8_t r = NearestRegisterOf(s);
    const ColorValue registerColour = LineColorsRgb[r];
    PreviewBitmap::Put(ctx.PreviewRow, x, registerColour);
    if (registerColour == remappedRgb_[s]) {
      if (finalPass) ++ctx.RunMatchedPixels;
      ++ctx.MatchedPixels;
    }
    if (finalPass) ++picture_.ColorHistogram[s];
    LineIndices[x] = r;
  }
}

}  // namespace chromaline
