/*
 * Applies the tone settings to 8-bit pixels and yields a plane of doubles, so that no rounding
 * happens before the reduction. AdjustTone maps components through a table and then saturates
 * whole pixels; NeutraliseNearGrey is a separate step on the finished plane.
 */
#include "prepare/tone.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace chromaline {

double ToneCurve(double v, const PrepareSettings& s) {
  const double slope = (100.0 + s.contrast) / 100.0;
  // The slope is squared: contrast 20 gives 1.2 * 1.2 = 1.44, so 200 becomes 72.5 * 1.44 + 127.5 =
  // 231.9, and brightness 10 adds 25.5, which the clamp then cuts to 255.
  v = (v - 127.5) * (slope * slope) + 127.5 + s.brightness * 2.55;
  v = std::clamp(v, 0.0, 255.0);
  if (s.gamma != 1.0) v = 255.0 * std::pow(v / 255.0, 1.0 / s.gamma);
  return v;
}

void Saturate(double* rgb, int saturation) {
  const double y = 0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2];
  const double factor = saturation / 100.0;
  for (int c = 0; c < 3; ++c) rgb[c] = std::clamp(y + factor * (rgb[c] - y), 0.0, 255.0);
}

void NeutraliseNearGrey(ColourPlane& plane) {
  std::vector<double>& v = plane.values;
  for (std::size_t i = 0; i + 2 < v.size(); i += 3) {
    const auto [low, high] = std::minmax({v[i], v[i + 1], v[i + 2]});
    // One pixel over the limit settles it, and nothing has been changed yet: (100, 103, 104)
    // passes with a spread of 4, (100, 103, 105) does not.
    if (high - low > kNearGreySpread) return;
  }
  for (std::size_t i = 0; i + 2 < v.size(); i += 3) {
    // An exact grey keeps its value: the luma of three equal values may differ in the last bit.
    if (v[i] != v[i + 1] || v[i + 1] != v[i + 2]) Saturate(&v[i], 0);
  }
}

ColourPlane AdjustTone(const std::vector<std::uint8_t>& rgb, int width, int height,
                       const PrepareSettings& settings) {
  std::array<double, 256> curve{};
  // A component has just 256 possible values, so the curve with its pow is worked out once for
  // each.
  for (int v = 0; v < 256; ++v) curve[v] = ToneCurve(v, settings);
  ColourPlane plane{width, height, std::vector<double>(rgb.size())};
  for (std::size_t i = 0; i < rgb.size(); ++i) plane.values[i] = curve[rgb[i]];
  if (settings.saturation != 100) {
    for (std::size_t i = 0; i + 2 < plane.values.size(); i += 3) {
      Saturate(&plane.values[i], settings.saturation);
    }
  }
  return plane;
}

}  // namespace chromaline
