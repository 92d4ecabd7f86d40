#include "convert/colour_difference.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

#include "colour/distance.h"

namespace chromaline {

double MeanColourDifference(const Settings& settings, const SourcePicture& picture, int windowStart,
                            int windowEnd, const PreviewBitmap& preview) {
  const std::uint8_t mode = settings.DistanceMode;
  windowStart = std::max(windowStart, 0);
  windowEnd = std::min({windowEnd, picture.height, PreviewBitmap::kHeight});
  if (windowEnd <= windowStart) return 0;
  std::array<ColorVector, 256> own{};
  for (int i = 0; i < 256; ++i) own[i] = VectorOf(picture.OwnColour(std::uint8_t(i)), mode);
  // The view shows a few dozen Atari colours; each is converted once.
  std::unordered_map<ColorValue, ColorVector> shown;
  double total = 0;
  for (int y = windowStart; y < windowEnd; ++y) {
    const std::uint8_t* row = picture.RowAsRead(y);
    for (int x = 0; x < kSourceWidth; ++x) {
      const ColorValue c = preview.Pixel(x, y);
      auto it = shown.find(c);
      if (it == shown.end()) it = shown.emplace(c, VectorOf(c, mode)).first;
      total += std::sqrt(Distance(own[row[x]], it->second));
    }
  }
  return total / (double(windowEnd - windowStart) * kSourceWidth);
}

}  // namespace chromaline
