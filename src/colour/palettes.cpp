#include "colour/palettes.h"

#include <algorithm>
#include <cctype>

#include "colour/palette_tables.h"

namespace chromaline {

namespace {

struct Bases {
  int r, g, b;
};

constexpr std::uint8_t Clamp(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// A linear palette: every component of (hue, luminance) is clamp(base + step * luminance).
constexpr Palette LinearPalette(const std::array<Bases, 16>& bases, int step) {
  Palette p{};
  for (int hue = 0; hue < 16; ++hue) {
    for (int lum = 0; lum < 16; ++lum) {
      const Bases& b = bases[hue];
      p[hue * 16 + lum] =
          MakeColor(Clamp(b.r + step * lum), Clamp(b.g + step * lum), Clamp(b.b + step * lum));
    }
  }
  return p;
}

constexpr std::array<Bases, 16> kTwrBases{{{45, 45, 45},
                                           {92, 35, -32},
                                           {105, 20, 9},
                                           {108, 10, 56},
                                           {100, 5, 101},
                                           {82, 7, 137},
                                           {58, 16, 156},
                                           {31, 30, 156},
                                           {7, 46, 137},
                                           {-11, 62, 101},
                                           {-19, 75, 56},
                                           {-16, 82, 9},
                                           {-3, 83, -32},
                                           {19, 78, -59},
                                           {45, 67, -69},
                                           {70, 51, -59}}};

constexpr std::array<Bases, 16> kVexmoorBases{{{0, 0, 0},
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
                                               {63, -12, -101}}};

constexpr std::array<Bases, 16> kHarrowinBases{{{15, 15, 15},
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
                                                {52, 10, -61}}};

constexpr Palette WithEntry0(Palette p, ColorValue c) {
  p[0] = c;
  return p;
}

// Brennet is TWR's rule applied to entry 0 as well; TWR makes entry 0 black.
constexpr Palette kBrennet = LinearPalette(kTwrBases, 14);
constexpr Palette kTwr = WithEntry0(kBrennet, 0);
constexpr Palette kVexmoor = LinearPalette(kVexmoorBases, 17);
constexpr Palette kHarrowin = LinearPalette(kHarrowinBases, 16);

constexpr std::array<const Palette*, kPaletteCount> kBuiltin{
    &kVexmoor,        &kTwr,           &kQuillanPalette, &kBrennet, &kHarrowin, &kZenthorPalette,
    &kKestrixPalette, &kPellumPalette, &kRealPalette};

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

bool ValidNumber(int number) { return number >= 1 && number <= kPaletteCount; }

}  // namespace

const Palette& BuiltinPalette(int number) {
  return *kBuiltin[ValidNumber(number) ? number - 1 : kDefaultPalette - 1];
}

std::string_view PaletteNameOf(int number) {
  return kPaletteNames[ValidNumber(number) ? number - 1 : kDefaultPalette - 1];
}

int PaletteNumberByName(std::string_view name) {
  for (int i = 0; i < kPaletteCount; ++i) {
    if (SameNameIgnoringCase(kPaletteNames[i], name)) return i + 1;
  }
  return 0;
}

}  // namespace chromaline
