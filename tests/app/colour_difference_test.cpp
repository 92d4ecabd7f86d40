#include "convert/colour_difference.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/run_request.h"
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
  for (const char* name : {"output.mic", "output.rcl", "output.mch", "output_diff.bmp"}) {
    EXPECT_EQ(ReadFileBytes(measured / name), ReadFileBytes(plain / name)) << name;
  }
  const PreviewBitmap black;
  SourcePicture source;
  EXPECT_EQ(MeanColourDifference(Settings{}, source, 0, 240, black), 0.0);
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
    EXPECT_LE(refinedRun.colourDifference->written, refinedRun.colourDifference->onePass) << c.name;
  }
}

}  // namespace
}  // namespace chromaline::app
