/*
 * Checks the colour matching from two sides: the vector a colour becomes in each mode, and the
 * searches that pick the palette entry or register with the nearest vector. Vectors are compared
 * with hand-worked values and then, bit for bit, with formulas written out here. Searches run on
 * small palettes built to show one rule each, and are compared with a plain scan over a shared
 * colour sample. The rules they pin are that odd palette entries are no candidates and that equal
 * distances go to the lowest index.
 */
#include "colour/distance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace chromaline {
namespace {

// The searches below are tested by looping over this list, so a further mode is covered by them
// only once it stands here too.
constexpr std::uint8_t kModes[] = {kDistanceYuv, kDistanceCie76, kDistanceEuclid};

struct VectorCase {
  ColorValue colour;
  double c1, c2, c3;
};

void ExpectNear(const ColorVector& v, const VectorCase& c, double tolerance) {
  EXPECT_NEAR(v.c1, c.c1, tolerance) << std::hex << c.colour;
  EXPECT_NEAR(v.c2, c.c2, tolerance) << std::hex << c.colour;
  EXPECT_NEAR(v.c3, c.c3, tolerance) << std::hex << c.colour;
}

TEST(DistanceTest, YuvExamples) {
  // Pure red shows the path: y = 0.299 * 255 = 76.245, then (0 - 76.245) * 0.565 = -43.078425 and
  // (255 - 76.245) * 0.713 = 127.452315.
  const VectorCase cases[] = {
      {MakeColor(0, 0, 0), 0, 0, 0},
      {MakeColor(255, 255, 255), 255, 0, 0},
      {MakeColor(255, 0, 0), 76.245, -43.078425, 127.452315},
      {MakeColor(0, 0, 255), 29.07, 127.65045, -20.72691},
  };
  for (const VectorCase& c : cases) ExpectNear(YuvVector(c.colour), c, 1e-9);
  EXPECT_EQ(YuvVector(0), (ColorVector{0, 0, 0}));
}

// The luma is rounded to double before U and V are taken from it, and U comes from blue.
TEST(DistanceTest, YuvHasTheBitsOfThePlainFormula) {
  for (ColorValue c : {MakeColor(255, 0, 0), MakeColor(0, 0, 255), MakeColor(12, 200, 77),
                       MakeColor(91, 17, 250), MakeColor(128, 128, 128)}) {
    const double r = RedOf(c), g = GreenOf(c), b = BlueOf(c);
    const double y = 0.299 * r + 0.587 * g + 0.114 * b;
    // Exact equality is meant: a different order of operations can change the last bit and would
    // still pass the 1e-9 tolerance above.
    EXPECT_EQ(YuvVector(c), (ColorVector{y, (b - y) * 0.565, (r - y) * 0.713})) << std::hex << c;
  }
}

TEST(DistanceTest, Cie76Examples) {
  // The curve switches at 0.04045, and 0.04045 * 255 is about 10.3, so greys 10 and 11 fall on
  // either side of the switch.
  const VectorCase cases[] = {
      {MakeColor(255, 255, 255), 255.4999, 0.5001, 0.4999},
      {MakeColor(10, 10, 10), 7.4915, 0.5, 0.5},  // linear part of the sRGB curve
      {MakeColor(11, 11, 11), 8.2084, 0.5, 0.5},  // power part
      {MakeColor(255, 0, 0), 138.9405, 81.3115, 70.3865},
      {MakeColor(0, 255, 0), 224.4371, -78.7836, 81.4934},
  };
  for (const VectorCase& c : cases) ExpectNear(LabVector(c.colour), c, 1e-4);
  // Black: all three f values are 16/116, so a and b vanish exactly; the 0.5 is kept.
  const ColorVector black = LabVector(0);
  // Multiplying 16/116 by 116 again may leave a rounding remainder, so the first component gets a
  // tolerance; the other two subtract equal values and need none.
  EXPECT_NEAR(black.c1, 0.5, 1e-12);
  EXPECT_EQ(black.c2, 0.5);
  EXPECT_EQ(black.c3, 0.5);
}

// A step-by-step transcription of the CIE76 recipe; LabVector must match it bit for bit,
// since any change of operation order moves near-ties between palette entries.
ColorVector LabByTheRecipe(ColorValue c) {
  auto linear = [](double v) {
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  auto f = [](double t) {
    return t > 0.008856451679035631 ? std::pow(t, 1.0 / 3.0) : (903.2962962962963 * t + 16) / 116;
  };
  const double r = linear(RedOf(c) / 255.0), g = linear(GreenOf(c) / 255.0),
               b = linear(BlueOf(c) / 255.0);
  const double x = 0.436052025 * r + 0.385081593 * g + 0.143087414 * b;
  const double y = 0.222491598 * r + 0.71688606 * g + 0.060621486 * b;
  const double z = 0.013929122 * r + 0.097097002 * g + 0.71418547 * b;
  // Each divisor is about the sum of its row's coefficients, e.g. 0.436052025 + 0.385081593 +
  // 0.143087414 = 0.964221032. White therefore gives ratios near 1, a lightness near 100 and a
  // first component near 2.55 * 100 + 0.5 = 255.5.
  const double xr = x / 0.964221, yr = y / 1.0, zr = z / 0.825211;
  const double fx = f(xr), fy = f(yr), fz = f(zr);
  const double lightness = 116 * fy - 16, a = 500 * (fx - fy), bb = 200 * (fy - fz);
  return {2.55 * lightness + 0.5, a + 0.5, bb + 0.5};
}

// A fixed spread of colours: a coarse cube plus a repeatable pseudo-random sample.
std::vector<ColorValue> SampleColours() {
  std::vector<ColorValue> colours;
  for (int r = 0; r < 256; r += 51)
    for (int g = 0; g < 256; g += 51)
      for (int b = 0; b < 256; b += 51) colours.push_back(MakeColor(r, g, b));
  // Unsigned arithmetic wraps modulo 2^32, so the fixed start value repeats the same 1000 colours
  // in each run. The shift drops the low eight bits, which have short periods in a generator of
  // this kind. With the 6 * 6 * 6 = 216 cube colours the sample holds 1216.
  std::uint32_t state = 12345;
  for (int i = 0; i < 1000; ++i) {
    state = state * 1664525u + 1013904223u;
    colours.push_back(RgbOnly(state >> 8));
  }
  return colours;
}

TEST(DistanceTest, Cie76HasTheBitsOfTheRecipe) {
  for (ColorValue c : SampleColours()) EXPECT_EQ(LabVector(c), LabByTheRecipe(c)) << std::hex << c;
}

TEST(DistanceTest, VectorOfFollowsTheMode) {
  const ColorValue c = MakeColor(1, 2, 3);
  EXPECT_EQ(EuclidVector(c), (ColorVector{1, 2, 3}));
  EXPECT_EQ(VectorOf(c, kDistanceYuv), YuvVector(c));
  EXPECT_EQ(VectorOf(c, kDistanceCie76), LabVector(c));
  EXPECT_EQ(VectorOf(c, kDistanceEuclid), EuclidVector(c));
}

TEST(DistanceTest, DistanceIsTheUnweightedSquareSum) {
  // 9 + 16 + 144 = 169: no root is taken, which leaves the order of distances, and so the choice
  // of the nearest, unchanged.
  EXPECT_EQ(Distance({0, 0, 0}, {3, 4, 12}), 169.0);
  EXPECT_EQ(Distance({1, 1, 1}, {-1, 1, 1}), 4.0);
  EXPECT_EQ(Distance({2.5, -1, 7}, {2.5, -1, 7}), 0.0);
}

Palette Filled(ColorValue c) {
  Palette p;
  p.fill(c);
  return p;
}

// Lowest even entry that holds the colour of entry `i`.
int FirstEvenWithColour(const Palette& p, int i) {
  // `i` must be even: the scan then stops at `j == i` at the latest, while an odd `i` could send
  // it past the end.
  int j = 0;
  while (p[j] != p[i]) j += 2;
  return j;
}

TEST(DistanceTest, PaletteColoursMapToTheirLowestEvenEntry) {
  for (int number = 1; number <= kPaletteCount; ++number) {
    const Palette& p = BuiltinPalette(number);
    for (std::uint8_t mode : kModes) {
      for (int i = 0; i < 256; i += 2) {
        // The colour is at distance 0 from its own entry, so only an equal colour in a lower entry
        // may be returned instead: in palette 1, entry 192 maps to 160. The mode is cast to int
        // because a `std::uint8_t` would print as a character.
        EXPECT_EQ(NearestAtariColor(p[i], p, mode), FirstEvenWithColour(p, i))
            << PaletteNameOf(number) << " mode " << int(mode) << " entry " << i;
      }
    }
  }
}

TEST(DistanceTest, EqualDistancesGoToTheLowestNumber) {
  // Grey 50 lies exactly between greys 40 and 60; whichever of them sits lower wins.
  const ColorValue grey40 = MakeColor(40, 40, 40), grey60 = MakeColor(60, 60, 60);
  // Both greys are 3 * 10 * 10 = 300 away, white 3 * 205 * 205 = 126075. Swapping the greys shows
  // that position decides and not brightness; a search comparing with `<=` would return 6.
  for (bool darkFirst : {true, false}) {
    Palette p = Filled(MakeColor(255, 255, 255));
    p[4] = darkFirst ? grey40 : grey60;
    p[6] = darkFirst ? grey60 : grey40;
    EXPECT_EQ(NearestAtariColor(MakeColor(50, 50, 50), p, kDistanceEuclid), 4) << darkFirst;
  }
  // TWR grey 87 (an odd entry) is 14 steps from both even greys 73 and 101.
  EXPECT_EQ(NearestAtariColor(MakeColor(87, 87, 87), BuiltinPalette(2), kDistanceEuclid), 2);
  // When every candidate is equally far, both searches stay on the first one.
  std::array<ColorValue, 16> sameRegisters;
  sameRegisters.fill(MakeColor(70, 80, 90));
  for (std::uint8_t mode : kModes) {
    EXPECT_EQ(NearestAtariColor(MakeColor(9, 200, 31), Filled(MakeColor(70, 80, 90)), mode), 0);
    EXPECT_EQ(NearestRegister(MakeColor(9, 200, 31), sameRegisters.data(), 16, mode), 0);
  }
}

TEST(DistanceTest, OnlyEvenEntriesAreCandidates) {
  // The exact colour sits in odd entry 101 and a near one in 100, so a search that looked at odd
  // entries would return 101.
  Palette p = Filled(MakeColor(0, 0, 0));
  p[101] = MakeColor(200, 10, 10);
  p[100] = MakeColor(190, 20, 20);
  for (std::uint8_t mode : kModes) EXPECT_EQ(NearestAtariColor(p[101], p, mode), 100);
}

TEST(DistanceTest, NearestRegisterScansOnlyColorCountEntries) {
  const ColorValue target = MakeColor(200, 30, 90);
  std::array<ColorValue, 16> registers;
  registers.fill(target);  // entries left over from a wider mode hold the exact colour
  const std::array<ColorValue, 4> firstFour = {MakeColor(0, 0, 0), MakeColor(255, 255, 255),
                                               MakeColor(180, 60, 80), MakeColor(0, 0, 255)};
  std::copy(firstFour.begin(), firstFour.end(), registers.begin());
  for (std::uint8_t mode : kModes) {
    // Among 4 registers number 2 is closest, in Euclid mode at 20 * 20 + 30 * 30 + 10 * 10 = 1400.
    // With 9 the scan reaches the exact copies, of which number 4 is the first.
    EXPECT_EQ(NearestRegister(target, registers.data(), 4, mode), 2) << int(mode);
    EXPECT_EQ(NearestRegister(target, registers.data(), 9, mode), 4) << int(mode);
  }
}

// The plain scan over the even entries, each distance computed on the spot.
std::uint8_t ScanEvenEntries(ColorValue c, const Palette& p, std::uint8_t mode) {
  const ColorVector t = VectorOf(c, mode);
  // Entry 0 seeds the search, and the strict `<` below keeps the earlier entry on a tie. Visiting
  // entry 0 again in the loop changes nothing.
  double best = Distance(t, VectorOf(p[0], mode));
  std::uint8_t result = 0;
  for (int i = 0; i < 128; ++i) {
    const double d = Distance(t, VectorOf(p[2 * i], mode));
    if (d < best) {
      best = d;
      result = static_cast<std::uint8_t>(2 * i);
    }
  }
  return result;
}

// Tells whether a lower even entry has the same colour, which rules `entry` out when ties go to
// the lowest. It is meant for even entries: `entry >= 240` stands for 240 to 254, the copies of 16
// to 30.
bool IsDuplicateEntry(int number, int entry) {
  switch (number) {
    case 1:
      return entry == 192 || entry >= 240;  // Vexmoor: 160 and hue 1 come first
    case 5:
      return entry == 254;  // Harrowin: 30 comes first
    case 8:
      return entry == 192;  // Pellum: 160 comes first
    default:
      return false;
  }
}

TEST(DistanceTest, PaletteVectorsAgreeWithThePlainScan) {
  const std::vector<ColorValue> colours = SampleColours();
  for (int number = 1; number <= kPaletteCount; ++number) {
    const Palette& p = BuiltinPalette(number);
    for (std::uint8_t mode : kModes) {
      const PaletteVectors vectors(p, mode);
      for (ColorValue c : colours) {
        const std::uint8_t expected = ScanEvenEntries(c, p, mode);
        // ASSERT ends the test at the first mismatch instead of reporting one per colour. The mode
        // is written before `std::hex`, which stays set on the stream.
        ASSERT_EQ(NearestAtariColor(c, p, mode), expected)
            << PaletteNameOf(number) << " mode " << int(mode) << " colour " << std::hex << c;
        ASSERT_EQ(vectors.Nearest(c), expected);
        ASSERT_EQ(vectors.Nearest(VectorOf(c, mode)), expected);
        EXPECT_FALSE(IsDuplicateEntry(number, expected))
            << PaletteNameOf(number) << " chose " << int(expected);
      }
    }
  }
}

TEST(DistanceTest, NearestRegisterVectorAgreesWithNearestRegister) {
  const std::vector<ColorValue> colours = SampleColours();
  std::array<ColorValue, 16> registers;
  // The factor 37 spreads the picks: indexes 0 to 185 fall in the cube, 222 to 555 in the
  // pseudo-random part.
  for (int k = 0; k < 16; ++k) registers[k] = colours[k * 37];
  for (std::uint8_t mode : kModes) {
    std::array<ColorVector, 16> vectors;
    for (int k = 0; k < 16; ++k) vectors[k] = VectorOf(registers[k], mode);
    for (int count : {4, 9, 16}) {
      for (ColorValue c : colours) {
        const std::uint8_t k = NearestRegister(c, registers.data(), count, mode);
        ASSERT_LT(k, count);
        ASSERT_EQ(NearestRegisterVector(VectorOf(c, mode), vectors.data(), count), k);
      }
    }
  }
}

}  // namespace
}  // namespace chromaline
