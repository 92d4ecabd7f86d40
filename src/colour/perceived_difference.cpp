#include "colour/perceived_difference.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace chromaline {

namespace {

constexpr int kBlurRadius = 3;
constexpr int kTaps = 2 * kBlurRadius + 1;

std::array<double, kTaps> GaussianTaps() {
  std::array<double, kTaps> k{};
  double sum = 0;
  for (int i = -kBlurRadius; i <= kBlurRadius; ++i) {
    sum += k[i + kBlurRadius] = std::exp(-0.5 * i * i);
  }
  for (double& w : k) w /= sum;
  return k;
}

const std::array<double, kTaps>& Taps() {
  static const std::array<double, kTaps> taps = GaussianTaps();
  return taps;
}

// The two curves of the conversion to L*a*b*, sRGB's linearisation and the cube root of the
// L*a*b* function, as tables read with linear interpolation: a window has 150 000 blurred
// colours, each of which would cost three powers and three cube roots. Between the entries
// the curves are straight to about 1e-7, far below the two decimals shown; at whole
// components the linearisation is exact.
class LabTables {
 public:
  static const LabTables& Get() {
    static const LabTables tables;
    return tables;
  }

  // The linear light of a component 0 to 255 (clamped).
  double Linear(double component) const {
    return Read(linear_, std::clamp(component, 0.0, 255.0) * kLinearPerUnit);
  }

  // The L*a*b* function of a ratio to the white point.
  double F(double t) const {
    if (t <= kKnee) return (24389.0 / 27 * t + 16) / 116;
    if (t >= kCubeEnd) return std::cbrt(t);
    return Read(cube_, t * kCubePerUnit);
  }

 private:
  static constexpr int kLinearPerUnit = 16;  // entries per component step
  static constexpr int kLinearEntries = 255 * kLinearPerUnit + 1;
  static constexpr double kKnee = 216.0 / 24389;
  static constexpr double kCubeEnd = 1.0625;  // white lies at 1, give or take the rounding
  static constexpr int kCubePerUnit = 16384;
  static constexpr int kCubeEntries = int(kCubeEnd * kCubePerUnit) + 1;

  LabTables() : linear_(kLinearEntries), cube_(kCubeEntries) {
    for (int i = 0; i < kLinearEntries; ++i) {
      const double v = double(i) / kLinearPerUnit / 255;
      linear_[i] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    }
    for (int i = 0; i < kCubeEntries; ++i) cube_[i] = std::cbrt(double(i) / kCubePerUnit);
  }

  // The table at the fractional position `at` (0 to its last entry).
  static double Read(const std::vector<double>& table, double at) {
    const std::size_t i = std::min(std::size_t(at), table.size() - 2);
    const double part = at - double(i);
    return table[i] + part * (table[i + 1] - table[i]);
  }

  std::vector<double> linear_;
  std::vector<double> cube_;
};

// The blur of a picture handed over row by row, given out row by row: each row blurred across
// is kept while the rows below it need it. Every output value sums its taps in order from 0,
// across and then down, as a pixel-by-pixel sum over clamped neighbours would.
class RowBlur {
 public:
  RowBlur(int width, int height, const ColourRows& rows)
      : width_(width),
        height_(height),
        rows_(rows),
        padded_((std::size_t(width) + 2 * kBlurRadius) * 3),
        across_(kTaps, std::vector<double>(std::size_t(width) * 3)),
        held_(kTaps, -1),
        out_(std::size_t(width) * 3) {}

  // Row `y` blurred: width * 3 components, valid until the next call.
  const double* Row(int y) {
    const std::array<double, kTaps>& k = Taps();
    std::fill(out_.begin(), out_.end(), 0.0);
    for (int i = -kBlurRadius; i <= kBlurRadius; ++i) {
      const double* source = Across(std::clamp(y + i, 0, height_ - 1));
      const double w = k[i + kBlurRadius];
      for (std::size_t j = 0; j < out_.size(); ++j) out_[j] += w * source[j];
    }
    return out_.data();
  }

 private:
  const double* Across(int r) {
    const std::size_t slot = std::size_t(r % kTaps);
    std::vector<double>& row = across_[slot];
    if (held_[slot] == r) return row.data();
    held_[slot] = r;
    const std::size_t width = std::size_t(width_);
    rows_(r, padded_.data() + kBlurRadius * 3);
    for (int e = 0; e < kBlurRadius; ++e) {
      for (int c = 0; c < 3; ++c) {
        padded_[std::size_t(e) * 3 + c] = padded_[kBlurRadius * 3 + c];
        padded_[(width + kBlurRadius + e) * 3 + c] = padded_[(width + kBlurRadius - 1) * 3 + c];
      }
    }
    const std::array<double, kTaps>& k = Taps();
    for (std::size_t j = 0; j < row.size(); ++j) {
      double v = 0;
      for (int i = 0; i < kTaps; ++i) v += k[i] * padded_[j + std::size_t(i) * 3];
      row[j] = v;
    }
    return row.data();
  }

  int width_, height_;
  const ColourRows& rows_;
  std::vector<double> padded_;               // the row with its end pixels repeated
  std::vector<std::vector<double>> across_;  // rows blurred across, row r in slot r % kTaps
  std::vector<int> held_;                    // which row each slot holds
  std::vector<double> out_;
};

double PixelDifference(const double* p, const double* q) {
  const auto a = Cie76Lab(p), b = Cie76Lab(q);
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}

ColourRows RowsOf(const ColourField& field) {
  return [&field](int y, double* rgb) {
    std::copy_n(field.At(0, y), std::size_t(field.width) * 3, rgb);
  };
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
  ColourField out{field.width, field.height, std::vector<double>(field.values.size())};
  if (field.width <= 0 || field.height <= 0) return out;
  const ColourRows rows = RowsOf(field);
  RowBlur blur(field.width, field.height, rows);
  for (int y = 0; y < field.height; ++y) {
    std::copy_n(blur.Row(y), std::size_t(field.width) * 3, out.At(0, y));
  }
  return out;
}

std::array<double, 3> Cie76Lab(const double* rgb) {
  const LabTables& tables = LabTables::Get();
  const double r = tables.Linear(rgb[0]), g = tables.Linear(rgb[1]), b = tables.Linear(rgb[2]);
  const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
  const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
  const double fx = tables.F(x), fy = tables.F(y), fz = tables.F(z);
  return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

double MeanCie76(const ColourField& a, const ColourField& b) {
  if (a.width <= 0 || a.height <= 0) return 0;
  double total = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) total += PixelDifference(a.At(x, y), b.At(x, y));
  }
  return total / (double(a.width) * a.height);
}

double MeanBlurredCie76(int width, int height, const ColourRows& a, const ColourRows& b) {
  if (width <= 0 || height <= 0) return 0;
  RowBlur blurA(width, height, a), blurB(width, height, b);
  double total = 0;
  for (int y = 0; y < height; ++y) {
    const double* p = blurA.Row(y);
    const double* q = blurB.Row(y);
    for (int x = 0; x < width; ++x) total += PixelDifference(p + x * 3, q + x * 3);
  }
  return total / (double(width) * height);
}

}  // namespace chromaline
