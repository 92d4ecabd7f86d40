// The window shows what the files hold: the run's preview against output.mic + output.rcl and
// against output.mch, each decoded by the tests' own decoders, in the 16-shade mode (one-pass
// and refined, on a picture in Atari order and on others), in every mode and CPU of 4 colours,
// and with "Auto", whose share of the view the run reports.

#include "convert/files_view.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "colour/distance.h"
#include "convert/conversion_run.h"
#include "report/status_texts.h"
#include "support/atari_pictures.h"
#include "support/editor_file_renderer.h"
#include "support/png_fixtures.h"
#include "support/run_picture.h"
#include "support/temp_dir.h"

namespace chromaline {
namespace {

namespace fs = std::filesystem;
using test::TableReading;

constexpr std::uint64_t kEffort = 300'000;

struct Picture {
  std::string name;
  fs::path file;
  bool atariOrder = false;
};

struct FinishedRun {
  Settings settings;
  RunResult result;
  std::unique_ptr<PreviewBitmap> preview = std::make_unique<PreviewBitmap>();
  std::vector<std::uint8_t> mic, rcl, mch;
};

class FilesViewTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<test::TempDir>();
    test::WritePng(*dir_ / "ordered.png", test::AtariOrderedSpec(250));
    test::WritePng(*dir_ / "photo.png", test::PhotoLikeSpec(200, 3));
    pictures_ = {{"Atari-ordered", *dir_ / "ordered.png", true},
                 {"sunset", fs::path(CHROMALINE_EXAMPLES) / "sunset.png", false},
                 {"photo", *dir_ / "photo.png", false}};
  }
  static void TearDownTestSuite() { dir_.reset(); }

  FinishedRun Convert(const Picture& picture, const Settings& settings, int windowStart = 0) {
    FinishedRun run;
    run.settings = settings;
    run.result =
        test::RunPicture(run.settings, picture.file, windowStart, out_.path(), *run.preview);
    EXPECT_TRUE(run.result.filesWritten());
    run.mic = test::ReadFileBytes(out_ / "output.mic");
    run.rcl = test::ReadFileBytes(out_ / "output.rcl");
    run.mch = test::ReadFileBytes(out_ / "output.mch");
    return run;
  }

  // Pixels of the window's picture rows where `shown` (colour numbers) and the view differ.
  static int Differences(const FinishedRun& run, const std::vector<std::uint8_t>& shown) {
    int differences = 0;
    const int lines = run.result.windowEnd - run.result.windowStart;
    for (int line = 0; line < lines; ++line) {
      for (int x = 0; x < test::kRenderWidth; ++x) {
        const ColorValue colour = RgbOnly(run.settings.CurrentPalette[shown[line * 320 + x]]);
        differences += colour != run.preview->Pixel(x, run.result.windowStart + line) ? 1 : 0;
      }
    }
    return differences;
  }

  static int FromIntermediateFiles(const FinishedRun& run) {
    return Differences(run,
                       test::RenderIntermediateFiles(run.mic, run.rcl, run.settings.ColorCount(),
                                                     run.settings.TargetMode));
  }

  static std::unique_ptr<test::TempDir> dir_;
  static std::vector<Picture> pictures_;
  test::TempDir out_;
};

std::unique_ptr<test::TempDir> FilesViewTest::dir_;
std::vector<Picture> FilesViewTest::pictures_;

struct ShadeCase {
  std::string name;
  int mode = kGedMinus;
  int offset = 0;
  bool cpu6502 = true;
  bool solid = true;
  bool refine = false;
};

Settings SettingsOf(const ShadeCase& c) {
  Settings s;
  command::gr9(s);
  command::targetMode(s, c.mode);
  command::tune(s, c.offset + 1);
  if (!c.cpu6502) command::cpu65816(s);
  if (!c.solid) command::bkg_const(s);
  s.refine = c.refine;
  s.refineEffort = kEffort;
  return s;
}

const std::vector<ShadeCase> kShadeCases = {
    {"GED--", kGedMinus},
    {"GED+ +3", kGedPlus, 3},
    {"DLI", kDli},
    {"PGR +5 loose", kPgr, 5, true, false},
    {"65816", kGedMinus, 0, false},
    {"GED-- refined", kGedMinus, 0, true, true, true},
    {"GED+ +2 refined", kGedPlus, 2, true, true, true},
    {"DLI refined", kDli, 0, true, true, true},
    {"65816 refined", kPgr, 1, false, true, true},
};

TEST_F(FilesViewTest, SixteenShadesShowWhatTheFilesHold) {
  for (const Picture& picture : pictures_) {
    for (const ShadeCase& c : kShadeCases) {
      SCOPED_TRACE(picture.name + ", " + c.name);
      const FinishedRun run = Convert(picture, SettingsOf(c));
      EXPECT_EQ(FromIntermediateFiles(run), 0);
      if (c.cpu6502) {
        for (TableReading reading :
             {TableReading::kReloadedEveryLine, TableReading::kCarriedOver}) {
          EXPECT_EQ(Differences(run, test::RenderEditorFile(run.mch, reading)), 0) << int(reading);
        }
      }
      EXPECT_EQ(run.result.shadesReadTruly, picture.atariOrder);
      // The match figure counts the pixels the files show in their remapped colour.
      SourcePicture loaded;
      auto scratch = std::make_unique<PreviewBitmap>();
      LoadSourcePicture(picture.file, run.settings, *scratch, loaded);
      const FilesAgreement agreement = CompareWithFiles(
          run.settings, loaded, 0, run.result.windowEnd, run.mic, run.rcl, *run.preview);
      EXPECT_EQ(agreement.shownAsView, agreement.pixels);
      EXPECT_EQ(run.result.matchedPixels, agreement.shownAsPicture);
    }
  }
}

// A pixel whose colour is a shade of its segment's hue shows exactly that colour: its stored bits
// are chosen by what the display shows (record OR bits), so a register whose index is odd but
// whose source colour is an even neighbour's is never taken for it, and a pixel whose own colour
// is an odd entry of the palette shows that entry, not the even one it remaps to.
TEST_F(FilesViewTest, SixteenShadesShowEveryShadeOfTheSegmentsHueExactly) {
  const Picture& picture = pictures_[0];
  for (const ShadeCase& c : kShadeCases) {
    if (c.refine) continue;  // Refine serves a whole group, not its stored pixel
    SCOPED_TRACE(c.name);
    const FinishedRun run = Convert(picture, SettingsOf(c));
    SourcePicture loaded;
    auto scratch = std::make_unique<PreviewBitmap>();
    LoadSourcePicture(picture.file, run.settings, *scratch, loaded);
    const std::vector<std::uint8_t> shown =
        DecodeWindowFiles(run.settings, run.mic, run.rcl, run.result.windowEnd);
    int inHue = 0, wrong = 0;
    for (int y = 0; y < run.result.windowEnd; ++y) {
      for (int x = 0; x < kSourceWidth; x += 4) {  // the stored pixel of every group
        // In Atari order a source index is its colour number.
        const std::uint8_t index = loaded.Row(y)[x];
        const ColorValue own = loaded.OwnColour(index);
        const std::uint8_t got = shown[std::size_t(y) * kSourceWidth + std::size_t(x)];
        if (index >> 4 != got >> 4) continue;
        ++inHue;
        wrong += RgbOnly(run.settings.CurrentPalette[got]) == own ? 0 : 1;
      }
    }
    EXPECT_GT(inHue, 1000);
    EXPECT_EQ(wrong, 0);
  }
}

// The 16-shade mode changes what is shown, never what is written: the files are those of the
// run's own schedule, byte for byte, whether or not the picture reads truly.
TEST_F(FilesViewTest, SixteenShadeFilesAreTheSchedulesOwn) {
  const FinishedRun run = Convert(pictures_[1], SettingsOf(kShadeCases[0]));
  SourcePicture picture;
  auto scratch = std::make_unique<PreviewBitmap>();
  Settings s = run.settings;
  LoadSourcePicture(pictures_[1].file, s, *scratch, picture);
  // Each segment shows shades of one hue: sunset's colours were not chosen among them, so the
  // files show a picture far from its colours.
  EXPECT_FALSE(PaletteInAtariOrder(s, picture));
  EXPECT_LT(run.result.matchedPixels, 240u * 320u / 2);
  const RunTexts texts = RunTextsOf(run.result, run.settings);
  EXPECT_EQ(texts.shadesNote, kShadesOrderText);
  EXPECT_NE(texts.runStatus.find("Pixel: 4x1 - GRAPHICS 9 / ANTIC 15 + GTIA 64"),
            std::string::npos);
  // The 9-colour mode neither reads nor says it.
  Settings nine;
  command::gr10(nine);
  const FinishedRun other = Convert(pictures_[1], nine);
  EXPECT_EQ(RunTextsOf(other.result, other.settings).shadesNote, "");
}

// 4 colours: the view is the files in every target mode and on both CPUs, one-pass.
TEST_F(FilesViewTest, FourColoursShowWhatTheFilesHoldOnEveryModeAndCpu) {
  for (const Picture& picture : pictures_) {
    for (int mode : {kGedPlus, kDli, kGedMinus, kPgr}) {
      for (bool cpu6502 : {true, false}) {
        if (mode == kDli && !cpu6502) continue;
        for (bool restart : {false, true}) {
          Settings s;
          command::targetMode(s, mode);
          command::tune(s, 4);
          if (!cpu6502) command::cpu65816(s);
          if (restart) command::raster_reload(s);
          SCOPED_TRACE(picture.name + ", mode " + std::to_string(mode) +
                       (cpu6502 ? ", 6502" : ", 65816") + (restart ? ", restart" : ""));
          EXPECT_EQ(FromIntermediateFiles(Convert(picture, s, 5)), 0);
        }
      }
    }
  }
}

// "Auto" converts each line with its own offset while the files record the Offset menu's: the
// run reports the share of the window the files show as the view does, and the tests' decoder
// finds the same share.
TEST_F(FilesViewTest, AutoReportsTheShareOfTheViewTheFilesShow) {
  for (const Picture& picture : pictures_) {
    for (int colours : {4, 9, 16}) {
      Settings s;
      if (colours == 9) command::gr10(s);
      if (colours == 16) command::gr9(s);
      command::tune(s, 3);
      command::automatic(s);
      SCOPED_TRACE(picture.name + ", " + std::to_string(colours) + " colours");
      const FinishedRun run = Convert(picture, s);
      const int lines = run.result.windowEnd - run.result.windowStart;
      const int differences = FromIntermediateFiles(run);
      EXPECT_EQ(run.result.windowPixels, std::uint32_t(lines * 320));
      EXPECT_EQ(run.result.filesShownAsView, run.result.windowPixels - std::uint32_t(differences));
      if (colours == 16) {
        EXPECT_EQ(differences, 0);  // the 16 shades are shown from the files
      }
      const std::string note = RunTextsOf(run.result, run.settings).autoNote;
      EXPECT_TRUE(note.starts_with("Auto: the files record the Offset menu's layout (+2 cycle)"))
          << note;
    }
  }
  // Without "Auto" the run says nothing about it.
  const FinishedRun plain = Convert(pictures_[0], Settings{});
  EXPECT_EQ(RunTextsOf(plain.result, plain.settings).autoNote, "");
}

}  // namespace
}  // namespace chromaline
