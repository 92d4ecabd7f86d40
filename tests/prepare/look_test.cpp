// The look of a picture: drawn pictures of each kind classified, and what each look chooses
// with and without the user's own options.

#include "prepare/look.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/png_fixtures.h"
#include "support/temp_dir.h"
#include "support/vips_pictures.h"

namespace chromaline {
namespace {

ScaledPicture Drawn(int columns, int height, const std::function<ColorValue(int, int)>& at) {
  ScaledPicture p;
  p.columns = columns;
  p.height = height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < columns; ++x) {
      const ColorValue c = at(x, y);
      p.rgb.insert(p.rgb.end(), {RedOf(c), GreenOf(c), BlueOf(c)});
    }
  }
  return p;
}

std::uint8_t Byte(double v) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
}

// A small hash for grain and random pixel art that is the same everywhere.
unsigned Noise(int x, int y) {
  unsigned h = unsigned(x) * 374761393u + unsigned(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

TEST(LookTest, ClassifiesDrawnPicturesOfEachKind) {
  struct Case {
    std::string name;
    ScaledPicture picture;
    Look look;
  };
  const std::vector<Case> cases{
      // White ground, a red bar and letters of one dark blue, with grey edges as anti-aliasing.
      {"flat logo",
       Drawn(160, 100,
             [](int x, int y) {
               if (y > 20 && y < 40 && x > 10 && x < 150) return MakeColor(200, 30, 30);
               if (y > 55 && y < 80 && (x / 6) % 3 != 2) {
                 return x % 6 == 0 ? MakeColor(120, 120, 160) : MakeColor(20, 20, 110);
               }
               return MakeColor(255, 255, 255);
             }),
       Look::Drawing},
      // Smooth waves of colour with a little grain, as a photo.
      {"gradient photo",
       Drawn(160, 100,
             [](int x, int y) {
               const double grain = double(Noise(x, y) % 9) - 4;
               return MakeColor(Byte(120 + 80 * std::sin(x / 30.0) + grain),
                                Byte(130 + 70 * std::sin(y / 25.0 - x / 50.0) + grain),
                                Byte(110 + 90 * std::cos(x * y / 4000.0) + grain));
             }),
       Look::Photo},
      // Pixel art of 16 colours in random pixels, scaled to half a column: few colours, little
      // flat ground.
      {"pixel art",
       Drawn(160, 100,
             [](int x, int y) {
               const unsigned i = Noise(x, y) % 16;
               return MakeColor(std::uint8_t(i * 16), std::uint8_t(255 - i * 12),
                                std::uint8_t(i * 7));
             }),
       Look::Drawing},
      // The gradient photo in greys: at most 256 colours, but shaded in small steps.
      {"grey photo",
       Drawn(160, 100,
             [](int x, int y) {
               const std::uint8_t v = Byte(120 + 80 * std::sin(x / 30.0) + 40 * std::sin(y / 25.0) +
                                           double(Noise(x, y) % 9) - 4);
               return MakeColor(v, v, v);
             }),
       Look::Photo},
      // A cartoon: white ground, a disc filled with a smooth gradient inside a black outline.
      {"outlined cartoon",
       Drawn(160, 100,
             [](int x, int y) {
               const double r = std::hypot(x - 80.0, y - 50.0);
               if (r < 40) return MakeColor(Byte(100 + x), Byte(100 + 1.5 * y), 90);
               if (r < 41.5) return MakeColor(0, 0, 0);
               return MakeColor(255, 255, 255);
             }),
       Look::Drawing},
  };
  for (const Case& c : cases) {
    const LookStatistics s = MeasureLook(c.picture);
    EXPECT_EQ(ClassifyLook(s), c.look)
        << c.name << ": flat " << s.flatShare << ", smooth " << s.smoothShare << ", lines "
        << s.lineShare << ", distinct " << s.distinctShare;
  }
}

TEST(LookTest, EachLookSetsItsChoicesAndTheUsersOwnWin) {
  PrepareSettings prep;
  Settings conversion;
  ApplyLook(Look::Photo, {}, prep, conversion);
  EXPECT_EQ(prep.filter, ResampleFilter::Lanczos3);
  EXPECT_EQ(prep.dither, DitherKind::FloydSteinberg);
  EXPECT_EQ(conversion.ditherRegisters, kDitherFloyd);
  EXPECT_TRUE(conversion.refine);

  ApplyLook(Look::Drawing, {}, prep, conversion);
  EXPECT_EQ(prep.filter, ResampleFilter::Nearest);
  EXPECT_EQ(prep.dither, DitherKind::None);
  EXPECT_EQ(conversion.ditherRegisters, kDitherNone);
  EXPECT_TRUE(conversion.refine);

  // Options given win: a photo with a chosen filter and dither keeps them.
  PrepareSettings chosen;
  chosen.filter = ResampleFilter::Cubic;
  chosen.dither = DitherKind::Atkinson;
  Settings own;
  own.ditherRegisters = kDitherBayer4;
  const PrepareSettings before = chosen;
  ApplyLook(Look::Photo, {true, true, true, false}, chosen, own);
  EXPECT_EQ(chosen, before);
  EXPECT_EQ(own.ditherRegisters, kDitherBayer4);
  EXPECT_TRUE(own.refine);

  // Auto is no look of its own: nothing changes until the picture has been classified.
  PrepareSettings untouched;
  Settings plain;
  ApplyLook(Look::Auto, {}, untouched, plain);
  EXPECT_EQ(untouched, PrepareSettings{});
  EXPECT_FALSE(plain.refine);
}

// The verdict is read from the picture file: a photo-like JPEG and a flat PNG drawing.
TEST(LookTest, ResolvesAutoFromThePictureFile) {
  test::TempDir dir;
  test::WriteBytes(dir / "photo.jpg", test::Encode(test::PhotoLike(640, 400), ".jpg"));
  test::WriteBytes(dir / "flat.png",
                   test::Encode(test::Flat(640, 400, MakeColor(10, 200, 30)), ".png"));
  const std::uint16_t mask = Settings{}.PixelMask();
  EXPECT_EQ(ResolveLook(Look::Auto, PictureInput::File(dir / "photo.jpg"), {}, mask), Look::Photo);
  EXPECT_EQ(ResolveLook(Look::Auto, PictureInput::File(dir / "flat.png"), {}, mask), Look::Drawing);
  EXPECT_EQ(ResolveLook(Look::Drawing, PictureInput::File(dir / "photo.jpg"), {}, mask),
            Look::Drawing);
}

}  // namespace
}  // namespace chromaline
