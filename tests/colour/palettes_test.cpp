/*
 * Pins the built-in palettes by their values and by the structure they share. A palette is 16 hues
 * of 16 luminances, and a small helper turns that pair into an index. One palette is compared with
 * a full table, one as a variant of it, two with a linear rule, and the grey rows of the nine with
 * written-out values. Tests for equal entries, falling brightness and the order of the hues then
 * catch slips in the palettes without a full table. The last ones cover names, look-up and numbers
 * out of range.
 */
#include "colour/palettes.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <string>
#include <utility>

namespace chromaline {
namespace {

using HexRow = std::array<std::uint32_t, 16>;
using EqualPairs = std::set<std::pair<int, int>>;  // (higher entry, lower entry with its colour)

// These are the numbers `BuiltinPalette` takes; they start at 1 and follow the order of the name
// list in NamesAndLookUp.
constexpr int kVexmoor = 1, kTwr = 2, kQuillan = 3, kBrennet = 4, kHarrowin = 5, kZenthor = 6,
              kKestrix = 7, kPellum = 8, kReal = 9;

// TWR in full, one hue per row, luminance 0 to 15.
constexpr std::array<HexRow, 16> kTwrTable{{
    {0x000000, 0x3B3B3B, 0x494949, 0x575757, 0x656565, 0x737373, 0x818181, 0x8F8F8F, 0x9D9D9D,
     0xABABAB, 0xB9B9B9, 0xC7C7C7, 0xD5D5D5, 0xE3E3E3, 0xF1F1F1, 0xFFFFFF},
    {0x5C2300, 0x6A3100, 0x783F00, 0x864D0A, 0x945B18, 0xA26926, 0xB07734, 0xBE8542, 0xCC9350,
     0xDAA15E, 0xE8AF6C, 0xF6BD7A, 0xFFCB88, 0xFFD996, 0xFFE7A4, 0xFFF5B2},
    {0x691409, 0x772217, 0x853025, 0x933E33, 0xA14C41, 0xAF5A4F, 0xBD685D, 0xCB766B, 0xD98479,
     0xE79287, 0xF5A095, 0xFFAEA3, 0xFFBCB1, 0xFFCABF, 0xFFD8CD, 0xFFE6DB},
    {0x6C0A38, 0x7A1846, 0x882654, 0x963462, 0xA44270, 0xB2507E, 0xC05E8C, 0xCE6C9A, 0xDC7AA8,
     0xEA88B6, 0xF896C4, 0xFFA4D2, 0xFFB2E0, 0xFFC0EE, 0xFFCEFC, 0xFFDCFF},
    {0x640565, 0x721373, 0x802181, 0x8E2F8F, 0x9C3D9D, 0xAA4BAB, 0xB859B9, 0xC667C7, 0xD475D5,
     0xE283E3, 0xF091F1, 0xFE9FFF, 0xFFADFF, 0xFFBBFF, 0xFFC9FF, 0xFFD7FF},
    {0x520789, 0x601597, 0x6E23A5, 0x7C31B3, 0x8A3FC1, 0x984DCF, 0xA65BDD, 0xB469EB, 0xC277F9,
     0xD085FF, 0xDE93FF, 0xECA1FF, 0xFAAFFF, 0xFFBDFF, 0xFFCBFF, 0xFFD9FF},
    {0x3A109C, 0x481EAA, 0x562CB8, 0x643AC6, 0x7248D4, 0x8056E2, 0x8E64F0, 0x9C72FE, 0xAA80FF,
     0xB88EFF, 0xC69CFF, 0xD4AAFF, 0xE2B8FF, 0xF0C6FF, 0xFED4FF, 0xFFE2FF},
    {0x1F1E9C, 0x2D2CAA, 0x3B3AB8, 0x4948C6, 0x5756D4, 0x6564E2, 0x7372F0, 0x8180FE, 0x8F8EFF,
     0x9D9CFF, 0xABAAFF, 0xB9B8FF, 0xC7C6FF, 0xD5D4FF, 0xE3E2FF, 0xF1F0FF},
    {0x072E89, 0x153C97, 0x234AA5, 0x3158B3, 0x3F66C1, 0x4D74CF, 0x5B82DD, 0x6990EB, 0x779EF9,
     0x85ACFF, 0x93BAFF, 0xA1C8FF, 0xAFD6FF, 0xBDE4FF, 0xCBF2FF, 0xD9FFFF},
    {0x003E65, 0x034C73, 0x115A81, 0x1F688F, 0x2D769D, 0x3B84AB, 0x4992B9, 0x57A0C7, 0x65AED5,
     0x73BCE3, 0x81CAF1, 0x8FD8FF, 0x9DE6FF, 0xABF4FF, 0xB9FFFF, 0xC7FFFF},
    {0x004B38, 0x005946, 0x096754, 0x177562, 0x258370, 0x33917E, 0x419F8C, 0x4FAD9A, 0x5DBBA8,
     0x6BC9B6, 0x79D7C4, 0x87E5D2, 0x95F3E0, 0xA3FFEE, 0xB1FFFC, 0xBFFFFF},
    {0x005209, 0x006017, 0x0C6E25, 0x1A7C33, 0x288A41, 0x36984F, 0x44A65D, 0x52B46B, 0x60C279,
     0x6ED087, 0x7CDE95, 0x8AECA3, 0x98FAB1, 0xA6FFBF, 0xB4FFCD, 0xC2FFDB},
    {0x005300, 0x0B6100, 0x196F00, 0x277D0A, 0x358B18, 0x439926, 0x51A734, 0x5FB542, 0x6DC350,
     0x7BD15E, 0x89DF6C, 0x97ED7A, 0xA5FB88, 0xB3FF96, 0xC1FFA4, 0xCFFFB2},
    {0x134E00, 0x215C00, 0x2F6A00, 0x3D7800, 0x4B8600, 0x59940B, 0x67A219, 0x75B027, 0x83BE35,
     0x91CC43, 0x9FDA51, 0xADE85F, 0xBBF66D, 0xC9FF7B, 0xD7FF89, 0xE5FF97},
    {0x2D4300, 0x3B5100, 0x495F00, 0x576D00, 0x657B00, 0x738901, 0x81970F, 0x8FA51D, 0x9DB32B,
     0xABC139, 0xB9CF47, 0xC7DD55, 0xD5EB63, 0xE3F971, 0xF1FF7F, 0xFFFF8D},
    {0x463300, 0x544100, 0x624F00, 0x705D00, 0x7E6B00, 0x8C790B, 0x9A8719, 0xA89527, 0xB6A335,
     0xC4B143, 0xD2BF51, 0xE0CD5F, 0xEEDB6D, 0xFCE97B, 0xFFF789, 0xFFFF97},
}};

// Both `hue` and `lum` run from 0 to 15: hue 15 with luminance 14 is 15 * 16 + 14 = 254. A
// luminance of 16 would silently land in the next hue.
ColorValue Entry(int palette, int hue, int lum) { return BuiltinPalette(palette)[hue * 16 + lum]; }

TEST(PalettesTest, TwrMatchesItsFullTable) {
  for (int hue = 0; hue < 16; ++hue) {
    for (int lum = 0; lum < 16; ++lum) {
      // The table is written as 0xRRGGBB, so its values go through `FromRgbHex` before they are
      // compared with a `ColorValue`.
      EXPECT_EQ(Entry(kTwr, hue, lum), FromRgbHex(kTwrTable[hue][lum]))
          << "hue " << hue << " luminance " << lum;
    }
  }
  // Entry 254 is 0xFFF789 in the table. Spelling it as red 255, green 247 and blue 137 also checks
  // the channel order without relying on `FromRgbHex`.
  EXPECT_EQ(BuiltinPalette(kTwr)[254], MakeColor(255, 247, 137));
}

TEST(PalettesTest, BrennetDiffersFromTwrOnlyInEntryZero) {
  const Palette& twr = BuiltinPalette(kTwr);
  const Palette& brennet = BuiltinPalette(kBrennet);
  // The greys of both palettes rise by 14 from luminance 1 on. Brennet's entry 0 keeps that step,
  // 59 - 14 = 45 = 0x2D, while TWR drops to black.
  EXPECT_EQ(brennet[0], FromRgbHex(0x2D2D2D));
  EXPECT_EQ(twr[0], FromRgbHex(0x000000));
  for (int i = 1; i < 256; ++i) EXPECT_EQ(brennet[i], twr[i]) << "entry " << i;
}

// `greys` holds the 16 entries of hue 0, from luminance 0 to 15.
struct GreyRowCase {
  int palette;
  HexRow greys;
};

TEST(PalettesTest, GreyRowsOfAllNinePalettes) {
  const GreyRowCase cases[] = {
      {kVexmoor,
       {0x000000, 0x111111, 0x222222, 0x333333, 0x444444, 0x555555, 0x666666, 0x777777, 0x888888,
        0x999999, 0xAAAAAA, 0xBBBBBB, 0xCCCCCC, 0xDDDDDD, 0xEEEEEE, 0xFFFFFF}},
      {kTwr, kTwrTable[0]},
      {kQuillan,
       {0x000000, 0x111111, 0x222222, 0x333333, 0x444444, 0x555555, 0x666666, 0x777777, 0x888888,
        0x999999, 0xACACAC, 0xBEBEBE, 0xD0D0D0, 0xE2E2E2, 0xF4F4F4, 0xFFFFFF}},
      {kBrennet,
       {0x2D2D2D, 0x3B3B3B, 0x494949, 0x575757, 0x656565, 0x737373, 0x818181, 0x8F8F8F, 0x9D9D9D,
        0xABABAB, 0xB9B9B9, 0xC7C7C7, 0xD5D5D5, 0xE3E3E3, 0xF1F1F1, 0xFFFFFF}},
      {kHarrowin,
       {0x0F0F0F, 0x1F1F1F, 0x2F2F2F, 0x3F3F3F, 0x4F4F4F, 0x5F5F5F, 0x6F6F6F, 0x7F7F7F, 0x8F8F8F,
        0x9F9F9F, 0xAFAFAF, 0xBFBFBF, 0xCFCFCF, 0xDFDFDF, 0xEFEFEF, 0xFFFFFF}},
      {kZenthor,
       {0x000000, 0x202020, 0x404040, 0x606060, 0x7C7C7C, 0x909090, 0xA0A0A0, 0xB0B0B0, 0xBCBCBC,
        0xC8C8C8, 0xD4D4D4, 0xE0E0E0, 0xE8E8E8, 0xF0F0F0, 0xF8F8F8, 0xFCFCFC}},
      {kKestrix,
       {0x000000, 0x1C1C1C, 0x393939, 0x595959, 0x797979, 0x929292, 0xABABAB, 0xBCBCBC, 0xCDCDCD,
        0xD9D9D9, 0xE6E6E6, 0xECECEC, 0xF2F2F2, 0xF8F8F8, 0xFFFFFF, 0xFFFFFF}},
      {kPellum,
       {0x000000, 0x0E0D0E, 0x1D1D1D, 0x2E2D2E, 0x3E3D3E, 0x4F4E4F, 0x5F5E5F, 0x706F6F, 0x7A7A79,
        0x8B8A8B, 0x9C9B9B, 0xADACAC, 0xBCBBBB, 0xCDCCCD, 0xDCDBDC, 0xECECEC}},
      {kReal,
       {0x323132, 0x3F3E3F, 0x4D4C4D, 0x5B5B5B, 0x6A696A, 0x797879, 0x888788, 0x979797, 0xA1A0A1,
        0xAFAFAF, 0xBEBEBE, 0xCECDCE, 0xDBDBDB, 0xEBEAEB, 0xFAFAFA, 0xFFFFFF}},
  };
  // The rows are compared channel by channel and need not be neutral or strictly rising: Pellum's
  // luminance 1 is 14, 13, 14, and Kestrix ends with white twice.
  for (const GreyRowCase& c : cases) {
    for (int lum = 0; lum < 16; ++lum) {
      EXPECT_EQ(Entry(c.palette, 0, lum), FromRgbHex(c.greys[lum]))
          << PaletteNameOf(c.palette) << " luminance " << lum;
    }
  }
}

// Channel values at luminance 0 before clamping. They are ints because many lie below 0, down to
// -150.
struct Bases {
  int r, g, b;
};

int Clamped(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Checks every entry against clamp(base + step * luminance), the bases written out afresh.
void ExpectLinear(int palette, const std::array<Bases, 16>& bases, int step) {
  for (int hue = 0; hue < 16; ++hue) {
    for (int lum = 0; lum < 16; ++lum) {
      const Bases& b = bases[hue];
      // Clamping has to come after the step is added. Vexmoor's hue 1 has blue -101, so luminance
      // 6 gives -101 + 17 * 6 = 1; clamping the base to 0 first would give 102. At luminance 15
      // its red is 63 + 255 = 318, cut to 255.
      const ColorValue expected = MakeColor(Clamped(b.r + step * lum), Clamped(b.g + step * lum),
                                            Clamped(b.b + step * lum));
      EXPECT_EQ(Entry(palette, hue, lum), expected)
          << PaletteNameOf(palette) << " hue " << hue << " luminance " << lum;
    }
  }
}

TEST(PalettesTest, VexmoorAndHarrowinFollowTheLinearRule) {
  // With step 17 the greys run from 0 to exactly 15 * 17 = 255.
  ExpectLinear(kVexmoor,
               {{{0, 0, 0},
                 {63, -12, -101},
                 {80, -31, -48},
                 {84, -43, 3},
                 {79, -50, 53},
                 {61, -51, 104},
                 {32, -43, 139},
                 {-35, -9, 137},
                 {-63, 12, 101},
                 {-80, 31, 48},
                 {-84, 43, -3},
                 {-61, 51, -104},
                 {-32, 43, -139},
                 {1, 28, -150},
                 {35, 9, -137},
                 {63, -12, -101}}},
               17);
  // With step 16 the greys start at 15 to reach the same end: 15 + 15 * 16 = 255.
  ExpectLinear(kHarrowin,
               {{{15, 15, 15},
                 {53, 10, -61},
                 {67, -5, -24},
                 {71, -16, 21},
                 {64, -20, 64},
                 {47, -18, 98},
                 {24, -10, 115},
                 {-1, 4, 112},
                 {-24, 19, 90},
                 {-38, 34, 53},
                 {-42, 45, 9},
                 {-35, 49, -35},
                 {-18, 47, -68},
                 {5, 39, -86},
                 {30, 25, -83},
                 {52, 10, -61}}},
               16);
}

TEST(PalettesTest, VexmoorHue15RepeatsHue1) {
  for (int lum = 0; lum < 16; ++lum) {
    // Odd luminances are compared too, so this goes further than the search for equal even entries
    // below.
    EXPECT_EQ(Entry(kVexmoor, 15, lum), Entry(kVexmoor, 1, lum)) << "luminance " << lum;
  }
}

TEST(PalettesTest, KestrixRepeatsLuminance14AsLuminance15) {
  for (int hue = 0; hue < 16; ++hue) {
    // The repeat pairs an odd entry with an even one, which is why Kestrix still has no equal pair
    // among its even entries below.
    EXPECT_EQ(Entry(kKestrix, hue, 15), Entry(kKestrix, hue, 14)) << "hue " << hue;
  }
}

// Every pair of equal even entries, as (higher, lower) where lower is the first entry of
// that colour.
EqualPairs EqualEvenEntries(const Palette& p) {
  EqualPairs pairs;
  for (int i = 2; i < 256; i += 2) {
    for (int j = 0; j < i; j += 2) {
      if (p[i] == p[j]) {
        pairs.insert({i, j});
        // Stopping at the first match makes the second number the lowest entry of that colour. A
        // colour held three times would give two pairs with the same lower entry.
        break;
      }
    }
  }
  return pairs;
}

TEST(PalettesTest, EqualEvenEntriesAreExactlyTheKnownOnes) {
  // Clamping makes the pair 192 and 160: hue 12 has the bases (-32, 43, -139) and hue 10 has (-84,
  // 43, -3), and both become (0, 43, 0) at luminance 0.
  EqualPairs vexmoor{{192, 160}};
  // Hue 15 repeats hue 1, which gives the eight pairs from (240, 16) to (254, 30).
  for (int k = 0; k < 8; ++k) vexmoor.insert({240 + 2 * k, 16 + 2 * k});
  // Harrowin's pair also comes from clamping: at luminance 14 the reds 52 + 224 and 53 + 224 both
  // end at 255, and green 234 and blue 163 agree. The duplicates that distance_test.cpp rules out
  // as search results are these same entries, so both lists have to change together.
  const std::pair<int, EqualPairs> cases[] = {
      {kVexmoor, vexmoor},
      {kTwr, {}},
      {kQuillan, {}},
      {kBrennet, {}},
      {kHarrowin, {{254, 30}}},
      {kZenthor, {}},
      {kKestrix, {}},
      {kPellum, {{192, 160}}},
      {kReal, {}},
  };
  for (const auto& [palette, expected] : cases) {
    EXPECT_EQ(EqualEvenEntries(BuiltinPalette(palette)), expected) << PaletteNameOf(palette);
  }
}

// "Not darker" is taken strictly: none of red, green and blue may fall from one luminance to
// the next, which also keeps the luma from falling.
TEST(PalettesTest, NoEntryIsDarkerThanTheOneBeforeItInItsHue) {
  for (int palette = 1; palette <= kPaletteCount; ++palette) {
    for (int hue = 0; hue < 16; ++hue) {
      for (int lum = 1; lum < 16; ++lum) {
        const ColorValue before = Entry(palette, hue, lum - 1), now = Entry(palette, hue, lum);
        // Equal channels are allowed because a channel stays put once it reaches its limit: in
        // TWR's hue 15, red is 255 at both luminance 14 and 15.
        EXPECT_TRUE(RedOf(now) >= RedOf(before) && GreenOf(now) >= GreenOf(before) &&
                    BlueOf(now) >= BlueOf(before))
            << PaletteNameOf(palette) << " hue " << hue << " luminance " << lum;
      }
    }
  }
}

// Angle in degrees of a hue's average chroma on the U/V plane (U from blue, V from red):
// orange lies near 140, red near 110, purple near 50, blue near 0, cyan near -70,
// green near -130 and yellow near 170.
double HueAngle(int palette, int hue) {
  double u = 0, v = 0;
  // The eight even luminances are summed and not divided, since the angle depends only on the
  // ratio of `v` to `u`. Hue 0 is grey and has next to no chroma, so its angle would mean nothing;
  // the test below starts at hue 1.
  for (int lum = 0; lum < 16; lum += 2) {
    const ColorValue c = Entry(palette, hue, lum);
    const double y = 0.299 * RedOf(c) + 0.587 * GreenOf(c) + 0.114 * BlueOf(c);
    u += (BlueOf(c) - y) * 0.565;
    v += (RedOf(c) - y) * 0.713;
  }
  // `atan2` gives -180 to 180 degrees, so neighbouring hues can lie on either side of the jump;
  // `std::acos(-1.0)` is pi.
  return std::atan2(v, u) * 180.0 / std::acos(-1.0);
}

TEST(PalettesTest, HuesTurnOnceAroundTheColourCircleFromOrange) {
  for (int palette = 1; palette <= kPaletteCount; ++palette) {
    const std::string name(PaletteNameOf(palette));
    const double first = HueAngle(palette, 1);
    EXPECT_GE(first, 120.0) << name << ": hue 1 is not orange";
    EXPECT_LE(first, 160.0) << name << ": hue 1 is not orange";
    // `total` adds up the 14 turns from hue 1 to hue 15. Vexmoor ends on the angle it began with,
    // as its hue 15 repeats hue 1, so its total is -360 up to rounding.
    double total = 0, previous = first;
    for (int hue = 2; hue < 16; ++hue) {
      const double angle = HueAngle(palette, hue);
      // `std::remainder` brings the difference into -180 to 180, so a step across the jump keeps
      // its true size: from -170 to 175 is 345, which becomes -15.
      const double turn = std::remainder(angle - previous, 360.0);
      // A negative turn leads from orange towards red, purple and blue. The two limits catch hues
      // that are swapped, repeated or left out, which the total alone could miss.
      EXPECT_LE(turn, -5.0) << name << " hue " << hue;
      EXPECT_GE(turn, -60.0) << name << " hue " << hue;
      total += turn;
      previous = angle;
    }
    // Back to yellow-orange: nearly, but not more than, a full turn.
    EXPECT_GE(total, -370.0) << name;
    EXPECT_LE(total, -300.0) << name;
  }
}

TEST(PalettesTest, NamesAndLookUp) {
  // The position in the list is the palette number minus 1.
  const char* names[] = {"Vexmoor", "TWR",     "Quillan", "Brennet", "Harrowin",
                         "Zenthor", "Kestrix", "Pellum",  "Real"};
  for (int number = 1; number <= kPaletteCount; ++number) {
    EXPECT_EQ(PaletteNameOf(number), names[number - 1]);
    EXPECT_EQ(PaletteNumberByName(names[number - 1]), number);
  }
  // Letter case is ignored, but the name must match as a whole: a trailing space, a missing letter
  // or an extra one gives 0. Palette numbers start at 1, so 0 is free to mean that no palette has
  // the name.
  EXPECT_EQ(PaletteNumberByName("twr"), kTwr);
  EXPECT_EQ(PaletteNumberByName("KESTRIX"), kKestrix);
  EXPECT_EQ(PaletteNumberByName("rEaL"), kReal);
  EXPECT_EQ(PaletteNumberByName(""), 0);
  EXPECT_EQ(PaletteNumberByName("TWR "), 0);
  EXPECT_EQ(PaletteNumberByName("Rea"), 0);
  EXPECT_EQ(PaletteNumberByName("Pellums"), 0);
}

TEST(PalettesTest, NumbersOutsideOneToNineGiveTwr) {
  for (int number : {0, -1, 10, 255}) {
    // Comparing addresses shows that the very same palette object is returned and not an equal
    // copy. A failed look-up by name gives 0, so passing its result on leads to TWR.
    EXPECT_EQ(&BuiltinPalette(number), &BuiltinPalette(kTwr)) << number;
    EXPECT_EQ(PaletteNameOf(number), "TWR") << number;
  }
}

}  // namespace
}  // namespace chromaline
