#include "convert/colour_difference.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/run_request.h"
#include "colour/palettes.h"
#include "settings/settings.h"
#include "support/png_fixtures.h"
#include "support/temp_dir.h"

namespace chromaline::app {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;

class ColourDifferenceTest : public ::testing::Test {
 protected:
  ColourDifferenceTest() { test::WritePng(picture, test::PhotoLikeSpec(260)); }

  RunResult RunIn(const fs::path& dir, const Settings& settings, bool measure) {
    RunRequest request{picture, settings, 10, dir};
    request.measureColourDifference = measure;
    auto preview = std::make_unique<PreviewBitmap>();
    return app::Run(request, *preview);
  }

  test::TempDir input, plain, measured, refined;
  const fs::path picture = input / "pic.png";
};

// Measuring changes nothing the run writes; without a refiner the one-pass figure is the
// written one, and an empty window measures 0.
TEST_F(ColourDifferenceTest, MeasuredOnRequestWithoutChangingTheFiles) {
  const RunResult unasked = RunIn(plain.path(), Settings{}, false);
  EXPECT_FALSE(unasked.colourDifference.has_value());
  const RunResult asked = RunIn(measured.path(), Settings{}, true);
  ASSERT_TRUE(asked.colourDifference.has_value());
  EXPECT_GT(asked.colourDifference->written, 0.0);
  EXPECT_EQ(asked.colourDifference->onePass, asked.colourDifference->written);
  EXPECT_GT(asked.colourDifference->writtenPerPixel, 0.0);
  EXPECT_EQ(asked.colourDifference->onePassPerPixel, asked.colourDifference->writtenPerPixel);
  for (const char* name : {"output.mic", "output.rcl", "output.mch", "output_diff.bmp"}) {
    EXPECT_EQ(ReadFileBytes(measured / name), ReadFileBytes(plain / name)) << name;
  }
  const PreviewBitmap black;
  SourcePicture source;
  EXPECT_EQ(MeanColourDifference(Settings{}, source, 0, 240, black), 0.0);
  EXPECT_EQ(MeanSeenDifference(source, 0, 240, black), 0.0);
}

// With Refine the one-pass figure is exactly what a run without Refine shows, also in the
// 16-shade mode, whose view shows what the files hold; the written figure is never higher.
TEST_F(ColourDifferenceTest, RefineReportsTheOnePassFigureBesideItsOwn) {
  struct Case {
    const char* name;
    void (*set)(Settings&);
  };
  const Case cases[] = {
      {"4 colours", [](Settings&) {}},
      {"16 shades", [](Settings& s) { command::gr9(s); }},
  };
  for (const Case& c : cases) {
    Settings s;
    c.set(s);
    const RunResult onePass = RunIn(plain.path(), s, true);
    s.refine = true;
    s.refineEffort = 4000;
    const RunResult refinedRun = RunIn(refined.path(), s, true);
    ASSERT_TRUE(onePass.colourDifference && refinedRun.colourDifference) << c.name;
    EXPECT_EQ(refinedRun.colourDifference->onePass, onePass.colourDifference->written) << c.name;
    EXPECT_EQ(refinedRun.colourDifference->onePassPerPixel,
              onePass.colourDifference->writtenPerPixel)
        << c.name;
    // Refine lowers the per-pixel figure, which is what it scores without a dither.
    EXPECT_LE(refinedRun.colourDifference->writtenPerPixel,
              refinedRun.colourDifference->onePassPerPixel)
        << c.name;
  }
}

// A prepared picture: black and near-white groups in a checkerboard, which the 4 colours show
// exactly, reduced from a flat grey. Pixel by pixel the window matches its own colours; the
// figure shown measures it, blurred, against the grey it was reduced from where the run holds
// that, and against its own colours otherwise.
TEST(SeenDifferenceTest, MeasuredAgainstThePictureBeforeItsReduction) {
  const Palette twr = BuiltinPalette(kDefaultPalette);
  const auto prepared = [&](std::optional<int> grey) {
    PngPicture png;
    png.header = {kSourceWidth, 40, 3, 8, false};
    for (const ColorValue c : twr) png.palette.push_back(RgbOnly(c));
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < kSourceWidth; ++x) png.pixels.push_back((x / 2 + y) % 2 ? 0x0E : 0x00);
    }
    if (grey) png.fullColour.assign(png.pixels.size(), MakeColor(*grey, *grey, *grey));
    return png;
  };
  struct Case {
    const char* name;
    std::optional<int> grey;
    double low, high;  // the seen figure's range
  };
  const Case cases[] = {
      {"from the grey it mixes to", 120, 0, 3},
      {"from a much darker grey", 30, 20, 100},
      {"no colours before the reduction", std::nullopt, 0, 0.01},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    RunRequest request{PictureSource(prepared(c.grey), "checker.png"), Settings{}, 0, dir.path()};
    request.measureColourDifference = true;
    auto preview = std::make_unique<PreviewBitmap>();
    const RunResult r = app::Run(request, *preview);
    ASSERT_TRUE(r.colourDifference) << c.name;
    EXPECT_EQ(r.colourDifference->writtenPerPixel, 0.0) << c.name;
    EXPECT_GE(r.colourDifference->written, c.low) << c.name;
    EXPECT_LE(r.colourDifference->written, c.high) << c.name;
  }
}

}  // namespace
}  // namespace chromaline::app
