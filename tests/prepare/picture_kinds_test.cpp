// Every kind of input picture the preparation reads, drawn on the fly, with the size and the
// colours it must come out with; then the sizing choices (fit, columns, orientation).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/file_error.h"
#include "colour/distance.h"
#include "prepare/prepared_picture.h"
#include "source/source_picture.h"
#include "support/png_fixtures.h"
#include "support/vips_pictures.h"

namespace chromaline {
namespace {

using test::Encode;
using test::Flat;

const Palette& Twr() { return BuiltinPalette(kDefaultPalette); }
// Colours of the palette itself, so that resampling and decoding cannot move them to another
// Atari colour: a red, a green, a grey and a blue for the background.
ColorValue Red() { return Twr()[0x34]; }
ColorValue Green() { return Twr()[0xC2]; }
ColorValue Grey() { return Twr()[0x0A]; }
ColorValue Blue() { return Twr()[0x86]; }
std::uint8_t Nearest(ColorValue c) { return NearestAtariColor(c, Twr(), kDistanceYuv); }

// A PNG written by libpng of one colour in every sample (16-bit samples c * 257).
std::vector<std::uint8_t> PngOf(int colorType, int bitDepth, ColorValue c, int alpha = 255,
                                bool interlaced = false, std::uint32_t w = 48,
                                std::uint32_t h = 30) {
  test::PngSpec spec;
  spec.width = w;
  spec.height = h;
  spec.colorType = colorType;
  spec.bitDepth = bitDepth;
  spec.interlaced = interlaced;
  if (colorType == 3) spec.palette = {MakeColor(0, 0, 0), c};
  const int scale = bitDepth == 16 ? 257 : 1;
  spec.sample = [=](std::uint32_t, std::uint32_t, int channel) -> std::uint32_t {
    const std::uint8_t v[4] = {RedOf(c), GreenOf(c), BlueOf(c), std::uint8_t(alpha)};
    switch (colorType) {
      case 3:
        return 1;
      case 0:
        return bitDepth < 8 ? (1u << bitDepth) - 1 : std::uint32_t(v[0]) * scale;
      case 4:
        return std::uint32_t(channel == 0 ? v[0] : v[3]) * scale;
      default:
        return std::uint32_t(v[channel]) * scale;
    }
  };
  return test::EncodePng(spec);
}

struct Kind {
  std::string name;
  std::function<std::vector<std::uint8_t>()> bytes;
  std::string format;
  int height;           // of the prepared picture
  ColorValue expected;  // the colour every pixel must be nearest to
};

class PictureKindsTest : public ::testing::Test {
 protected:
  PreparedPicture Prepare(const std::vector<std::uint8_t>& bytes, PrepareSettings p = {},
                          const Settings& s = Settings{}) {
    return PreparePicture(PictureInput::Memory(bytes, "picture"), p, s);
  }
};

TEST_F(PictureKindsTest, EveryKindComesOutIndexed320WideInTheAtariPalette) {
  PrepareSettings prep;
  prep.background = Blue();
  const std::vector<Kind> kinds = {
      {"PNG RGB 8-bit", [] { return PngOf(2, 8, Red()); }, "PNG", 200, Red()},
      {"PNG RGB 16-bit", [] { return PngOf(2, 16, Green()); }, "PNG", 200, Green()},
      {"PNG RGBA opaque", [] { return PngOf(6, 8, Red()); }, "PNG", 200, Red()},
      {"PNG RGBA transparent", [] { return PngOf(6, 8, Red(), 0); }, "PNG", 200, Blue()},
      {"PNG RGBA 16-bit", [] { return PngOf(6, 16, Green()); }, "PNG", 200, Green()},
      {"PNG grey 8-bit", [] { return PngOf(0, 8, Grey()); }, "PNG", 200, Grey()},
      {"PNG grey 16-bit", [] { return PngOf(0, 16, Grey()); }, "PNG", 200, Grey()},
      {"PNG grey 1-bit", [] { return PngOf(0, 1, 0); }, "PNG", 200, MakeColor(255, 255, 255)},
      {"PNG grey + alpha, transparent", [] { return PngOf(4, 8, Grey(), 0); }, "PNG", 200, Blue()},
      {"PNG indexed 4-bit", [] { return PngOf(3, 4, Red()); }, "PNG", 200, Red()},
      {"PNG indexed 2-bit", [] { return PngOf(3, 2, Green()); }, "PNG", 200, Green()},
      {"PNG interlaced", [] { return PngOf(2, 8, Red(), 255, true); }, "PNG", 200, Red()},
      {"PNG 1 x 1", [] { return PngOf(2, 8, Red(), 255, false, 1, 1); }, "PNG", 320, Red()},
      {"PNG wide 2000 x 10", [] { return PngOf(2, 8, Red(), 255, false, 2000, 10); }, "PNG", 2,
       Red()},
      {"PNG ICC display P3",
       [] { return Encode(Flat(40, 25, Green()).icc_transform("p3"), ".png"); }, "PNG", 200,
       Green()},
      {"JPEG", [] { return Encode(Flat(64, 40, Red()), ".jpg"); }, "JPEG", 200, Red()},
      {"JPEG shrunk on load", [] { return Encode(Flat(2560, 1920, Green()), ".jpg"); }, "JPEG", 240,
       Green()},
      {"JPEG CMYK", [] { return Encode(Flat(64, 40, Grey()).icc_transform("cmyk"), ".jpg"); },
       "JPEG", 200, Grey()},
      {"GIF", [] { return Encode(Flat(64, 40, Red()), ".gif"); }, "GIF", 200, Red()},
      {"WebP lossless",
       [] {
         return Encode(Flat(64, 40, Green()), ".webp",
                       vips::VImage::option()->set("lossless", true));
       },
       "WebP", 200, Green()},
      {"TIFF", [] { return Encode(Flat(64, 40, Red()), ".tif"); }, "TIFF", 200, Red()},
      {"TIFF 16-bit",
       [] {
         return Encode(
             Flat(64, 40, Grey())
                 .cast(VIPS_FORMAT_USHORT, vips::VImage::option()->set("shift", true))
                 .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_RGB16)),
             ".tif");
       },
       "TIFF", 200, Grey()},
  };
  const Settings s;
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    const PreparedPicture p = Prepare(k.bytes(), prep, s);
    EXPECT_EQ(p.source.format, k.format);
    ASSERT_EQ(p.height, k.height);
    ASSERT_EQ(p.pixels.size(), std::size_t(kSourceWidth) * k.height);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(p.palette[i], RgbOnly(s.CurrentPalette[i])) << i;
    const std::uint8_t expected = Nearest(k.expected);
    int wrong = 0;
    for (const std::uint8_t index : p.pixels) wrong += index != expected;
    EXPECT_EQ(wrong, 0) << "expected colour " << int(expected) << ", first pixel "
                        << int(p.pixels[0]);
  }
}

TEST_F(PictureKindsTest, AnEmbeddedProfileIsHonoured) {
  // Read as plain sRGB numbers, the P3 pixels would be another Atari colour: the profile
  // is what brings them back.
  const vips::VImage p3 = Flat(8, 8, Green()).icc_transform("p3");
  const std::vector<double> raw = p3.getpoint(0, 0);
  EXPECT_NE(Nearest(MakeColor(raw[0], raw[1], raw[2])), Nearest(Green()));
}

TEST_F(PictureKindsTest, TallPicturesAreCroppedTo1600LinesWithANote) {
  const PreparedPicture p = Prepare(PngOf(2, 8, Red(), 255, false, 100, 1000));
  EXPECT_EQ(p.height, kMaxSourceHeight);
  ASSERT_EQ(p.notes.size(), 1u);
  EXPECT_EQ(p.notes[0], "cropped to 1600 lines (the picture is 3200 lines at this width)");
  EXPECT_TRUE(Prepare(PngOf(2, 8, Red(), 255, false, 200, 1000)).notes.empty());  // 1600 exactly
}

TEST_F(PictureKindsTest, CropKeepsTheMiddleRowsEvenAtTheCap) {
  // 100 x 1000, red above green: 3200 lines at 320 wide. Cropping keeps the middle, where the
  // colours meet; fitting to the width keeps the top 1600 lines, all red.
  const auto tall =
      Encode(Flat(100, 500, Red()).join(Flat(100, 500, Green()), VIPS_DIRECTION_VERTICAL), ".png");
  for (const char* crop : {"crop:1600", "crop:800"}) {
    SCOPED_TRACE(crop);
    PrepareSettings prep;
    prep.fit = *ParseFit(crop);
    const PreparedPicture p = Prepare(tall, prep);
    EXPECT_TRUE(p.notes.empty());
    EXPECT_EQ(p.pixels[(p.height / 2 - 40) * kSourceWidth], Nearest(Red()));
    EXPECT_EQ(p.pixels[(p.height / 2 + 40) * kSourceWidth], Nearest(Green()));
  }
  const PreparedPicture top = Prepare(tall);
  EXPECT_EQ(top.pixels.back(), Nearest(Red()));
}

TEST_F(PictureKindsTest, PicturesTooThinToFitAreRefused) {
  // 1 x 4 million: 1.28 thousand million lines at 320 across.
  const auto thin = Encode(Flat(1, 4'000'000, Red()), ".png");
  try {
    Prepare(thin);
    ADD_FAILURE() << "not refused";
  } catch (const FileError& e) {
    EXPECT_EQ(e.problem(), "the picture is 1 x 4000000 pixels: too narrow or too flat to fit");
  }
}

// A picture with a red left half and a green right half, 640 x 400.
std::vector<std::uint8_t> Halves() {
  return Encode(Flat(320, 400, Red()).join(Flat(320, 400, Green()), VIPS_DIRECTION_HORIZONTAL),
                ".png");
}

TEST_F(PictureKindsTest, FitChoicesSetTheSizeAndPlaceThePicture) {
  struct Case {
    std::string fit;
    int height;
    // Expected colour at x = 0, 100, 219 and 319 of the middle row.
    std::vector<ColorValue> row;
    std::size_t notes;
  };
  const std::vector<Case> cases = {
      {"width", 200, {Red(), Red(), Green(), Green()}, 0},
      {"crop:50", 50, {Red(), Red(), Green(), Green()}, 0},
      {"crop:300", 200, {Red(), Red(), Green(), Green()}, 0},
      // 200 lines high makes it 320 wide: the same picture.
      {"height:200", 200, {Red(), Red(), Green(), Green()}, 0},
      // 100 lines high: 160 wide, centred on the background.
      {"height:100", 100, {Blue(), Red(), Green(), Blue()}, 0},
      // 800 lines high: 1280 wide, the middle 320 kept.
      {"height:800", 800, {Red(), Red(), Green(), Green()}, 1},
  };
  PrepareSettings prep;
  prep.background = Blue();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fit);
    prep.fit = *ParseFit(c.fit);
    const PreparedPicture p = Prepare(Halves(), prep);
    ASSERT_EQ(p.height, c.height);
    EXPECT_EQ(p.notes.size(), c.notes);
    const std::uint8_t* row = &p.pixels[std::size_t(p.height / 2) * kSourceWidth];
    const int xs[] = {0, 100, 219, 319};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(row[xs[i]], Nearest(c.row[i])) << "x " << xs[i];
  }
}

TEST_F(PictureKindsTest, EveryRowAndColumnOfTheFittedPictureIsThePicture) {
  // Whatever the sizes and their rounding, the prepared picture is the picture up to its last
  // row and column, centred on the background.
  PrepareSettings prep;
  prep.background = Blue();
  for (const auto& [width, height] : {std::pair{333, 77}, std::pair{101, 999}, std::pair{7, 3}}) {
    const auto picture = Encode(Flat(width, height, Green()), ".png");
    for (const int lines : {1, 2, 3, 5, 7, 11, 13, 29, 100, 201}) {
      SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + " to " +
                   std::to_string(lines));
      prep.fit = {FitKind::Height, lines};
      const PreparedPicture p = Prepare(picture, prep);
      ASSERT_EQ(p.height, lines);
      const std::uint8_t* first = p.pixels.data();
      const int left = int(std::find(first, first + kSourceWidth, Nearest(Green())) - first);
      const int right = int(std::find(first + left, first + kSourceWidth, Nearest(Blue())) - first);
      EXPECT_LT(left, right);
      EXPECT_LE(std::abs((kSourceWidth - right) - left), 2) << "centred";
      for (int y = 0; y < lines; ++y) {
        for (int x = 0; x < kSourceWidth; ++x) {
          const ColorValue expected = x >= left && x < right ? Green() : Blue();
          ASSERT_EQ(p.pixels[std::size_t(y) * kSourceWidth + std::size_t(x)], Nearest(expected))
              << "x " << x << ", y " << y;
        }
      }
    }
  }
}

TEST_F(PictureKindsTest, ColumnsFollowTheModesPixelWidthUnlessFull) {
  // One-pixel stripes of black and white, 320 wide: only 320 distinct columns can keep them.
  const auto stripes = Encode(
      (vips::VImage::xyz(320, 4)[0] % 2 == 0).ifthenelse(255, 0).cast(VIPS_FORMAT_UCHAR), ".png");
  const auto groupsOf = [](const PreparedPicture& p) {
    int group = 4;
    while (group > 1) {
      bool same = true;
      for (std::size_t i = 0; i < p.pixels.size(); ++i)
        same = same && p.pixels[i] == p.pixels[i - i % group];
      if (same) break;
      group /= 2;
    }
    return group;
  };
  Settings nine;
  command::gr10(nine);
  PrepareSettings full;
  full.columns = ColumnsMode::Full;
  EXPECT_EQ(groupsOf(Prepare(stripes)), 2);
  EXPECT_EQ(groupsOf(Prepare(stripes, {}, nine)), 4);
  const PreparedPicture kept = Prepare(stripes, full);
  EXPECT_EQ(groupsOf(kept), 1);
  EXPECT_EQ(kept.pixels[0], Nearest(MakeColor(255, 255, 255)));
  EXPECT_EQ(kept.pixels[1], Nearest(MakeColor(0, 0, 0)));
}

TEST_F(PictureKindsTest, TheOrientationTagTurnsThePictureUpright) {
  // Stored 200 x 100 with the left half red; tag 6 shows it turned a quarter clockwise,
  // 100 x 200 with the red half on top.
  vips::VImage stored =
      Flat(100, 100, Red()).join(Flat(100, 100, Green()), VIPS_DIRECTION_HORIZONTAL).copy();
  stored.set("orientation", 6);
  const PreparedPicture p = Prepare(Encode(stored, ".jpg"));
  EXPECT_TRUE(p.source.turned);
  EXPECT_EQ(p.source.shownWidth(), 100);
  ASSERT_EQ(p.height, 640);
  EXPECT_EQ(p.pixels[100 * kSourceWidth + 160], Nearest(Red()));
  EXPECT_EQ(p.pixels[540 * kSourceWidth + 160], Nearest(Green()));
}

TEST_F(PictureKindsTest, PreparingTwiceGivesTheSameBytes) {
  const auto photo = Encode(test::PhotoLike(900, 700), ".jpg");
  for (DitherKind kind : {DitherKind::FloydSteinberg, DitherKind::Bayer8}) {
    PrepareSettings prep;
    prep.dither = kind;
    prep.filter = ResampleFilter::Cubic;
    prep.gamma = 1.4;
    prep.saturation = 130;
    EXPECT_EQ(Prepare(photo, prep).pixels, Prepare(photo, prep).pixels);
  }
}

}  // namespace
}  // namespace chromaline
