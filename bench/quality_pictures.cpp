/*
 * Draws six 320 x 240 pictures from formulas, each held as a palette of at most 256 colours and
 * one index byte per pixel. Four of them give a function from a pixel to its colour, and
 * FromColours gathers the palette while it scans. The plasma and the grey texture lay out all 256
 * entries first and compute indices directly. Noise comes from a hash of the coordinates and a
 * seed, so every run yields the same pictures.
 */
#include "quality_pictures.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

namespace chromaline::bench {

namespace {

// The bench indexes these pictures with literal 320 and 240, so a change of size has to be made
// there too.
constexpr int kWidth = 320;
constexpr int kHeight = 240;

// Builds a picture from a colour per pixel, giving each new colour the next palette entry.
QualityPicture FromColours(const std::string& name,
                           const std::function<ColorValue(int, int)>& colour) {
  QualityPicture p;
  p.name = name;
  p.indices.resize(kWidth * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const ColorValue c = colour(x, y);
      auto it = std::find(p.palette.begin(), p.palette.end(), c);
      if (it == p.palette.end()) {
        // Checked before the push, so 256 entries are allowed and the largest index, 255, still
        // fits a byte.
        if (p.palette.size() == 256) throw std::logic_error(name + ": more than 256 colours");
        p.palette.push_back(c);
        // push_back may move the storage and invalidate the iterator, so it is taken afresh.
        it = p.palette.end() - 1;
      }
      p.indices[y * kWidth + x] = static_cast<std::uint8_t>(it - p.palette.begin());
    }
  }
  return p;
}

// Limiting comes before the cast because converting an out-of-range double to a byte is undefined.
// Fractions are cut off: 42.5 becomes 42.
std::uint8_t Clamp(double v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0)); }

ColorValue Rgb(double r, double g, double b) { return MakeColor(Clamp(r), Clamp(g), Clamp(b)); }

// t is not limited to 0..1: above 1 the ramp runs on past b until Rgb clamps it.
ColorValue Mix(ColorValue a, ColorValue b, double t) {
  return Rgb(RedOf(a) + (RedOf(b) - RedOf(a)) * t, GreenOf(a) + (GreenOf(b) - GreenOf(a)) * t,
             BlueOf(a) + (BlueOf(b) - BlueOf(a)) * t);
}

// A repeatable pseudo-random value in [0, 1) for a pixel.
double Hash(int x, int y, std::uint32_t seed) {
  // Unsigned arithmetic wraps by definition, which also makes negative coordinates usable.
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                    static_cast<std::uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  // The low 24 bits over 2^24 give at most 16777215/16777216, so 1 is not reached.
  return (h & 0xFFFFFF) / double(0x1000000);
}

QualityPicture Illustration() {
  // The tests run from front to back, and the first match hides whatever lies behind it: moving
  // the sky or a hill up would cover the house.
  return FromColours("illustration", [](int x, int y) {
    const double sunDist = std::hypot(x - 250.0, y - 50.0);
    const double hill1 = 140 + 20 * std::sin(x / 40.0);
    const double hill2 = 175 + 14 * std::sin(x / 25.0 + 1.0);
    const bool house = x >= 60 && x < 130 && y >= 150 && y < 205;
    // y grows downwards, so the roof widens from 3 pixels at row 118 to 42 either side of x = 95
    // at row 149, overhanging the walls.
    const bool roof = y >= 118 && y < 150 && std::abs(x - 95) < (y - 118) * 1.3 + 2;
    if (roof) return Rgb(190 - (y - 118) * 2, 40, 40);
    if (house) {
      const bool window = (y >= 160 && y < 178) && ((x >= 70 && x < 86) || (x >= 104 && x < 120));
      const bool door = x >= 88 && x < 102 && y >= 176;
      if (window) return Rgb(250, 240, 150);
      if (door) return Rgb(90, 50, 20);
      return Rgb(180, 120, 70);
    }
    if (y > hill2 + 2)
      return Mix(Rgb(40, 120, 30), Rgb(20, 70, 20), std::floor((y - hill2) / 16) / 4);
    if (y > hill2) return Rgb(15, 45, 15);
    if (y > hill1 + 2)
      return Mix(Rgb(110, 180, 60), Rgb(60, 140, 50), std::floor((y - hill1) / 12) / 3);
    if (y > hill1) return Rgb(30, 70, 25);
    if (sunDist < 26) return Rgb(255, 225, 70);
    if (sunDist < 31) return Rgb(255, 160, 40);
    // floor cuts the sky into flat bands, which keeps the number of palette entries small.
    return Mix(Rgb(20, 40, 120), Rgb(150, 200, 255), std::floor(y / 140.0 * 16) / 15);
  });
}

// 5 x 7 glyphs of the logo's letters.
constexpr const char* kGlyphs[6][7] = {
    {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."},
    {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"},
    {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"},
    {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."},
    {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"},
    {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"},
};

bool LogoInk(int x, int y) {
  const int cx = (x - 16) / 8, cy = (y - 60) / 12;
  // The tests on x and y are needed because division truncates towards zero: x = 9 would give cx =
  // 0 and count as ink. They also guard the glyph table when the outline search looks beyond the
  // picture's edge.
  if (x < 16 || y < 60 || cy >= 7 || cx >= 36) return false;
  const int letter = cx / 6, column = cx % 6;
  return column < 5 && kGlyphs[letter][cy][column] == '#';
}

QualityPicture Logo() {
  return FromColours("logo", [](int x, int y) {
    if (LogoInk(x, y)) {
      const double t = (y - 60) / 84.0;  // a copper gradient down the letters
      return Mix(Rgb(255, 230, 80), Rgb(200, 40, 120), std::floor(t * 12) / 11);
    }
    // Reached only by pixels without ink, so this draws a two-pixel outline around the letters
    // rather than over them.
    for (int dy = -2; dy <= 2; ++dy) {
      for (int dx = -2; dx <= 2; ++dx) {
        if (LogoInk(x + dx, y + dy)) return Rgb(240, 240, 255);
      }
    }
    if (y >= 170 && y < 186) {  // a rainbow bar under the name
      const double hue = std::floor(x / 10.0) / 32 * 6.2831853;
      return Rgb(128 + 110 * std::sin(hue), 128 + 110 * std::sin(hue + 2.09),
                 128 + 110 * std::sin(hue + 4.19));
    }
    return Mix(Rgb(10, 10, 40), Rgb(30, 10, 60), std::floor(y / 30.0) / 7);
  });
}

QualityPicture Photo() {
  return FromColours("photo", [](int x, int y) {
    // One noise value, up to 20 either way, is added to all three channels, so it varies
    // brightness more than hue.
    const double n = (Hash(x, y, 7) - 0.5) * 40;
    const double r = 128 + 100 * std::sin(x / 50.0 + y / 70.0) + n;
    const double g = 120 + 90 * std::cos(y / 40.0) * std::sin(x / 90.0 + 0.5) + n;
    const double b = 110 + 80 * std::sin((x + 2 * y) / 80.0 + 1.0) + n;
    // An artist's 252-colour cube.
    const auto level = [](double v, int steps) {
      // Rounds to evenly spaced levels: with 6 steps they lie 51 apart, and 128 becomes 153. 6 x 7
      // x 6 levels stay within FromColours' limit.
      return std::round(std::clamp(v, 0.0, 255.0) / 255 * (steps - 1)) * 255 / (steps - 1);
    };
    return Rgb(level(r, 6), level(g, 7), level(b, 6));
  });
}

QualityPicture Plasma() {
  QualityPicture p;
  p.name = "plasma";
  for (int i = 0; i < 256; ++i) {
    const double a = i * 6.2831853 / 256;
    p.palette.push_back(
        Rgb(128 + 127 * std::sin(a), 128 + 127 * std::sin(2 * a + 2), 128 + 127 * std::sin(a + 4)));
  }
  p.indices.resize(kWidth * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const double v = std::sin(x / 16.0) + std::sin(y / 8.0) + std::sin((x + y) / 16.0) +
                       std::sin(std::hypot(x - 160.0, y - 120.0) / 8.0);
      // Four sines sum to -4..4, scaled here to 0..255; a sum of 0 gives 127. The palette is
      // periodic, so its two ends meet in similar colours.
      p.indices[y * kWidth + x] = static_cast<std::uint8_t>(int((v + 4) / 8 * 255.99) & 0xFF);
    }
  }
  return p;
}

QualityPicture DitheredIcon() {
  static constexpr int kBayer[4][4] = {
      {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  const ColorValue shades[5] = {Rgb(0, 0, 80), Rgb(30, 60, 170), Rgb(80, 140, 230),
                                Rgb(170, 210, 255), Rgb(255, 255, 255)};
  return FromColours("dithered icon", [&](int x, int y) {
    const double d = std::hypot(x - 160.0, y - 120.0);
    if (d > 84) {
      const double shadow = std::hypot(x - 185.0, (y - 205.0) * 3);
      return shadow < 80 ? Rgb(110, 110, 110) : Rgb(190, 190, 180);
    }
    if (d > 80) return Rgb(0, 0, 0);
    // The returns above leave only d <= 80, so the root's argument cannot be negative.
    const double nz = std::sqrt(1 - (d / 80) * (d / 80));
    const double light =
        std::clamp(((x - 160.0) * -0.5 + (y - 120.0) * -0.6) / 80 + nz * 0.62, 0.0, 1.0);
    const double level = light * 4;
    // Full light gives level 4; holding base at 3 leaves a remainder of 1, which beats every
    // threshold and selects shades[4], the last entry.
    const int base = std::min(3, int(level));
    // Each threshold covers two source pixels across. At level 1.5 the remainder scales to 8,
    // which exceeds thresholds 0 to 7, so half the cells take the lighter shade.
    const bool up = (level - base) * 16 > kBayer[y % 4][(x / 2) % 4];
    return shades[base + (up ? 1 : 0)];
  });
}

QualityPicture GreyTexture() {
  QualityPicture p;
  p.name = "grey texture";
  for (int i = 0; i < 256; ++i) p.palette.push_back(MakeColor(i, i, i));
  p.indices.resize(kWidth * kHeight);
  // Blends hashed values at the four surrounding grid corners. The smooth weights are 0 and 1 at
  // the cell edges, so neighbouring cells join without a seam.
  const auto noise = [](double x, double y, std::uint32_t seed) {
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double a = Hash(x0, y0, seed), b = Hash(x0 + 1, y0, seed);
    const double c = Hash(x0, y0 + 1, seed), d = Hash(x0 + 1, y0 + 1, seed);
    return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
  };
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const double v = 0.5 * noise(x / 32.0, y / 32.0, 1) + 0.3 * noise(x / 12.0, y / 12.0, 2) +
                       0.2 * noise(x / 4.0, y / 4.0, 3);
      // The three weights sum to 1, so v lies in 0..1; the stretch sends values below about 0.07
      // to black and above about 0.92 to white.
      p.indices[y * kWidth + x] = static_cast<std::uint8_t>(std::clamp(v * 300 - 20, 0.0, 255.0));
    }
  }
  return p;
}

}  // namespace

// The order matters: the bench picks index 2 for the benchmarks it labels "photo".
std::vector<QualityPicture> MakeQualityPictures() {
  return {Illustration(), Logo(), Photo(), Plasma(), DitheredIcon(), GreyTexture()};
}

}  // namespace chromaline::bench
