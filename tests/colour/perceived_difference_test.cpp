#include "colour/perceived_difference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace chromaline {
namespace {

ColourField Uniform(int width, int height, double level) {
  return {width, height, std::vector<double>(std::size_t(width) * height * 3, level)};
}

// Black and white in alternate pixels, which the eye mixes into a middle grey.
ColourField Checkerboard(int width, int height) {
  ColourField f = Uniform(width, height, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < 3; ++c) f.At(x, y)[c] = (x + y) % 2 ? 255 : 0;
    }
  }
  return f;
}

TEST(PerceivedDifferenceTest, LabOfBlackWhiteAndAPrimary) {
  const double black[3] = {0, 0, 0}, white[3] = {255, 255, 255}, red[3] = {255, 0, 0};
  EXPECT_NEAR(Cie76Lab(black)[0], 0, 1e-9);
  const auto w = Cie76Lab(white);
  EXPECT_NEAR(w[0], 100, 0.01);
  EXPECT_NEAR(w[1], 0, 0.02);  // the matrix's rounded constants leave a trace
  EXPECT_NEAR(w[2], 0, 0.02);
  const auto r = Cie76Lab(red);  // sRGB red under D65: about (53.2, 80.1, 67.2)
  EXPECT_NEAR(r[0], 53.24, 0.05);
  EXPECT_NEAR(r[1], 80.09, 0.1);
  EXPECT_NEAR(r[2], 67.20, 0.1);
}

// The blur forgives a dither that mixes to the right colour, not an error of the colour itself:
// a black-and-white checkerboard is about 50 from a middle grey pixel by pixel and next to
// nothing blurred; two flat greys are as far apart blurred as pixel by pixel.
TEST(PerceivedDifferenceTest, TheBlurForgivesADitherButNotAWrongColour) {
  const ColourField checker = Checkerboard(24, 24), grey = Uniform(24, 24, 127.5);
  EXPECT_GT(MeanCie76(checker, grey), 45);
  EXPECT_LT(MeanCie76(GaussianBlurred(checker), GaussianBlurred(grey)), 1);
  const ColourField lighter = Uniform(24, 24, 150);
  const double flat = MeanCie76(lighter, grey);
  EXPECT_GT(flat, 5);
  EXPECT_NEAR(MeanCie76(GaussianBlurred(lighter), GaussianBlurred(grey)), flat, 1e-9);
  EXPECT_EQ(MeanCie76(GaussianBlurred(checker), GaussianBlurred(checker)), 0);
  EXPECT_EQ(MeanCie76(ColourField{}, ColourField{}), 0);
}

TEST(PerceivedDifferenceTest, FieldOfColourValuesAndItsBlurKeepTheSize) {
  const std::vector<ColorValue> colours = {MakeColor(1, 2, 3), MakeColor(4, 5, 6)};
  const ColourField f = ColourField::Of(colours, 2, 1);
  EXPECT_EQ(f.values, (std::vector<double>{1, 2, 3, 4, 5, 6}));
  const ColourField b = GaussianBlurred(f);
  EXPECT_EQ(b.width, 2);
  EXPECT_EQ(b.height, 1);
  EXPECT_GT(b.At(0, 0)[0], 1);  // each takes some of the other
  EXPECT_LT(b.At(1, 0)[0], 4);
}

// Row by row gives the same figure to the bit as the whole fields blurred, on a picture of
// odd size with every kind of edge.
TEST(PerceivedDifferenceTest, RowByRowIsTheWholeFieldsFigure) {
  for (const auto& [width, height] : {std::pair{37, 11}, std::pair{5, 1}, std::pair{1, 9}}) {
    ColourField a = Uniform(width, height, 0), b = Uniform(width, height, 0);
    for (std::size_t i = 0; i < a.values.size(); ++i) {
      a.values[i] = double((i * 37) % 256);
      b.values[i] = double((i * 91 + 7) % 256);
    }
    const auto rows = [](const ColourField& f) {
      return [&f](int y, double* rgb) { std::copy_n(f.At(0, y), f.width * 3, rgb); };
    };
    EXPECT_EQ(MeanBlurredCie76(width, height, rows(a), rows(b)),
              MeanCie76(GaussianBlurred(a), GaussianBlurred(b)))
        << width << "x" << height;
  }
}

}  // namespace
}  // namespace chromaline
