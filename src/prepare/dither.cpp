#include "prepare/dither.h"

#include <algorithm>
#include <cmath>

#include "prepare/nearest_colour.h"

namespace chromaline {

namespace {

// Palette shifted down by one entry, so that a search of the even entries finds the odd ones.
Palette OddEntries(const Palette& palette) {
  Palette odd{};
  for (int i = 0; i + 1 < 256; i += 2) odd[i] = palette[i + 1];
  return odd;
}

// Nearest Atari colour of whole-number colours, remembering recent answers: neighbouring pixels
// of a picture repeat colours often. Even colours only, unless `allEntries` (16 shades, whose
// pixels show odd luminances too). With `greysFirst`, the nearest grey (hue 0) unless another
// colour is nearer by kGreyMargin.
class NearestColour {
 public:
  NearestColour(const Palette& palette, std::uint8_t distanceMode, bool greysFirst, bool allEntries)
      : search_(palette, distanceMode),
        odd_(OddEntries(palette), distanceMode),
        mode_(distanceMode),
        greysFirst_(greysFirst),
        step_(allEntries ? 1 : 2),
        cache_(kSize) {
    for (int i = 0; i < 256; ++i) vectors_[i] = VectorOf(palette[i], distanceMode);
  }

  std::uint8_t operator()(const double* rgb) {
    const ColorValue c = MakeColor(Whole(rgb[0]), Whole(rgb[1]), Whole(rgb[2]));
    Entry& e = cache_[(c * 2654435761u) >> (32 - kBits)];
    if (e.key != (c | kValid)) e = {c | kValid, Find(c)};
    last_ = e.index;
    return e.index;
  }

 private:
  static constexpr int kBits = 12;
  static constexpr std::size_t kSize = std::size_t{1} << kBits;
  static constexpr ColorValue kValid = 0x01000000;
  struct Entry {
    ColorValue key = 0;
    std::uint8_t index = 0;
  };
  static std::uint8_t Whole(double v) { return static_cast<std::uint8_t>(std::lround(v)); }

  std::uint8_t Find(ColorValue c) const {
    std::uint8_t nearest = search_.Nearest(c, last_);
    const ColorVector t = VectorOf(c, mode_);
    if (step_ == 1) {
      // The odd entry one above the nearest of the shifted even ones; an even one wins a tie.
      const auto odd = static_cast<std::uint8_t>(odd_.Nearest(c, last_) + 1);
      if (Distance(t, vectors_[odd]) < Distance(t, vectors_[nearest])) nearest = odd;
    }
    if (!greysFirst_ || nearest < 16) return nearest;
    std::uint8_t grey = 0;
    double greyDistance = Distance(t, vectors_[0]);
    for (int i = step_; i < 16; i += step_) {
      const double d = Distance(t, vectors_[i]);
      if (d < greyDistance) greyDistance = d, grey = static_cast<std::uint8_t>(i);
    }
    const double d = Distance(t, vectors_[nearest]);
    return d < greyDistance * (kGreyMargin * kGreyMargin) ? nearest : grey;
  }

  NearestColourSearch search_;
  NearestColourSearch odd_;  // over OddEntries: its answer + 1 is the nearest odd entry
  std::array<ColorVector, 256> vectors_{};
  std::uint8_t mode_;
  bool greysFirst_;
  int step_;  // 2: even entries only, 1: all
  std::uint8_t last_ = 0;
  std::vector<Entry> cache_;
};

void Clamp(double* rgb) {
  for (int c = 0; c < 3; ++c) rgb[c] = std::clamp(rgb[c], 0.0, 255.0);
}

const DiffusionKernel* KernelOf(DitherKind kind) {
  switch (kind) {
    case DitherKind::FloydSteinberg:
      return &kFloydSteinberg;
    case DitherKind::Atkinson:
      return &kAtkinson;
    case DitherKind::JarvisJudiceNinke:
      return &kJarvisJudiceNinke;
    default:
      return nullptr;
  }
}

// One error-diffusion walk over a picture. Errors are kept for the rows the kernel reaches,
// and a row's store is reused for the row that many lines further down.
class Diffusion {
 public:
  Diffusion(const ColourPlane& in, const DiffusionKernel& kernel, double strength,
            bool luminanceOnly, const Palette& palette, NearestColour& nearest,
            std::vector<std::uint8_t>& out)
      : in_(in),
        kernel_(kernel),
        strength_(strength),
        luminanceOnly_(luminanceOnly),
        palette_(palette),
        nearest_(nearest),
        out_(out) {
    int depth = 1;
    for (const DiffusionTap& t : kernel.taps) depth = std::max(depth, t.dy + 1);
    errors_.assign(depth, std::vector<double>(std::size_t(in.width) * 3, 0.0));
  }

  // Walks row `y` in the direction `step` (1 left to right, -1 right to left).
  void Row(int y, int step) {
    for (int i = 0; i < in_.width; ++i) Pixel(step > 0 ? i : in_.width - 1 - i, y, step);
    std::vector<double>& done = errors_[y % errors_.size()];
    std::fill(done.begin(), done.end(), 0.0);
  }

 private:
  double* ErrorAt(int x, int y) { return errors_[y % errors_.size()].data() + x * 3; }

  void Pixel(int x, int y, int step) {
    const double* source = in_.At(x, y);
    const double* carried = ErrorAt(x, y);
    double value[3] = {source[0] + carried[0], source[1] + carried[1], source[2] + carried[2]};
    Clamp(value);
    const std::uint8_t index = nearest_(value);
    out_[static_cast<std::size_t>(y) * in_.width + x] = index;
    const ColorValue chosen = palette_[index];
    double error[3] = {value[0] - RedOf(chosen), value[1] - GreenOf(chosen),
                       value[2] - BlueOf(chosen)};
    if (luminanceOnly_) {
      // The same on every component: a change of luminance alone.
      const double y = 0.299 * error[0] + 0.587 * error[1] + 0.114 * error[2];
      error[0] = error[1] = error[2] = y;
    }
    Spread(x, y, step, error);
  }

  // Mirroring a tap's dx with the direction mirrors the whole table for the row.
  void Spread(int x, int y, int step, const double* error) {
    for (const DiffusionTap& t : kernel_.taps) {
      const int tx = x + t.dx * step;
      if (tx < 0 || tx >= in_.width || y + t.dy >= in_.height) continue;
      const double share = strength_ * t.weight / kernel_.divisor;
      double* target = ErrorAt(tx, y + t.dy);
      for (int c = 0; c < 3; ++c) target[c] += error[c] * share;
    }
  }

  const ColourPlane& in_;
  const DiffusionKernel& kernel_;
  double strength_;
  bool luminanceOnly_;
  const Palette& palette_;
  NearestColour& nearest_;
  std::vector<std::uint8_t>& out_;
  std::vector<std::vector<double>> errors_;
};

void Diffuse(const ColourPlane& in, const DiffusionKernel& kernel, double strength, bool serpentine,
             bool luminanceOnly, const Palette& palette, NearestColour& nearest,
             std::vector<std::uint8_t>& out) {
  Diffusion walk(in, kernel, strength, luminanceOnly, palette, nearest, out);
  for (int y = 0; y < in.height; ++y) walk.Row(y, serpentine && y % 2 == 1 ? -1 : 1);
}

template <std::size_t N>
void Order(const ColourPlane& in, const std::array<std::array<std::uint8_t, N>, N>& matrix,
           double strength, NearestColour& nearest, std::vector<std::uint8_t>& out) {
  for (int y = 0; y < in.height; ++y) {
    for (int x = 0; x < in.width; ++x) {
      const double m = matrix[y % N][x % N];
      const double offset = ((m + 0.5) / (N * N) - 0.5) * kBayerSpread * strength;
      const double* source = in.At(x, y);
      double value[3] = {source[0] + offset, source[1] + offset, source[2] + offset};
      Clamp(value);
      out[static_cast<std::size_t>(y) * in.width + x] = nearest(value);
    }
  }
}

void Plain(const ColourPlane& in, NearestColour& nearest, std::vector<std::uint8_t>& out) {
  for (int y = 0; y < in.height; ++y) {
    for (int x = 0; x < in.width; ++x) {
      double value[3] = {in.At(x, y)[0], in.At(x, y)[1], in.At(x, y)[2]};
      Clamp(value);
      out[static_cast<std::size_t>(y) * in.width + x] = nearest(value);
    }
  }
}

}  // namespace

bool IsGreyPlane(const ColourPlane& plane) {
  for (std::size_t i = 0; i + 2 < plane.values.size(); i += 3) {
    const double* v = &plane.values[i];
    if (v[0] != v[1] || v[1] != v[2]) return false;
  }
  return true;
}

std::vector<std::uint8_t> ReduceToPalette(const ColourPlane& plane, const Palette& palette,
                                          std::uint8_t distanceMode, DitherKind kind,
                                          int strengthPercent, bool serpentine, ReductionAim aim) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(plane.width) * plane.height);
  const bool shades = aim == ReductionAim::Shades;
  NearestColour nearest(palette, distanceMode, IsGreyPlane(plane), shades);
  const double strength = strengthPercent / 100.0;
  if (const DiffusionKernel* kernel = KernelOf(kind)) {
    Diffuse(plane, *kernel, strength, serpentine, shades, palette, nearest, out);
  } else if (kind == DitherKind::Bayer4) {
    Order(plane, kBayer4, strength, nearest, out);
  } else if (kind == DitherKind::Bayer8) {
    Order(plane, kBayer8, strength, nearest, out);
  } else {
    Plain(plane, nearest, out);
  }
  return out;
}

}  // namespace chromaline
