#include "convert/line_colour_ranking.h"

#include <algorithm>
#include <span>

#include "convert/colour_counts.h"
#include "convert/register_allocation.h"

namespace chromaline {

void RankLineColors(const ConversionContext& context, int row, bool oneLine,
                    RegisterSet& lineColors) {
  const SourcePicture& picture = context.picture();
  const std::uint8_t background = context.BackgroundIndex();
  const int colorCount = context.ColorCount();
  const auto inUse = lineColors.begin() + colorCount;
  if (context.settings().SixteenShades()) {
    // The display ORs a pixel's 4 bits into the record's colour number, so only a set that
    // starts at a hue's darkest shade can show all sixteen; a ranked set shows its background's
    // luminance and up, with its pixels' bits in the order of their counts.
    lineColors = HueSet(background);
    return;
  }
  ColourCounts counts;
  lineColors[0] = background;
  int fill = 1;
  // Once every entry is filled further rows change nothing, so the scan may stop there.
  for (int y = std::max(row, 0); y < picture.height && fill < colorCount; ++y) {
    counts.Clear();
    for (const std::uint8_t p : std::span(picture.Row(y), kSourceWidth)) counts.Add(p, 1);
    // A fixed number of picks per row: one spent on the background or on a colour already
    // present is lost for this row.
    for (int pick = 1; pick < colorCount && fill < colorCount; ++pick) {
      const std::uint8_t taken = counts.TakeMostFrequent(background);
      if (taken == background) continue;
      if (std::find(lineColors.begin(), inUse, taken) != inUse) continue;
      lineColors[fill++] = taken;
    }
    if (oneLine) break;
  }
}

}  // namespace chromaline
