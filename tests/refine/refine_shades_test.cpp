// 16 shades dithered: the hue of each segment is chosen for the dither of the picture before its
// reduction, lines of two hues reach a chroma between them, and a dither within one hue passes on
// luminance alone.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "colour/perceived_difference.h"
#include "convert/files_view.h"
#include "convert/window_converter.h"
#include "refine/refine.h"
#include "refine/refine_dither.h"
#include "refine/refine_error_beam.h"
#include "refine/refine_search.h"
#include "support/atari_pictures.h"
#include "support/png_fixtures.h"
#include "support/temp_dir.h"

namespace chromaline::refine {
namespace {

using Bytes = std::vector<std::uint8_t>;

SourcePicture Loaded(const Settings& s, const test::PngSpec& spec) {
  test::TempDir dir;
  test::WritePng(dir / "pic.png", spec);
  auto preview = std::make_unique<PreviewBitmap>();
  SourcePicture picture;
  LoadSourcePicture(dir / "pic.png", s, *preview, picture);
  return picture;
}

Settings Shades() {
  Settings s;
  command::gr9(s);
  s.refine = true;
  s.ditherRegisters = kDitherFloyd;
  return s;
}

// The picture before its reduction is hue 3 in shades 4 to 9; its reduction, as a dither into
// the whole palette makes it, alternates hues 2 and 4. Refined and dithered, every segment shows
// hue 3 (scored on the pixels as reduced, hue 2 or 4 would win) and nearly every pixel its shade,
// in the files and the view.
TEST(RefineHuesTest, SegmentsTakeTheHueOfThePictureBeforeItsReduction) {
  const Settings s = Shades();
  const Palette atari = s.CurrentPalette;
  SourcePicture picture = Loaded(s, test::IndexedSpec(320, 8, {atari.begin(), atari.end()},
                                                      [](std::uint32_t x, std::uint32_t y, int) {
                                                        return (x / 4 + y) % 2 == 0 ? 0x28u : 0x48u;
                                                      }));
  const auto shadeAt = [](std::size_t x) { return 0x34 + int(x * 6 / kSourceWidth); };
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
    picture.fullColour.push_back(RgbOnly(atari[shadeAt(i % kSourceWidth)]));
  }
  auto preview = std::make_unique<PreviewBitmap>();
  WindowConverter window(s, picture, *preview);
  window.Convert(0);
  Bytes raster = window.RasterBytes(), bitmap = window.BitmapBytes();
  std::uint32_t matched = window.RunMatchedPixels();
  const RefineReport report =
      RefineWindow({s, picture, 0, window.WindowEnd(), window.Schedule()},
                   UniformLayouts(s, window.WindowEnd()), {bitmap, raster, *preview, matched});
  ASSERT_TRUE(report.replaced);
  const Bytes shown = DecodeWindowFiles(s, bitmap, raster, 8);
  int ownHue = 0, ownShade = 0;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    ownHue += shown[i] >> 4 == 3 ? 1 : 0;
    ownShade += shown[i] == shadeAt(i % kSourceWidth) ? 1 : 0;
  }
  EXPECT_EQ(ownHue, int(shown.size()));
  EXPECT_GT(ownShade, int(shown.size()) * 95 / 100);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < kSourceWidth; ++x) {
      ASSERT_EQ(preview->Pixel(x, y), RgbOnly(atari[shown[std::size_t(y) * kSourceWidth + x]]));
    }
  }
}

// The picture before its reduction is one colour halfway between two hues (of one luminance),
// nearer to neither than to several other shades. No hue's shades reach it, but lines of the two
// hues do, blurred together as the eye mixes lines one pixel high: the refined window shows both
// hues, and its blurred difference from the picture is well below that of the nearest shade.
TEST(RefineHuesTest, LinesOfTwoHuesReachAChromaNoHueHas) {
  const Settings s = Shades();
  const Palette atari = s.CurrentPalette;
  constexpr int kLines = 24;
  const ColorValue a = RgbOnly(atari[0x36]), b = RgbOnly(atari[0x96]);
  const ColorValue mixed = MakeColor((RedOf(a) + RedOf(b)) / 2, (GreenOf(a) + GreenOf(b)) / 2,
                                     (BlueOf(a) + BlueOf(b)) / 2);
  SourcePicture picture =
      Loaded(s, test::IndexedSpec(320, kLines, {atari.begin(), atari.end()},
                                  [](std::uint32_t, std::uint32_t, int) { return 0x06u; }));
  picture.fullColour.assign(picture.pixels.size(), mixed);
  auto preview = std::make_unique<PreviewBitmap>();
  WindowConverter window(s, picture, *preview);
  window.Convert(0);
  Bytes raster = window.RasterBytes(), bitmap = window.BitmapBytes();
  std::uint32_t matched = window.RunMatchedPixels();
  ASSERT_TRUE(RefineWindow({s, picture, 0, window.WindowEnd(), window.Schedule()},
                           UniformLayouts(s, window.WindowEnd()),
                           {bitmap, raster, *preview, matched})
                  .replaced);
  const Bytes shown = DecodeWindowFiles(s, bitmap, raster, kLines);
  std::set<int> hues;
  for (const std::uint8_t c : shown) hues.insert(c >> 4);
  const auto rgb = [](ColorValue c, double* out) {
    out[0] = RedOf(c), out[1] = GreenOf(c), out[2] = BlueOf(c);
  };
  double nearestShade = std::numeric_limits<double>::infinity();
  for (const ColorValue c : atari) {
    double p[3], q[3];
    rgb(RgbOnly(c), p), rgb(mixed, q);
    const auto lp = Cie76Lab(p), lq = Cie76Lab(q);
    nearestShade = std::min(nearestShade, std::hypot(lp[0] - lq[0], lp[1] - lq[1], lp[2] - lq[2]));
  }
  const double blurred = MeanBlurredCie76(
      kSourceWidth, kLines,
      [&](int y, double* out) {
        for (int x = 0; x < kSourceWidth; ++x) {
          rgb(RgbOnly(atari[shown[std::size_t(y) * kSourceWidth + x]]), out + 3 * x);
        }
      },
      [&](int, double* out) {
        for (int x = 0; x < kSourceWidth; ++x) rgb(mixed, out + 3 * x);
      });
  EXPECT_GE(hues.size(), 2u);
  EXPECT_LT(blurred, nearestShade / 8);
}

// The window is dithered as it was scored: in 16 shades a segment's score counts the error of the
// lines above it, so committing a segment must add what scoring it gave (to the bit), and the
// second half of a line, scored after committing the first, what remains of the whole line's
// score, line after line, whatever hue each line takes.
TEST(ShadesDitherTest, ScoringALineIsWhatCommittingItAddsLineAfterLine) {
  const Palette atari = Shades().CurrentPalette;
  const auto hue = [&](int h) {
    std::vector<Yuv> shades;
    for (int k = 0; k < 16; ++k) shades.push_back(YuvOf(RgbOnly(atari[h * 16 + k])));
    return shades;
  };
  const std::vector<Yuv> targets{{250, 60, -40}, {12, -30, 80}, {128, 0, 0},    {200, 40, 40},
                                 {3, -90, -110}, {90, 10, -20}, {140, -60, 30}, {60, 25, 25}};
  LiveError path = LiveError::ForShades(8);
  std::uint8_t chosen[8];
  for (const int h : {3, 9, 3, 0, 12}) {
    SCOPED_TRACE(h);
    const std::vector<Yuv> registers = hue(h);
    const double score = path.Score(targets.data(), 0, 8, registers.data(), 16);
    const double half = path.Score(targets.data(), 0, 4, registers.data(), 16);
    EXPECT_EQ(path.Commit(targets.data(), 0, 4, registers.data(), 16, chosen), half);
    EXPECT_NEAR(half + path.Score(targets.data(), 4, 8, registers.data(), 16), score, 1e-9);
    path.Commit(targets.data(), 4, 8, registers.data(), 16, chosen);
    path.NextLine();
  }
}

// Dithered by luminance, a run of colours brighter than the brightest register neither carries
// its excess on (the next pixel shows its own level) nor passes on chroma; between two levels the
// mean is the target's.
TEST(DithererTest, LuminanceDitherStaysInTheRegistersRange) {
  const double levels[3] = {40, 120, 200};
  for (const auto mode : {kDitherFloyd, kDitherAtkinson}) {
    Ditherer ditherer(mode, 80);
    ASSERT_TRUE(ditherer.Diffuses());
    const std::vector<int>& order = ditherer.StartLine(0);
    int bright = 0;
    for (const int g : order) {
      if (g < 40) {
        bright += ditherer.ChooseLevel(g, 250, levels, 3) == 2 ? 1 : 0;
      } else if (g == 40) {
        EXPECT_EQ(ditherer.ChooseLevel(g, 120, levels, 3), 1) << "mode " << int(mode);
      }
    }
    EXPECT_EQ(bright, 40);
  }
  Ditherer floyd(kDitherFloyd, 64);
  double sum = 0;
  for (int y = 0; y < 8; ++y) {
    for (const int g : floyd.StartLine(y)) sum += levels[floyd.ChooseLevel(g, 60, levels, 3)];
  }
  EXPECT_NEAR(sum / (8 * 64), 60, 2);
  EXPECT_FALSE(Ditherer(kDitherBayer4, 8).Diffuses());
}

}  // namespace
}  // namespace chromaline::refine
