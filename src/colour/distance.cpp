#include "colour/distance.h"

#include <array>
#include <cmath>

namespace chromaline {

namespace {

double Linearise(double v) {
  if (v <= 0.04045) return v / 12.92;
  return std::pow((v + 0.055) / 1.055, 2.4);
}

// Linearise of every 8-bit component, worked out once: a nearest-colour search turns
// thousands of colours into Lab vectors, and three of the six powers each one costs are then
// looked up.
const std::array<double, 256>& LinearComponents() {
  static const std::array<double, 256> table = [] {
    std::array<double, 256> t{};
    for (int v = 0; v < 256; ++v) t[v] = Linearise(v / 255.0);
    return t;
  }();
  return table;
}

double LabF(double t) {
  if (t > 0.008856451679035631) return std::pow(t, 1.0 / 3.0);
  return (903.2962962962963 * t + 16) / 116;
}

}  // namespace

ColorVector EuclidVector(ColorValue c) {
  return {double(RedOf(c)), double(GreenOf(c)), double(BlueOf(c))};
}

ColorVector YuvVector(ColorValue c) {
  const double r = RedOf(c), g = GreenOf(c), b = BlueOf(c);
  const double y = 0.299 * r + 0.587 * g + 0.114 * b;
  return {y, (b - y) * 0.565, (r - y) * 0.713};
}

ColorVector LabVector(ColorValue c) {
  const std::array<double, 256>& linear = LinearComponents();
  const double r = linear[RedOf(c)];
  const double g = linear[GreenOf(c)];
  const double b = linear[BlueOf(c)];
  const double x = 0.436052025 * r + 0.385081593 * g + 0.143087414 * b;
  const double y = 0.222491598 * r + 0.71688606 * g + 0.060621486 * b;
  const double z = 0.013929122 * r + 0.097097002 * g + 0.71418547 * b;
  const double fx = LabF(x / 0.964221);
  const double fy = LabF(y / 1.0);
  const double fz = LabF(z / 0.825211);
  const double l = 116 * fy - 16;
  const double a = 500 * (fx - fy);
  const double bb = 200 * (fy - fz);
  return {2.55 * l + 0.5, a + 0.5, bb + 0.5};
}

ColorVector VectorOf(ColorValue c, std::uint8_t distanceMode) {
  switch (distanceMode) {
    case kDistanceCie76:
      return LabVector(c);
    case kDistanceEuclid:
      return EuclidVector(c);
    default:
      return YuvVector(c);
  }
}

double Distance(const ColorVector& p, const ColorVector& q) {
  const double d1 = p.c1 - q.c1, d2 = p.c2 - q.c2, d3 = p.c3 - q.c3;
  return d1 * d1 + d2 * d2 + d3 * d3;
}

std::uint8_t NearestAtariColor(ColorValue c, const Palette& palette, std::uint8_t distanceMode) {
  return PaletteVectors(palette, distanceMode).Nearest(c);
}

std::uint8_t NearestRegister(ColorValue c, const ColorValue* lineColorsRgb, int colorCount,
                             std::uint8_t distanceMode) {
  const ColorVector t = VectorOf(c, distanceMode);
  double best = Distance(t, VectorOf(lineColorsRgb[0], distanceMode));
  std::uint8_t result = 0;
  for (int k = 0; k < colorCount; ++k) {
    const double d = Distance(t, VectorOf(lineColorsRgb[k], distanceMode));
    if (d < best) {
      best = d;
      result = static_cast<std::uint8_t>(k);
    }
  }
  return result;
}

PaletteVectors::PaletteVectors(const Palette& palette, std::uint8_t distanceMode)
    : mode_(distanceMode) {
  for (int i = 0; i < 128; ++i) even_[i] = VectorOf(palette[2 * i], distanceMode);
}

std::uint8_t PaletteVectors::Nearest(const ColorVector& target) const {
  double best = Distance(target, even_[0]);
  std::uint8_t result = 0;
  for (int i = 0; i < 128; ++i) {
    const double d = Distance(target, even_[i]);
    if (d < best) {
      best = d;
      result = static_cast<std::uint8_t>(2 * i);
    }
  }
  return result;
}

std::uint8_t NearestRegisterVector(const ColorVector& target, const ColorVector* registers,
                                   int colorCount) {
  double best = Distance(target, registers[0]);
  std::uint8_t result = 0;
  for (int k = 0; k < colorCount; ++k) {
    const double d = Distance(target, registers[k]);
    if (d < best) {
      best = d;
      result = static_cast<std::uint8_t>(k);
    }
  }
  return result;
}

}  // namespace chromaline
