#pragma once
// Colour spaces, the colour distance and the two nearest-colour searches.
// Every value is computed in plain double arithmetic (the build forbids fused multiply-adds)
// so that ties and near-ties resolve identically on every machine.

#include <array>
#include <cstdint>

#include "colour/colour_value.h"
#include "colour/palettes.h"

namespace chromaline {

enum DistanceModes : std::uint8_t { kDistanceYuv = 1, kDistanceCie76 = 2, kDistanceEuclid = 3 };

struct ColorVector {
  double c1 = 0, c2 = 0, c3 = 0;
  bool operator==(const ColorVector&) const = default;
};

ColorVector EuclidVector(ColorValue c);  // (R, G, B)
ColorVector YuvVector(ColorValue c);     // (Y, U, V)
ColorVector LabVector(ColorValue c);     // (2.55 L + 0.5, a + 0.5, b + 0.5), D50 white

// The vector of `c` in the space of `distanceMode` (1 YUV, 2 CIE76, 3 Euclid).
ColorVector VectorOf(ColorValue c, std::uint8_t distanceMode);

// Squared distance, summed in component order.
double Distance(const ColorVector& p, const ColorVector& q);

// Even Atari colour number nearest to `c` among the even entries of `palette`;
// the lowest number wins a tie.
std::uint8_t NearestAtariColor(ColorValue c, const Palette& palette, std::uint8_t distanceMode);

// Register index (0 .. colorCount-1) whose colour in `lineColorsRgb` is nearest to `c`;
// the lowest index wins a tie.
std::uint8_t NearestRegister(ColorValue c, const ColorValue* lineColorsRgb, int colorCount,
                             std::uint8_t distanceMode);

// The vectors of a palette's 128 even entries under one distance, computed once so that
// repeated searches give the same results as NearestAtariColor without recomputing them.
class PaletteVectors {
 public:
  PaletteVectors(const Palette& palette, std::uint8_t distanceMode);
  std::uint8_t Nearest(const ColorVector& target) const;
  std::uint8_t Nearest(ColorValue c) const { return Nearest(VectorOf(c, mode_)); }

 private:
  std::array<ColorVector, 128> even_;
  std::uint8_t mode_;
};

// NearestRegister over precomputed register vectors.
std::uint8_t NearestRegisterVector(const ColorVector& target, const ColorVector* registers,
                                   int colorCount);

}  // namespace chromaline
