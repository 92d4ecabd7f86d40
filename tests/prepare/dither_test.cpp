#include "prepare/dither.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "colour/distance.h"
#include "prepare/nearest_colour.h"
#include "prepare/prepared_picture.h"

namespace chromaline {
namespace {

using Rows = std::vector<std::vector<int>>;

// Black everywhere but white at 2: every pixel becomes 0 or 2, and under the Euclid distance
// a grey becomes white from 128 up.
Palette BlackWhite() {
  Palette p{};
  p[2] = MakeColor(255, 255, 255);
  return p;
}

ColourPlane Grey(int width, int height, double level) {
  return {width, height, std::vector<double>(std::size_t(width) * height * 3, level)};
}

Rows Reduce(const ColourPlane& plane, DitherKind kind, int strength = 100,
            bool serpentine = false) {
  const std::vector<std::uint8_t> out =
      ReduceToPalette(plane, BlackWhite(), kDistanceEuclid, kind, strength, serpentine);
  Rows rows(plane.height, std::vector<int>(plane.width));
  for (int y = 0; y < plane.height; ++y) {
    for (int x = 0; x < plane.width; ++x) rows[y][x] = out[std::size_t(y) * plane.width + x];
  }
  return rows;
}

// The error-diffusion kernels on small grey pictures, worked out by hand. Grey 100 across four
// pixels with Floyd-Steinberg: 100 -> black, 7/16 of +100 gives the next 143.75 -> white;
// 7/16 of -111.25 gives 51.33 -> black; then 51.33 * 7/16 + 100 = 122.46 -> black.
TEST(DitherTest, ErrorDiffusionKernelsOnHandWorkedCases) {
  struct Case {
    std::string name;
    DitherKind kind;
    ColourPlane plane;
    int strength;
    Rows expected;
  };
  const std::vector<Case> cases = {
      {"floyd 100", DitherKind::FloydSteinberg, Grey(4, 1, 100), 100, {{0, 2, 0, 0}}},
      {"atkinson 100", DitherKind::Atkinson, Grey(4, 1, 100), 100, {{0, 0, 0, 2}}},
      {"jarvis 100", DitherKind::JarvisJudiceNinke, Grey(4, 1, 100), 100, {{0, 0, 0, 2}}},
      {"floyd 150", DitherKind::FloydSteinberg, Grey(4, 1, 150), 100, {{2, 0, 2, 0}}},
      {"atkinson 150", DitherKind::Atkinson, Grey(4, 1, 150), 100, {{2, 2, 0, 2}}},
      // Half strength: 100 -> black, 21.875 on; 121.88 -> black; 126.66 -> black; 127.71 -> white.
      {"floyd 100 at 50 %", DitherKind::FloydSteinberg, Grey(4, 1, 100), 50, {{0, 0, 0, 2}}},
      // Three rows tell the kernels apart by where their errors land.
      {"floyd 3x3",
       DitherKind::FloydSteinberg,
       Grey(3, 3, 65),
       100,
       {{0, 0, 0}, {0, 2, 0}, {0, 0, 0}}},
      {"atkinson 3x3",
       DitherKind::Atkinson,
       Grey(3, 3, 65),
       100,
       {{0, 0, 0}, {0, 0, 0}, {0, 0, 2}}},
      {"jarvis 3x3",
       DitherKind::JarvisJudiceNinke,
       Grey(3, 3, 65),
       100,
       {{0, 0, 0}, {0, 0, 0}, {0, 2, 0}}},
      {"floyd at 0 % is plain",
       DitherKind::FloydSteinberg,
       Grey(4, 2, 100),
       0,
       {{0, 0, 0, 0}, {0, 0, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Reduce(c.plane, c.kind, c.strength), c.expected);
  }
}

TEST(DitherTest, SerpentineRunsEveryOtherRowBackwardsWithTheKernelMirrored) {
  // Row 0 is the same either way; row 1 starts at its right end when serpentine.
  EXPECT_EQ(Reduce(Grey(4, 2, 100), DitherKind::FloydSteinberg, 100, false),
            (Rows{{0, 2, 0, 0}, {0, 2, 0, 2}}));
  EXPECT_EQ(Reduce(Grey(4, 2, 100), DitherKind::FloydSteinberg, 100, true),
            (Rows{{0, 2, 0, 0}, {2, 0, 0, 2}}));
  // Over a black first row (no error to pass on), a serpentine second row is the mirror image
  // of the plain walk over the mirrored picture: the same table, flipped, for every kernel.
  ColourPlane ramp = Grey(7, 2, 0), mirrored = Grey(7, 2, 0);
  for (int x = 0; x < 7; ++x) {
    for (int c = 0; c < 3; ++c) {
      ramp.At(x, 1)[c] = 30.0 + 31 * x + 5 * c;
      mirrored.At(6 - x, 1)[c] = ramp.At(x, 1)[c];
    }
  }
  for (DitherKind kind :
       {DitherKind::FloydSteinberg, DitherKind::Atkinson, DitherKind::JarvisJudiceNinke}) {
    std::vector<int> serpentine = Reduce(ramp, kind, 100, true)[1];
    const std::vector<int> plainMirrored = Reduce(mirrored, kind, 100, false)[1];
    std::reverse(serpentine.begin(), serpentine.end());
    EXPECT_EQ(serpentine, plainMirrored) << int(kind);
    EXPECT_NE(serpentine, Reduce(ramp, kind, 100, false)[1]) << int(kind);
  }
}

TEST(DitherTest, OrderedDitherWhitensTheCellsAboveTheMatrixMiddle) {
  // Grey 128 plus ((m + 0.5) / n^2 - 0.5) * 32, rounded: white exactly where the matrix entry
  // is at least 8 of 16 (4x4) or 31 of 64 (8x8).
  const Rows four = Reduce(Grey(4, 4, 128), DitherKind::Bayer4);
  const Rows eight = Reduce(Grey(8, 8, 128), DitherKind::Bayer8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      if (x < 4 && y < 4) {
        EXPECT_EQ(four[y][x], kBayer4[y][x] >= 8 ? 2 : 0) << x << "," << y;
      }
      EXPECT_EQ(eight[y][x], kBayer8[y][x] >= 31 ? 2 : 0) << x << "," << y;
    }
  }
  // No strength, no pattern.
  EXPECT_EQ(Reduce(Grey(4, 4, 128), DitherKind::Bayer4, 0), Rows(4, std::vector<int>(4, 2)));
}

TEST(DitherTest, EveryKernelSpreadsItsWholeErrorExceptAtkinson) {
  const auto sum = [](const DiffusionKernel& k) {
    int s = 0;
    for (const DiffusionTap& t : k.taps) s += t.weight;
    return s;
  };
  EXPECT_EQ(sum(kFloydSteinberg), kFloydSteinberg.divisor);
  EXPECT_EQ(sum(kJarvisJudiceNinke), kJarvisJudiceNinke.divisor);
  EXPECT_EQ(sum(kAtkinson), 6);
  for (const DiffusionKernel* k : {&kFloydSteinberg, &kAtkinson, &kJarvisJudiceNinke}) {
    for (const DiffusionTap& t : k->taps) EXPECT_TRUE(t.dy > 0 || t.dx > 0);  // only ahead
  }
}

// The quick search must answer exactly as the conversion's own search, for every palette and
// distance, ties included, over a grid of colours and every grey.
TEST(DitherTest, NearestColourSearchAgreesWithTheConversionsSearch) {
  for (int number = 1; number <= kPaletteCount; ++number) {
    const Palette& palette = BuiltinPalette(number);
    for (std::uint8_t mode : {kDistanceYuv, kDistanceCie76, kDistanceEuclid}) {
      const PaletteVectors reference(palette, mode);
      const NearestColourSearch search(palette, mode);
      int mismatches = 0;
      for (int r = 0; r < 256; r += 15) {
        for (int g = 0; g < 256; g += 17) {
          for (int b = 0; b < 256; b += 13) {
            const ColorValue c = MakeColor(r, g, b);
            mismatches += search.Nearest(c, std::uint8_t(r + b)) != reference.Nearest(c);
          }
        }
      }
      for (int v = 0; v < 256; ++v) {
        const ColorValue grey = MakeColor(v, v, v);
        mismatches += search.Nearest(grey) != reference.Nearest(grey);
      }
      // Every palette colour finds itself, or the lowest entry of the same colour.
      for (int i = 0; i < 256; i += 2) {
        mismatches += search.Nearest(palette[i], 0) != reference.Nearest(palette[i]);
      }
      EXPECT_EQ(mismatches, 0) << "palette " << number << " distance " << int(mode);
    }
  }
}

// The olive specks: TWR has no grey between black and 73, and to a dark grey (40, 40, 40) the
// darkest olive (hue 14) lies a little nearer than either. A grey picture keeps to the greys,
// plain and dithered, in every distance; a colour picture keeps its nearest colours.
TEST(DitherTest, GreyPictureStaysGreyWithoutAGreyNearby) {
  const Palette& twr = BuiltinPalette(kDefaultPalette);
  constexpr std::uint8_t kOlive = 0xE0;
  ASSERT_EQ(NearestAtariColor(MakeColor(40, 40, 40), twr, kDistanceYuv), kOlive);
  const auto hues = [](const std::vector<std::uint8_t>& out) {
    std::vector<int> found;
    for (const std::uint8_t i : out) {
      if (i >= 16 && std::find(found.begin(), found.end(), i) == found.end()) found.push_back(i);
    }
    return found;
  };
  ColourPlane dark = Grey(16, 8, 40);
  for (int x = 0; x < 16; ++x) {
    for (int c = 0; c < 3; ++c) dark.At(x, 7)[c] = 20 + 3 * x;  // a darker ramp below
  }
  for (std::uint8_t mode : {kDistanceYuv, kDistanceCie76, kDistanceEuclid}) {
    for (DitherKind kind :
         {DitherKind::None, DitherKind::FloydSteinberg, DitherKind::Atkinson, DitherKind::Bayer4}) {
      const auto out = ReduceToPalette(dark, twr, mode, kind, 100, true);
      EXPECT_EQ(hues(out), std::vector<int>{}) << int(mode) << " " << int(kind);
    }
  }
  // Dithered among the greys, the mean stays the picture's: 40 between black and 73.
  const auto dithered =
      ReduceToPalette(Grey(16, 16, 40), twr, kDistanceYuv, DitherKind::FloydSteinberg, 100, true);
  const auto light = std::count(dithered.begin(), dithered.end(), std::uint8_t{2});
  EXPECT_NEAR(double(light) / dithered.size(), 40.0 / 73, 0.05);

  // One coloured pixel makes it a colour picture: the dark grey takes its nearest colour.
  ColourPlane coloured = Grey(4, 1, 40);
  coloured.At(3, 0)[0] = 200;
  EXPECT_EQ(ReduceToPalette(coloured, twr, kDistanceYuv, DitherKind::None, 100, true)[0], kOlive);
}

// In a grey picture another hue replaces the nearest grey only where it is nearer by the margin
// (Euclid distances below).
TEST(DitherTest, GreyPictureTakesAHueOnlyWhereItIsClearlyNearer) {
  Palette p = BlackWhite();         // greys: black, and white at 2
  p[0x14] = MakeColor(90, 60, 45);  // hue 1
  const auto plain = [&](double level) {
    return ReduceToPalette(Grey(1, 1, level), p, kDistanceEuclid, DitherKind::None, 100, false)[0];
  };
  // Grey 45: the hue lies 47.4 away, black 77.9: nearer, but not by half.
  EXPECT_EQ(plain(45), 0);
  ColourPlane coloured = Grey(2, 1, 45);
  coloured.At(1, 0)[0] = 46;  // not a grey picture: the nearest colour as ever
  EXPECT_EQ(ReduceToPalette(coloured, p, kDistanceEuclid, DitherKind::None, 100, false)[0], 0x14);
  p[0x12] = MakeColor(60, 60, 60);  // hue 1, but as good as a grey
  EXPECT_EQ(plain(60), 0x12);
  EXPECT_EQ(plain(50), 0x12);  // 17.3 away against black's 86.6
  EXPECT_EQ(plain(200), 2);
  EXPECT_TRUE(IsGreyPlane(Grey(3, 2, 17.5)));
  ColourPlane tinted = Grey(3, 2, 17.5);
  tinted.At(2, 1)[2] = 18;
  EXPECT_FALSE(IsGreyPlane(tinted));
}

// The whole reduction of a dark grey photo stored in colour, its chroma noise within two levels:
// it is taken for grey, so the prepared picture and its colours before the reduction are grey.
TEST(DitherTest, GreyPhotoWithChromaNoiseIsPreparedInGreys) {
  ScaledPicture scaled;
  scaled.repeat = 2;
  scaled.columns = 160;
  scaled.height = 4;
  for (int i = 0; i < scaled.columns * scaled.height; ++i) {
    const int level = 25 + i % 30;
    scaled.rgb.insert(scaled.rgb.end(), {std::uint8_t(level), std::uint8_t(level + 2 - i % 3),
                                         std::uint8_t(level + i % 2)});
  }
  PrepareSettings prep;
  prep.dither = DitherKind::FloydSteinberg;
  const PreparedPicture p = ReducePicture(scaled, prep, Settings{});
  for (const std::uint8_t number : p.pixels) ASSERT_LT(number, 16);
  for (const ColorValue c : p.fullColour) {
    ASSERT_TRUE(RedOf(c) == GreenOf(c) && GreenOf(c) == BlueOf(c));
  }
}

// Reduced for 16 shades, towards what one segment shows: a grey ramp takes the odd greys as well
// as the even ones, in order, and a smooth colour area keeps one hue, its error diffusion passing
// on luminance alone, where a reduction to the even colours mixes hues to make up the colour.
TEST(DitherTest, ShadesTakeEveryLuminanceAndKeepAnAreasHue) {
  const Palette& twr = BuiltinPalette(kDefaultPalette);
  ColourPlane ramp = Grey(128, 4, 0);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 128; ++x) {
      for (int c = 0; c < 3; ++c) ramp.At(x, y)[c] = 2 * x;
    }
  }
  const auto luminances = [](const std::vector<std::uint8_t>& out) {
    std::vector<int> found;
    for (const std::uint8_t i : out) {
      if (std::find(found.begin(), found.end(), i) == found.end()) found.push_back(i);
    }
    std::sort(found.begin(), found.end());
    return found;
  };
  const auto plain =
      ReduceToPalette(ramp, twr, kDistanceYuv, DitherKind::None, 100, false, ReductionAim::Shades);
  EXPECT_EQ(luminances(plain).size(), 16u);
  EXPECT_EQ(luminances(plain).back(), 15);
  EXPECT_TRUE(std::is_sorted(plain.begin(), plain.begin() + 128));
  for (const DitherKind kind :
       {DitherKind::FloydSteinberg, DitherKind::Atkinson, DitherKind::Bayer4}) {
    const auto shades =
        ReduceToPalette(ramp, twr, kDistanceYuv, kind, 100, true, ReductionAim::Shades);
    EXPECT_EQ(luminances(shades).size(), 16u) << int(kind);
    EXPECT_LT(luminances(shades).back(), 16) << int(kind);
    for (const int i : luminances(ReduceToPalette(ramp, twr, kDistanceYuv, kind, 100, true))) {
      EXPECT_EQ(i % 2, 0) << int(kind);
    }
  }

  ColourPlane area = Grey(32, 16, 0);
  for (std::size_t i = 0; i < area.values.size(); i += 3) {
    area.values[i] = 150, area.values[i + 1] = 105, area.values[i + 2] = 80;
  }
  const auto hues = [](const std::vector<std::uint8_t>& out) {
    std::vector<int> found;
    for (const std::uint8_t i : out) {
      if (std::find(found.begin(), found.end(), i >> 4) == found.end()) found.push_back(i >> 4);
    }
    return found.size();
  };
  const auto even = ReduceToPalette(area, twr, kDistanceYuv, DitherKind::FloydSteinberg, 100, true);
  const auto shades = ReduceToPalette(area, twr, kDistanceYuv, DitherKind::FloydSteinberg, 100,
                                      true, ReductionAim::Shades);
  EXPECT_GT(hues(even), 1u);
  EXPECT_EQ(hues(shades), 1u);
  double luminance = 0;
  for (const std::uint8_t i : shades) {
    const ColorValue c = twr[i];
    luminance += 0.299 * RedOf(c) + 0.587 * GreenOf(c) + 0.114 * BlueOf(c);
  }
  EXPECT_NEAR(luminance / double(shades.size()), 0.299 * 150 + 0.587 * 105 + 0.114 * 80, 3);
}

TEST(DitherTest, PlainReductionIsTheConversionsNearestColourOfEveryPixel) {
  ColourPlane plane{64, 8, {}};
  for (int i = 0; i < 64 * 8; ++i) {
    plane.values.push_back((i * 37) % 256);
    plane.values.push_back((i * 91) % 256);
    plane.values.push_back((i * 13) % 256);
  }
  const Palette& palette = BuiltinPalette(kDefaultPalette);
  for (std::uint8_t mode : {kDistanceYuv, kDistanceCie76, kDistanceEuclid}) {
    const auto out = ReduceToPalette(plane, palette, mode, DitherKind::None, 100, true);
    for (int i = 0; i < 64 * 8; ++i) {
      const double* v = &plane.values[std::size_t(i) * 3];
      ASSERT_EQ(out[i], NearestAtariColor(MakeColor(v[0], v[1], v[2]), palette, mode)) << i;
    }
  }
}

}  // namespace
}  // namespace chromaline
