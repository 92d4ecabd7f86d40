// The editor file shows what the window shows: output.mch, decoded with the colour tables
// reloaded every line and with the registers carried over from line to line, against the
// preview of the same run, for the 6502 in the 4- and 9-colour modes.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "convert/conversion_run.h"
#include "convert/line_timing.h"
#include "support/editor_file_renderer.h"
#include "support/png_fixtures.h"
#include "support/run_picture.h"
#include "support/temp_dir.h"

namespace chromaline {
namespace {

namespace fs = std::filesystem;
using test::TableReading;

constexpr TableReading kReadings[] = {TableReading::kReloadedEveryLine, TableReading::kCarriedOver};

const char* NameOf(TableReading reading) {
  return reading == TableReading::kReloadedEveryLine ? "tables reloaded" : "registers carried";
}

struct Fixture {
  std::string name;
  fs::path file;
  int windowStart = 0;
};

enum class Background { kSolid, kLoose, kRestart };

struct Case {
  int colours = 4;
  int mode = kGedMinus;
  int offset = 0;
  Background background = Background::kSolid;
  bool predication = false;
  bool automatic = false;
};

Settings SettingsOf(const Case& c) {
  Settings s;
  if (c.colours == 9) command::gr10(s);
  command::targetMode(s, c.mode);
  command::tune(s, c.offset + 1);
  if (c.background == Background::kLoose) command::bkg_const(s);
  if (c.background == Background::kRestart) command::raster_reload(s);
  if (c.predication) command::raster_predication(s);
  if (c.automatic) command::automatic(s);
  return s;
}

// Every 6502 setting of the pixel mode that can change the file's colours or their timing.
std::vector<Case> CasesOf(int colours) {
  std::vector<Case> cases;
  for (int mode : {kGedPlus, kDli, kGedMinus, kPgr}) {
    for (int offset = 0; offset < (mode == kDli ? 1 : kOffsetCount); ++offset) {
      for (Background b : {Background::kSolid, Background::kLoose, Background::kRestart}) {
        if (b == Background::kRestart && colours != 4) continue;
        // DLI keeps "Solid color" on and "Predication" off: the window allows nothing else.
        if (mode == kDli && b == Background::kLoose) continue;
        for (bool predication : {false, true}) {
          if (mode == kDli && predication) continue;
          cases.push_back({colours, mode, offset, b, predication});
        }
      }
    }
  }
  return cases;
}

std::string Describe(const Fixture& f, const Case& c) {
  const char* modes[] = {"", "GED+", "DLI", "GED--", "PGR"};
  const char* backgrounds[] = {"solid", "loose", "restart"};
  return f.name + ", " + std::to_string(c.colours) + " colours, " + modes[c.mode] + ", +" +
         std::to_string(c.offset) + ", " + backgrounds[int(c.background)] +
         (c.predication ? ", predication" : "");
}

// Pixels where the editor file and the preview differ: x + 320 * line, for the window's lines
// that hold picture rows.
struct Comparison {
  std::vector<int> differences[2];  // by reading
  bool readingsAgree = false;       // both readings show the same picture
};

class EditorFilePreviewTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    pictures_ = std::make_unique<test::TempDir>();
    fixtures_ = {{"sunset", fs::path(CHROMALINE_EXAMPLES) / "sunset.png", 0}};
    const fs::path photo = *pictures_ / "photo.png";
    test::WritePng(photo, test::PhotoLikeSpec(260, 7));
    fixtures_.push_back({"photo at row 0", photo, 0});
    // Scrolled: the last 20 lines of the window lie below the picture.
    fixtures_.push_back({"photo at row 40", photo, 40});
  }
  static void TearDownTestSuite() { pictures_.reset(); }

  Comparison Compare(const Fixture& f, const Case& c) {
    Settings s = SettingsOf(c);
    auto preview = std::make_unique<PreviewBitmap>();
    const RunResult r = test::RunPicture(s, f.file, f.windowStart, out_.path(), *preview);
    EXPECT_EQ(r.status, RunStatus::Converted);
    const std::vector<unsigned char> mch = test::ReadFileBytes(out_ / "output.mch");
    const int lines = std::min(kWindowLines, r.pictureHeight - f.windowStart);
    Comparison result;
    std::vector<std::uint8_t> shown[2];
    for (int k = 0; k < 2; ++k) {
      shown[k] = test::RenderEditorFile(mch, kReadings[k]);
      for (int line = 0; line < lines; ++line) {
        for (int x = 0; x < test::kRenderWidth; ++x) {
          const ColorValue colour = RgbOnly(s.CurrentPalette[shown[k][line * 320 + x]]);
          if (colour != preview->Pixel(x, f.windowStart + line)) {
            result.differences[k].push_back(x + 320 * line);
          }
        }
      }
    }
    result.readingsAgree = shown[0] == shown[1];
    return result;
  }

  static std::vector<Fixture> fixtures_;
  static std::unique_ptr<test::TempDir> pictures_;
  test::TempDir out_;
};

std::vector<Fixture> EditorFilePreviewTest::fixtures_;
std::unique_ptr<test::TempDir> EditorFilePreviewTest::pictures_;

// With "Restart at next line" in DLI mode the restart colours reach the line only through the
// tables: the line program holds no restart stores outside PGR mode, and the file's last five
// bytes, which mark the tables to reload every line, are all 0 in DLI mode.
bool CarriedReadingSeesRestart(const Case& c) {
  return !(c.background == Background::kRestart && c.mode == kDli);
}

TEST_F(EditorFilePreviewTest, FourColourFileShowsThePreviewUnderBothReadings) {
  for (const Fixture& f : fixtures_) {
    for (const Case& c : CasesOf(4)) {
      SCOPED_TRACE(Describe(f, c));
      const Comparison result = Compare(f, c);
      EXPECT_EQ(result.differences[0].size(), 0u) << NameOf(kReadings[0]);
      if (CarriedReadingSeesRestart(c)) {
        EXPECT_EQ(result.differences[1].size(), 0u) << NameOf(kReadings[1]);
      }
    }
  }
}

// The segment borders of the 6502 are 2 pixels off the 4-pixel grid, so a 4x1 pixel that
// straddles a border is stored once, with the register chosen for its left half, while the
// preview maps its right half again with the colours of the new segment. Those right halves
// are the fringe; they can differ from the preview whatever the tables hold.
std::vector<bool> FringeColumns(const Case& c) {
  std::vector<bool> fringe(kSourceWidth, false);
  if (c.mode == kDli) return fringe;
  int edge = 0;
  for (int s = 0; s < 5; ++s) {
    edge += Segments6502[c.offset][s] + (s == 0 && c.mode == kGedPlus ? 4 : 0);
    for (int x = edge; x % 4 != 0; ++x) fringe[x] = true;
  }
  return fringe;
}

TEST_F(EditorFilePreviewTest, NineColourFileShowsThePreviewOutsideTheFringe) {
  for (const Fixture& f : fixtures_) {
    for (const Case& c : CasesOf(9)) {
      SCOPED_TRACE(Describe(f, c));
      const Comparison result = Compare(f, c);
      const std::vector<bool> fringe = FringeColumns(c);
      for (int k = 0; k < 2; ++k) {
        int outside = 0;
        for (int p : result.differences[k]) outside += fringe[p % 320] ? 0 : 1;
        EXPECT_EQ(outside, 0) << NameOf(kReadings[k]);
      }
    }
  }
}

TEST_F(EditorFilePreviewTest, NineColourFringeIsTheRightHalfOfPixelsAcrossABorder) {
  const Case c{9, kGedMinus, 0, Background::kSolid, false};
  const std::vector<bool> fringe = FringeColumns(c);
  std::vector<int> columns;
  for (int x = 0; x < kSourceWidth; ++x) {
    if (fringe[x]) columns.push_back(x);
  }
  EXPECT_EQ(columns, (std::vector<int>{14, 15, 78, 79, 158, 159, 206, 207, 254, 255}));
  // The photo has colour changes right at the borders: the fringe is there to see, the same in
  // both readings, and nowhere else.
  const Comparison result = Compare(fixtures_[1], c);
  EXPECT_GT(result.differences[0].size(), 0u);
  EXPECT_EQ(result.differences[0], result.differences[1]);
  for (int p : result.differences[0]) ASSERT_TRUE(fringe[p % 320]) << "pixel " << p;
}

// "Auto" picks the offset line by line, but the file has one timing byte, so the lines whose
// offset differs from it show their changes at other pixels than the preview. The file still
// reads the same both ways.
TEST_F(EditorFilePreviewTest, WithAutoBothReadingsShowTheSamePicture) {
  for (const Fixture& f : fixtures_) {
    for (Case c : CasesOf(4)) {
      if (c.offset != 2 || c.predication || !CarriedReadingSeesRestart(c)) continue;
      c.automatic = true;
      SCOPED_TRACE(Describe(f, c) + ", auto");
      EXPECT_TRUE(Compare(f, c).readingsAgree);
      c.colours = 9;
      if (c.background != Background::kRestart) {
        EXPECT_TRUE(Compare(f, c).readingsAgree);
      }
    }
  }
}

}  // namespace
}  // namespace chromaline
