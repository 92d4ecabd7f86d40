#include "colour/perceived_difference.h"

#include <algorithm>
#include <cmath>

namespace chromaline {

namespace {

constexpr int kBlurRadius = 3;

std::array<double, 2 * kBlurRadius + 1> GaussianTaps() {
  std::array<double, 2 * kBlurRadius + 1> k{};
  double sum = 0;
  for (int i = -kBlurRadius; i <= kBlurRadius; ++i) {
    sum += k[i + kBlurRadius] = std::exp(-0.5 * i * i);
  }
  for (double& w : k) w /= sum;
  return k;
}

// One pass of the blur along x (`dx` 1) or along y (`dy` 1).
ColourField BlurAlong(const ColourField& in, const std::array<double, 7>& k, int dx, int dy) {
  ColourField out = in;
  for (int y = 0; y < in.height; ++y) {
    for (int x = 0; x < in.width; ++x) {
      for (int c = 0; c < 3; ++c) {
        double v = 0;
        for (int i = -kBlurRadius; i <= kBlurRadius; ++i) {
          const int sx = std::clamp(x + i * dx, 0, in.width - 1);
          const int sy = std::clamp(y + i * dy, 0, in.height - 1);
          v += k[i + kBlurRadius] * in.At(sx, sy)[c];
        }
        out.At(x, y)[c] = v;
      }
    }
  }
  return out;
}

}  // namespace

ColourField ColourField::Of(std::span<const ColorValue> colours, int width, int height) {
  ColourField f{width, height, {}};
  f.values.reserve(colours.size() * 3);
  for (const ColorValue c : colours) {
    f.values.insert(f.values.end(), {double(RedOf(c)), double(GreenOf(c)), double(BlueOf(c))});
  }
  return f;
}

ColourField GaussianBlurred(const ColourField& field) {
  static const std::array<double, 7> kTaps = GaussianTaps();
  return BlurAlong(BlurAlong(field, kTaps, 1, 0), kTaps, 0, 1);
}

std::array<double, 3> Cie76Lab(const double* rgb) {
  double lin[3];
  for (int i = 0; i < 3; ++i) {
    const double v = std::clamp(rgb[i], 0.0, 255.0) / 255;
    lin[i] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  }
  const double x = (0.4124 * lin[0] + 0.3576 * lin[1] + 0.1805 * lin[2]) / 0.95047;
  const double y = 0.2126 * lin[0] + 0.7152 * lin[1] + 0.0722 * lin[2];
  const double z = (0.0193 * lin[0] + 0.1192 * lin[1] + 0.9505 * lin[2]) / 1.08883;
  const auto f = [](double t) {
    return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116;
  };
  return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

double MeanCie76(const ColourField& a, const ColourField& b) {
  if (a.width <= 0 || a.height <= 0) return 0;
  double total = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      const auto p = Cie76Lab(a.At(x, y)), q = Cie76Lab(b.At(x, y));
      total += std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                         (p[2] - q[2]) * (p[2] - q[2]));
    }
  }
  return total / (double(a.width) * a.height);
}

}  // namespace chromaline
