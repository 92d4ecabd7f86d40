#pragma once
// How far apart two pictures look: the mean CIE76 difference (L*a*b*, D65 white) after a
// Gaussian blur of one pixel of both. The blur lets a dither count as the colour the eye
// mixes from it, so a picture that gets visibly closer gets a lower figure; pixel by pixel a
// dither is punished for every grain.
//
//   const ColourField source = ColourField::Of(colours, 320, 240);
//   double seen = MeanCie76(GaussianBlurred(shown), GaussianBlurred(source));
//   // the same without either picture held whole:
//   double same = MeanBlurredCie76(320, 240, shownRow, sourceRow);

#include <array>
#include <cstddef>
#include <functional>
#include <span>
#include <vector>

#include "colour/colour_value.h"

namespace chromaline {

// A picture of colours in doubles (red, green, blue, each 0 to 255), row after row.
struct ColourField {
  int width = 0;
  int height = 0;
  std::vector<double> values;  // width * height pixels of three components

  // `colours` holds width * height colour values.
  static ColourField Of(std::span<const ColorValue> colours, int width, int height);
  const double* At(int x, int y) const { return values.data() + Offset(x, y); }
  double* At(int x, int y) { return values.data() + Offset(x, y); }

 private:
  std::size_t Offset(int x, int y) const {
    return (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3;
  }
};

// The field through a Gaussian blur of sigma 1 (7 taps), across then down, its edge pixels
// repeated beyond the edges.
ColourField GaussianBlurred(const ColourField& field);

// CIE L*a*b* (D65 white, sRGB) of three components 0 to 255 (clamped to that range); its two
// curves are read from tables, true to about 1e-7.
std::array<double, 3> Cie76Lab(const double* rgb);

// The mean over the pixels of the CIE76 difference between `a` and `b`, fields of one size;
// 0 for empty fields.
double MeanCie76(const ColourField& a, const ColourField& b);

// Fills `rgb` with the width * 3 components of row `y` of a picture.
using ColourRows = std::function<void(int y, double* rgb)>;

// MeanCie76 of the two pictures blurred, to the bit, worked out a few rows at a time: a window
// of the picture is measured without a copy of it, which costs more than the sums.
double MeanBlurredCie76(int width, int height, const ColourRows& a, const ColourRows& b);

}  // namespace chromaline
