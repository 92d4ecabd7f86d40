#include <algorithm>

#include "convert/conversion_engine.h"

namespace chromaline {

void ConversionRun::RankLineColors(int row, bool oneLine) {
  const std::uint8_t background = picture_.BackgroundIndex;
  const int colorCount = settings_.ColorCount;
  const auto inUse = LineColors.begin() + colorCount;
  LineColors[0] = background;
  int fill = 1;
  // Once every entry is filled further rows change nothing, so the scan may stop there.
  for (int y = std::max(row, 0); y < picture_.height && fill < colorCount; ++y) {
    rankCounts_.Clear();
    for (const std::uint8_t p : std::span(picture_.Row(y), kSourceWidth)) rankCounts_.Add(p, 1);
    // A fixed number of picks per row: one spent on the background or on a colour already
    // present is lost for this row.
    for (int pick = 1; pick < colorCount && fill < colorCount; ++pick) {
      const std::uint8_t taken = rankCounts_.TakeMostFrequent(background);
      if (taken == background) continue;
      if (std::find(LineColors.begin(), inUse, taken) != inUse) continue;
      LineColors[fill++] = taken;
    }
    if (oneLine) break;
  }
}

}  // namespace chromaline
