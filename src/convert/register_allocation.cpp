#include "convert/register_allocation.h"

#include <algorithm>

namespace chromaline {

namespace {

// The last entry of WantedColors that is chosen, and so protects a register.
int LastChoice(const Settings& s) { return s.SixteenShades() ? 1 : s.ColorCount() - 1; }

void ChooseColors(const ConversionContext& context, ColourCounts& histogram,
                  SegmentChoice& choice) {
  const std::uint8_t background = context.BackgroundIndex();
  if (context.settings().bkg_const) {
    choice.WantedColors[0] = background;
    histogram.Reset(background);
  } else {
    choice.WantedColors[0] = histogram.TakeMostFrequent(background);
  }
  for (int i = 1; i <= LastChoice(context.settings()); ++i) {
    choice.WantedColors[i] = histogram.TakeMostFrequent(background);
  }
}

// Places `colour` into the lowest register not protected by the segment's choices, when it is
// missing and the segment has not had its change yet.
void PlaceColor(const ConversionContext& context, std::uint8_t colour, SegmentChoice& choice,
                RegisterSet& lineColors) {
  const int colorCount = context.ColorCount();
  const auto inUse = lineColors.begin() + colorCount;
  if (std::find(lineColors.begin(), inUse, colour) != inUse) return;
  if (!choice.ChangeAllowed) return;
  const int firstFree = context.settings().bkg_const ? 1 : 0;
  const auto protectFirst = choice.WantedColors.begin() + firstFree;
  const auto protectEnd = choice.WantedColors.begin() + LastChoice(context.settings()) + 1;
  int k = firstFree;
  while (k < colorCount && std::find(protectFirst, protectEnd, lineColors[k]) != protectEnd) ++k;
  if (k == colorCount) return;
  choice.ChangeAllowed = false;
  if (context.settings().SixteenShades()) {
    lineColors = HueSet(colour);  // register 0 included
  } else {
    lineColors[k] = colour;
  }
}

}  // namespace

RegisterSet HueSet(std::uint8_t colour) {
  RegisterSet set{};
  for (int j = 0; j < 16; ++j) set[j] = static_cast<std::uint8_t>((colour & 0xF0) + j);
  return set;
}

SegmentChoice AllocateSegment(const ConversionContext& context, ColourCounts& segmentHistogram,
                              RegisterSet& lineColors) {
  SegmentChoice choice;
  if (context.settings().TargetMode == kDli) return choice;
  ChooseColors(context, segmentHistogram, choice);
  choice.ChangeAllowed = true;
  if (context.settings().SixteenShades()) {
    PlaceColor(context, choice.WantedColors[1], choice, lineColors);
  } else {
    for (int i = 0; i < context.ColorCount(); ++i) {
      PlaceColor(context, choice.WantedColors[i], choice, lineColors);
    }
  }
  return choice;
}

}  // namespace chromaline
