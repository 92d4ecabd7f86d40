// The texts a run shows, made from what RunConversion returns.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "convert/conversion_run.h"
#include "report/status_texts.h"
#include "support/png_fixtures.h"
#include "support/run_picture.h"
#include "support/temp_dir.h"

namespace chromaline {
namespace {

namespace fs = std::filesystem;

// Builds the source text at the moment the run reports the loaded picture, so a test can compare
// it with the one RunTextsOf makes from the finished result.
class SourceTextObserver : public RunObserver {
 public:
  // Only a reference is kept, so the Settings object has to outlive the observer.
  explicit SourceTextObserver(const Settings& settings) : settings_(settings) {}
  void SourceLoaded(const SourcePicture& picture, const PreviewBitmap&) override {
    status = SourceStatusText(picture, settings_);
  }
  std::string status;

 private:
  const Settings& settings_;
};

class RunTextsTest : public ::testing::Test {
 protected:
  // Leaves the RunResult in the fixture, so a test can check its status beside the returned texts.
  RunTexts Run(int height, int windowStart) {
    const fs::path file = input / "pic.png";
    test::WritePng(file, test::PhotoLikeSpec(std::uint32_t(height)));
    auto preview = std::make_unique<PreviewBitmap>();
    result = test::RunPicture(settings, file, windowStart, output.path(), *preview, &observer);
    return RunTextsOf(result, settings);
  }

  test::TempDir input, output;
  Settings settings;
  // Binds to the settings member, which is declared above it and is therefore destroyed after it.
  SourceTextObserver observer{settings};
  RunResult result;
};

TEST_F(RunTextsTest, ConvertedRunShowsAllThree) {
  const RunTexts texts = Run(260, 0);
  EXPECT_EQ(texts.outputLabel, "Output: Y = 0");
  // rfind with position 0 can match only at the very start, so a result of 0 means the text begins
  // with this prefix.
  EXPECT_EQ(texts.runStatus.rfind("Colors: ", 0), 0u);
  EXPECT_NE(texts.runStatus.find(" %) ; CPU: 6502 Classic (+0 cycle) ; Pixel: 2x1"),
            std::string::npos);
  EXPECT_EQ(observer.status, texts.sourceStatus);
  EXPECT_EQ(texts.sourceStatus.rfind("Colors: ", 0), 0u);
}

TEST_F(RunTextsTest, WindowAtTheEndShowsNoColours) {
  // The window starts at row 30 of a 30-row picture, just past the last row 29. That still counts
  // as a run with texts, but no pixel is counted; one row further, 31, gives WindowBelowPicture.
  const RunTexts texts = Run(30, 30);
  EXPECT_EQ(texts.outputLabel, "Output: Y = 30");
  EXPECT_EQ(texts.runStatus.rfind("Colors: 0 (0.00 %) ; ", 0), 0u);
}

TEST_F(RunTextsTest, WindowBelowThePictureShowsTheSourceOnly) {
  const RunTexts texts = Run(30, 31);
  // ASSERT rather than EXPECT, because the checks below describe this status only.
  ASSERT_EQ(result.status, RunStatus::WindowBelowPicture);
  EXPECT_FALSE(texts.sourceStatus.empty());
  EXPECT_EQ(observer.status, texts.sourceStatus);
  EXPECT_TRUE(texts.outputLabel.empty());
  EXPECT_TRUE(texts.runStatus.empty());
}

TEST_F(RunTextsTest, RefusedPictureShowsNothing) {
  // The five bytes carry a .png name but cannot hold a PNG signature, which is eight bytes long.
  test::WriteBytes(input / "notes.png", {'h', 'e', 'l', 'l', 'o'});
  auto preview = std::make_unique<PreviewBitmap>();
  result = test::RunPicture(settings, input / "notes.png", 0, output.path(), *preview);
  const RunTexts texts = RunTextsOf(result, settings);
  EXPECT_TRUE(texts.sourceStatus.empty());
  EXPECT_TRUE(texts.runStatus.empty());
}

}  // namespace
}  // namespace chromaline
