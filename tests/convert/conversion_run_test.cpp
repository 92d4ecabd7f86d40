/*
 * Runs whole conversions on small generated pictures in temporary folders and checks the result,
 * the observer's calls, the caller's settings and the four output files. A run checks its
 * arguments, loads the picture, tells the observer, places the window and then writes. The failure
 * tests put old files in the output folder first, so that a run which stops early can be shown to
 * have left them alone. Other tests repeat the load and the conversion with WindowConverter and
 * compare its bytes with those on disk.
 */
#include "convert/conversion_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/file_error.h"
#include "convert/window_converter.h"
#include "output/target_file.h"
#include "support/png_fixtures.h"
#include "support/run_picture.h"
#include "support/temp_dir.h"

namespace chromaline {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;
using test::ReadFileBytes;

const char* const kOutputs[] = {"output.mic", "output.rcl", "output.mch", "output_diff.bmp"};

// Keeps what the run reports once a picture is loaded. The -1 defaults cannot be mistaken for a
// real count or index, and calls adds up over all runs of one test.
class RecordingObserver : public RunObserver {
 public:
  void SourceLoaded(const SourcePicture& picture, const PreviewBitmap&) override {
    ++calls;
    height = picture.height;
    usedColors = picture.UsedColors;
    backgroundIndex = picture.BackgroundIndex;
  }
  int calls = 0;
  int height = 0;
  int usedColors = -1;
  int backgroundIndex = -1;
};

class ConversionRunTest : public ::testing::Test {
 protected:
  fs::path Picture(int height, std::uint32_t seed = 1) {
    const fs::path file = input / "pic.png";
    test::WritePng(file, test::PhotoLikeSpec(std::uint32_t(height), seed));
    return file;
  }
  // Passes the fixture's own settings, which a run may change, and a new preview that stays in the
  // member for later comparison. The preview is created before the run, so it exists even when the
  // run throws.
  RunResult Run(const fs::path& picture, int windowStart) {
    preview = std::make_unique<PreviewBitmap>();
    return test::RunPicture(settings, picture, windowStart, output.path(), *preview, &observer);
  }
  // Fills the output folder with files that a run must leave alone.
  void OldFiles() {
    for (const char* name : kOutputs) test::WriteBytes(output / name, {'o', 'l', 'd'});
  }
  void ExpectOldFiles() {
    for (const char* name : kOutputs)
      EXPECT_EQ(ReadFileBytes(output / name), Bytes({'o', 'l', 'd'})) << name;
  }
  Bytes File(const char* name) const { return ReadFileBytes(output / name); }

  test::TempDir input, output;
  Settings settings;
  std::unique_ptr<PreviewBitmap> preview;
  RecordingObserver observer;
};

// The texts made from these figures are tested in tests/report.
TEST_F(ConversionRunTest, WritesAllFourFilesAndTheFigures) {
  OldFiles();
  const RunResult result = Run(Picture(260), 0);
  ASSERT_EQ(result.status, RunStatus::Converted);
  EXPECT_TRUE(result.filesWritten());
  EXPECT_EQ(result.loadStatus, LoadStatus::Loaded);
  // The picture has 260 rows, so a window from row 0 is full and ends at 240.
  EXPECT_EQ(result.windowEnd, 240);
  EXPECT_EQ(result.pictureHeight, 260);
  EXPECT_EQ(result.fileName, "pic.png");
  EXPECT_EQ(observer.calls, 1);
  EXPECT_EQ(observer.height, 260);
  EXPECT_EQ(observer.usedColors, result.sourceColors);
  EXPECT_EQ(observer.backgroundIndex, result.backgroundIndex);
  EXPECT_GT(result.sourceColors, 1);
  // Every converted pixel is counted once; at most all of them keep their colour.
  std::uint64_t converted = 0;
  for (const std::uint32_t count : result.convertedCounts) converted += count;
  EXPECT_EQ(converted, 240u * 320u);
  EXPECT_GT(result.matchedPixels, 0u);
  EXPECT_LE(result.matchedPixels, converted);

  const Bytes mic = File("output.mic"), rcl = File("output.rcl");
  // 240 lines of 40 bytes.
  EXPECT_EQ(mic.size(), 9600u);
  ASSERT_EQ(rcl.size(), 5769u);
  EXPECT_EQ(Bytes(rcl.begin(), rcl.begin() + 5), Bytes({0, 0, 0, 1, 1}));
  // Rebuilt from the two files just read, so the three files must agree with each other as well as
  // with the settings.
  const auto mch = BuildTargetFile(mic, rcl, settings);
  EXPECT_EQ(File("output.mch"), Bytes(mch.begin(), mch.end()));
  // The difference picture covers all 260 rows, not just the window: 320 * 260 * 3 = 249600 bytes
  // of pixels, plus the BMP headers.
  EXPECT_GT(File("output_diff.bmp").size(), 320u * 260 * 3);
}

// What lands on disk is what the engine computes from the same loaded picture.
TEST_F(ConversionRunTest, FilesHoldTheEngineOutput) {
  command::gr10(settings);
  command::cpu65816(settings);
  settings.raster_predication = true;
  const fs::path file = Picture(300, 4);
  // A full window from row 200 would end at 440; it is cut at the picture's last row, 300.
  ASSERT_EQ(Run(file, 200).windowEnd, 300);

  // A second load with its own preview, so that the engine's result owes nothing to the run. The
  // previews are compared after Convert, which covers both loading and converting.
  PreviewBitmap fresh;
  SourcePicture picture;
  ASSERT_EQ(LoadSourcePicture(file, settings, fresh, picture), LoadStatus::Loaded);
  WindowConverter window(settings, picture, fresh);
  window.Convert(200);
  EXPECT_EQ(File("output.mic"), Bytes(window.BitmapBytes().begin(), window.BitmapBytes().end()));
  EXPECT_EQ(File("output.rcl"), Bytes(window.RasterBytes().begin(), window.RasterBytes().end()));
  EXPECT_EQ(File("output.rcl").size(), 66974u);
  EXPECT_EQ(fresh.bytes(), preview->bytes());
}

TEST_F(ConversionRunTest, SolidColourOffClearsRestartInTheCallersSettings) {
  settings.bkg_const = false;
  settings.raster_reload = true;
  ASSERT_EQ(Run(Picture(10), 0).status, RunStatus::Converted);
  // The run clears the flag in the caller's object, not in a private copy.
  EXPECT_FALSE(settings.raster_reload);
  const Bytes rcl = File("output.rcl");
  EXPECT_EQ(rcl.size(), 5769u);
  EXPECT_EQ(rcl[0], 0);
  EXPECT_EQ(rcl[3], 0);
}

TEST_F(ConversionRunTest, WindowAtTheEndConvertsNothingButWritesEverything) {
  // A start equal to the height is still accepted and gives a window of no lines, 30 to 30; the
  // bitmap is written at full size, all zero. Row 31, in the next test, is the first start
  // refused.
  const RunResult result = Run(Picture(30), 30);
  ASSERT_EQ(result.status, RunStatus::Converted);
  EXPECT_EQ(result.windowEnd, 30);
  EXPECT_EQ(result.matchedPixels, 0u);
  EXPECT_EQ(File("output.mic"), Bytes(9600, 0));
  EXPECT_EQ(File("output.rcl").size(), 5769u);
}

TEST_F(ConversionRunTest, WindowBelowThePictureTouchesNoFile) {
  OldFiles();
  const RunResult result = Run(Picture(30), 31);
  EXPECT_EQ(result.status, RunStatus::WindowBelowPicture);
  EXPECT_FALSE(result.filesWritten());
  // The picture is loaded and reported before the window is found to lie below it, so the source
  // figures are filled in although nothing is converted.
  EXPECT_EQ(observer.calls, 1);
  EXPECT_EQ(result.sourceColors, observer.usedColors);
  EXPECT_EQ(result.matchedPixels, 0u);
  ExpectOldFiles();
}

TEST_F(ConversionRunTest, RefusedPictureTouchesNoFile) {
  OldFiles();
  test::WriteBytes(input / "note.png", {'h', 'e', 'l', 'l', 'o'});
  RunResult result = Run(input / "note.png", 0);
  EXPECT_EQ(result.status, RunStatus::PictureRefused);
  EXPECT_EQ(result.loadStatus, LoadStatus::NotPng);

  // One pixel narrower than the 320 of a line. Like the text file above, it is refused through the
  // status and not by an exception.
  test::WritePng(input / "small.png", test::IndexedSpec(319, 10, test::GreyPalette(16)));
  result = Run(input / "small.png", 0);
  EXPECT_EQ(result.status, RunStatus::PictureRefused);
  EXPECT_EQ(result.loadStatus, LoadStatus::Unsupported);
  // Counts both runs: a refused picture is never reported to the observer.
  EXPECT_EQ(observer.calls, 0);
  ExpectOldFiles();
}

TEST_F(ConversionRunTest, DamagedPictureIsAnErrorAndTouchesNoFile) {
  OldFiles();
  auto png = test::EncodePng(test::PhotoLikeSpec(20));
  test::DamageChunkData(png, "IDAT");
  test::WriteBytes(input / "bad.png", png);
  // Unlike a refused picture, a file that is damaged or cannot be opened ends the run with an
  // exception.
  EXPECT_THROW(Run(input / "bad.png", 0), FileError);
  EXPECT_THROW(Run(input / "missing.png", 0), FileError);
  ExpectOldFiles();
}

// A bad output folder, or a folder where a file goes, is found before any file is emptied.
TEST_F(ConversionRunTest, UnusableOutputIsFoundBeforeAnyFileIsEmptied) {
  const fs::path picture = Picture(10);
  // RunPicture is called directly here, so the preview that Run would create has to be made first.
  preview = std::make_unique<PreviewBitmap>();
  EXPECT_THROW(test::RunPicture(settings, picture, 0, output / "nowhere", *preview), FileError);

  OldFiles();
  // The old file has to go before a folder can take its name. The other three must keep their old
  // bytes, which shows that every target is checked before the first one is emptied.
  fs::remove(output / "output_diff.bmp");
  fs::create_directory(output / "output_diff.bmp");
  try {
    Run(picture, 0);
    ADD_FAILURE() << "no error";
  } catch (const FileError& e) {
    EXPECT_EQ(e.file(), output / "output_diff.bmp");
  }
  for (const char* name : {"output.mic", "output.rcl", "output.mch"}) {
    EXPECT_EQ(File(name), Bytes({'o', 'l', 'd'})) << name;
  }
}

TEST_F(ConversionRunTest, RefusesImpossibleArguments) {
  const fs::path picture = Picture(10);
  EXPECT_THROW(Run(picture, -1), std::invalid_argument);
  settings.TuneOffset = 9;
  EXPECT_THROW(Run(picture, 0), std::invalid_argument);
  // Back to valid settings, so that the line count is the only thing wrong in the calls below.
  settings = Settings{};
  int loads = 0;
  // Counts its calls to show that bad arguments are refused before the picture is loaded.
  const PictureLoader load = [&loads](const Settings&, PreviewBitmap&, SourcePicture&) {
    ++loads;
    return LoadStatus::NotPng;
  };
  // One below the smallest window and one above the largest. The preview passed here was left by
  // the Run calls above.
  for (int lines : {0, kWindowLines + 1}) {
    EXPECT_THROW(
        RunConversion(settings, load, 0, output.path(), *preview, nullptr, nullptr, false, lines),
        std::invalid_argument)
        << lines;
  }
  EXPECT_EQ(loads, 0);
  EXPECT_FALSE(fs::exists(output / "output.mic"));
}

// A refiner that replaces nothing, and says it replaced the result or not.
class SayingRefiner : public WindowRefiner {
 public:
  explicit SayingRefiner(bool replaced) : replaced_(replaced) {}
  bool Refine(const ConvertedWindow&, WindowOutput) const override { return replaced_; }

 private:
  bool replaced_;
};

// The run tells the layout in which its view shows every converted line: with "Auto" each
// line's own, which output.rcl does not hold, unless a refined window replaced them in the
// header's layout or the 16-shade view shows the files in it.
TEST_F(ConversionRunTest, TellsTheOffsetOfEveryLineOfTheFiles) {
  const fs::path file = Picture(100, 6);
  command::automatic(settings);
  command::tune(settings, 5);  // +4 cycle
  PreviewBitmap fresh;
  SourcePicture picture;
  ASSERT_EQ(LoadSourcePicture(file, settings, fresh, picture), LoadStatus::Loaded);
  WindowConverter window(settings, picture, fresh);
  window.Convert(20);
  ASSERT_EQ(window.LineOffsets().size(), 80u);
  // If every line had chosen 4 by itself, the lines' own offsets could not be told from the
  // header's, and the checks below would prove nothing.
  ASSERT_NE(window.LineOffsets(), std::vector<std::uint8_t>(80, 4));
  const PictureLoader load = [&file](const Settings& s, PreviewBitmap& into, SourcePicture& p) {
    return LoadSourcePicture(file, s, into, p);
  };
  EXPECT_EQ(Run(file, 20).lineOffsets, window.LineOffsets());
  settings.refine = true;
  for (const bool replaced : {false, true}) {
    const SayingRefiner refiner(replaced);
    const RunResult r =
        RunConversion(settings, load, 20, output.path(), *preview, nullptr, &refiner);
    // The refiner's answer alone decides: on true all 80 lines report the header's offset, on
    // false each keeps the one chosen for it.
    EXPECT_EQ(r.lineOffsets, replaced ? std::vector<std::uint8_t>(80, 4) : window.LineOffsets());
  }
  settings.refine = false;
  // "Auto" is still on, yet every line reports the header's 4 in the 16-shade mode.
  command::gr9(settings);
  EXPECT_EQ(Run(file, 20).lineOffsets, std::vector<std::uint8_t>(80, 4));
}

// A combination that no command produces would write a header that contradicts the status
// line: it is refused before any file is touched, and the caller's settings stay as they were.
TEST_F(ConversionRunTest, RefusesUnreachableSettingsBeforeTouchingAnything) {
  const fs::path picture = Picture(10);
  OldFiles();
  command::cpu65816(settings);
  settings.TargetMode = kDli;
  settings.bkg_const = false;
  // A run that accepted these settings would clear this flag because the solid colour is off, so
  // finding it unchanged shows that the refusal comes first.
  settings.raster_reload = true;
  const Settings given = settings;
  EXPECT_THROW(Run(picture, 0), std::invalid_argument);
  EXPECT_EQ(settings, given);
  ExpectOldFiles();
}

}  // namespace
}  // namespace chromaline
