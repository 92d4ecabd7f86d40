/*
 * Measures how far the preview's colours lie from the picture's over a window of rows, in two
 * ways. One averages a per-pixel distance under the run's distance mode; the other hands both
 * images, row by row, to a blurred CIE76 comparison. Both first cut the window to rows that
 * picture and preview share, and give 0 when none remain.
 */
#include "convert/colour_difference.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

#include "colour/distance.h"
#include "colour/perceived_difference.h"

namespace chromaline {

namespace {

// Rows [start, end) of the picture and of the preview that both hold; end <= start when none.
int ClampedEnd(const SourcePicture& picture, int windowEnd) {
  return std::min({windowEnd, picture.height, PreviewBitmap::kHeight});
}

}  // namespace

double MeanColourDifference(const Settings& settings, const SourcePicture& picture, int windowStart,
                            int windowEnd, const PreviewBitmap& preview) {
  const std::uint8_t mode = settings.DistanceMode;
  windowStart = std::max(windowStart, 0);
  windowEnd = ClampedEnd(picture, windowEnd);
  // An empty window leaves here, so the divisor at the end is never zero.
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
      // The root is taken per pixel, before averaging: squared distances 9 and 25 count as 3 and
      // 5, mean 4.
      total += std::sqrt(Distance(own[row[x]], it->second));
    }
  }
  return total / (double(windowEnd - windowStart) * kSourceWidth);
}

double MeanSeenDifference(const SourcePicture& picture, int windowStart, int windowEnd,
                          const PreviewBitmap& preview) {
  windowStart = std::max(windowStart, 0);
  windowEnd = ClampedEnd(picture, windowEnd);
  if (windowEnd <= windowStart) return 0;
  const auto put = [](ColorValue c, double* rgb) {
    rgb[0] = RedOf(c), rgb[1] = GreenOf(c), rgb[2] = BlueOf(c);
  };
  // The colours from before the reduction are used only when there is one for each pixel, since
  // they are indexed by pixel position below.
  const bool full = picture.fullColour.size() == picture.pixels.size();
  const ColourRows reference = [&](int y, double* rgb) {
    // y counts from the window's start: with windowStart 10, y = 2 reads picture row 12.
    const std::size_t row = std::size_t(windowStart + y) * kSourceWidth;
    const std::uint8_t* own = picture.RowAsRead(windowStart + y);
    for (int x = 0; x < kSourceWidth; ++x, rgb += 3) {
      put(full ? picture.fullColour[row + x] : picture.OwnColour(own[x]), rgb);
    }
  };
  const ColourRows shown = [&](int y, double* rgb) {
    for (int x = 0; x < kSourceWidth; ++x, rgb += 3) put(preview.Pixel(x, windowStart + y), rgb);
  };
  return MeanBlurredCie76(kSourceWidth, windowEnd - windowStart, shown, reference);
}

WindowDifference MeasureWindowDifference(const Settings& settings, const SourcePicture& picture,
                                         int windowStart, int windowEnd,
                                         const PreviewBitmap& preview) {
  // The order follows the struct's fields, seen then perPixel; both are doubles, so a swap would
  // compile unnoticed.
  return {MeanSeenDifference(picture, windowStart, windowEnd, preview),
          MeanColourDifference(settings, picture, windowStart, windowEnd, preview)};
}

}  // namespace chromaline
