// The executable of a converted window, run on an emulated Atari: every pixel of the window on
// the emulated screen must have the preview's colour, for every setting the executable covers
// ("Auto" among them, whose lines each have a layout of their own),
// on a drawing, a prepared photo and a window in the middle of a 1600-line picture, converted
// in one pass, refined, and refined with dithering; and prepared greys in 16 shades, each at its
// own luminance.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/line_segments.h"
#include "convert/conversion_run.h"
#include "output/atari_executable.h"
#include "output/file_names.h"
#include "output/intermediate_files.h"
#include "prepare/look.h"
#include "prepare/prepared_picture.h"
#include "settings/settings.h"
#include "support/png_fixtures.h"
#include "support/run_picture.h"
#include "support/temp_dir.h"

namespace chromaline {
namespace {

namespace fs = std::filesystem;

// The emulated screen: 240 lines of 384 half colour clocks holding Atari colour numbers; the
// display list's first line is line 0, and source pixel x sits at byte 32 + x.
constexpr std::size_t kScreenWidth = 384;
constexpr std::size_t kPlayfieldLeft = 32;
// Enough frames for the emulator's loader to finish and one whole frame to be drawn.
constexpr int kFrames = 60;

std::vector<unsigned char> EmulatedScreen(const fs::path& xex, const fs::path& dir) {
  const fs::path raw = dir / "screen.raw";
  const std::string command = std::string("\"") + CHROMALINE_A8SCREEN + "\" --frames " +
                              std::to_string(kFrames) + " \"" + xex.string() + "\" \"" +
                              raw.string() + "\"";
  if (std::system(command.c_str()) != 0) return {};
  return test::ReadFileBytes(raw);
}

// The picture a case converts, and the window it converts.
struct Picture {
  const char* name;
  std::shared_ptr<const PngPicture> png;
  int windowStart;
};

PngPicture Decoded(const fs::path& file) {
  PngPicture png;
  ReadPng(
      file, [](const PngHeader&) { return true; }, png);
  return png;
}

const std::vector<Picture>& Pictures() {
  static const std::vector<Picture> pictures = [] {
    test::TempDir dir;
    test::WritePng(dir / "tall.png", test::PhotoLikeSpec(1600, 7));
    const PreparedPicture photo =
        PreparePicture(fs::path(CHROMALINE_PHOTO), PrepareSettings{}, Settings{});
    return std::vector<Picture>{
        {"drawing",
         std::make_shared<PngPicture>(Decoded(fs::path(CHROMALINE_EXAMPLES) / "sunset.png")), 0},
        {"photo", std::make_shared<PngPicture>(ToPngPicture(photo)), 0},
        {"tall", std::make_shared<PngPicture>(Decoded(dir / "tall.png")), 680},
    };
  }();
  return pictures;
}

enum class Schedule { OnePass, Refined, Dithered };

struct ScreenCase {
  int mode;  // kGedMinus, kPgr, kDli, kGedPlus
  int offset;
  bool solid;
  bool restart;
  bool shades = false;     // the 16-shade pixel mode, else 4 colours
  bool automatic = false;  // "Auto": every line converted with the offset that suits it
};

Settings SettingsOf(const ScreenCase& c, Schedule schedule) {
  Settings s;
  if (c.shades) command::gr9(s);
  command::targetMode(s, c.mode);
  command::tune(s, c.offset + 1);
  if (!c.solid) command::bkg_const(s);
  if (c.restart) command::raster_reload(s);
  if (c.automatic) command::automatic(s);
  if (schedule != Schedule::OnePass) {
    s.refine = true;
    s.refineEffort = 100'000;  // a small search: a different schedule is all it must give
  }
  if (schedule == Schedule::Dithered) s.ditherRegisters = kDitherFloyd;
  return s;
}

std::string CaseName(const ScreenCase& c) {
  const char* mode = c.mode == kPgr       ? "pgr"
                     : c.mode == kDli     ? "dli"
                     : c.mode == kGedPlus ? "gedplus"
                                          : "gedminus";
  return std::string(mode) + "_offset" + std::to_string(c.offset) +
         (c.solid ? "_solid" : "_nosolid") + (c.restart ? "_restart" : "") +
         (c.shades ? "_shades" : "") + (c.automatic ? "_auto" : "");
}

// Pixels of the window whose colour on the emulated screen is not the preview's.
struct Mismatch {
  int count = 0;
  std::string first;
};

Mismatch Compare(const std::vector<unsigned char>& screen, const PreviewBitmap& preview,
                 const Palette& palette, int windowStart, int windowEnd) {
  Mismatch m;
  for (int line = 0; line < windowEnd - windowStart; ++line) {
    for (int x = 0; x < kSourceWidth; ++x) {
      const unsigned char shown = screen[line * kScreenWidth + kPlayfieldLeft + x];
      if (palette[shown] == preview.Pixel(x, windowStart + line)) continue;
      if (m.count++ == 0) {
        m.first = "line " + std::to_string(line) + " x " + std::to_string(x) + " shows colour " +
                  std::to_string(shown);
      }
    }
  }
  return m;
}

class EmulatedScreenTest : public testing::TestWithParam<ScreenCase> {};

TEST_P(EmulatedScreenTest, ShowsThePreviewInEveryPixelOfTheWindow) {
  for (const Picture& picture : Pictures()) {
    for (const Schedule schedule : {Schedule::OnePass, Schedule::Refined, Schedule::Dithered}) {
      SCOPED_TRACE(std::string(picture.name) + " schedule " +
                   std::to_string(static_cast<int>(schedule)));
      test::TempDir dir;
      Settings s = SettingsOf(GetParam(), schedule);
      ASSERT_FALSE(ExecutableRefusal(s));
      auto preview = std::make_unique<PreviewBitmap>();
      const RunResult r = test::RunPicture(s, {*picture.png, picture.name}, picture.windowStart,
                                           dir.path(), *preview);
      ASSERT_TRUE(r.filesWritten());
      const fs::path xex = dir / "picture.xex";
      const ScreenCase& c = GetParam();
      if (c.automatic && schedule == Schedule::OnePass && !c.shades && c.mode != kDli) {
        // The window has lines in every layout.
        EXPECT_EQ(std::set<std::uint8_t>(r.lineOffsets.begin(), r.lineOffsets.end()).size(), 6u);
      }
      WriteAtariExecutable(s, OutputNamesFor(dir.path()), xex, r.lineOffsets);
      const std::vector<unsigned char> screen = EmulatedScreen(xex, dir.path());
      ASSERT_EQ(screen.size(), 240 * kScreenWidth);
      const Mismatch m = Compare(screen, *preview, s.CurrentPalette, r.windowStart, r.windowEnd);
      EXPECT_EQ(m.count, 0) << m.first;
    }
  }
}

// Every offset in both bitmap modes and in GED+, "Solid color" on and off and restart records
// among them, and DLI mode, with 4 colours and with 16 shades; and the bitmap modes and GED+ with
// "Auto".
std::vector<ScreenCase> Cases() {
  std::vector<ScreenCase> cases;
  for (const int mode : {kGedMinus, kPgr}) {
    for (int offset = 0; offset < 6; ++offset) {
      const int kind = (offset + mode) % 3;
      cases.push_back({mode, offset, kind != 2, kind == 1});
    }
  }
  cases.push_back({kDli, 0, true, false});
  cases.push_back({kDli, 3, true, false});  // DLI mode takes offset 0 whatever is chosen
  for (int offset = 0; offset < 6; ++offset) {
    cases.push_back({offset % 2 ? kPgr : kGedMinus, offset, offset % 3 != 2, false, true});
  }
  cases.push_back({kDli, 0, true, false, true});
  // GED+, whose borders lie one cycle right of the bitmap modes': every offset, "Solid color"
  // on and off, a restart, 4 colours and 16 shades.
  for (int offset = 0; offset < 6; ++offset) {
    cases.push_back({kGedPlus, offset, offset % 2 == 0, offset == 2});
  }
  cases.push_back({kGedPlus, 1, true, false, true});
  cases.push_back({kGedPlus, 4, false, false, true});
  // "Auto": every line has the layout that suits it, whatever the Offset menu says (which the
  // refined windows, and the 16-shade view, are made in).
  for (int offset = 0; offset < 6; ++offset) {
    const int kind = (offset + 1) % 3;
    cases.push_back({offset % 2 ? kGedMinus : kPgr, offset, kind != 2, kind == 1, false, true});
  }
  cases.push_back({kPgr, 4, false, false, true, true});
  // GED+ with "Auto", "Solid color" on (with restarts) and off.
  cases.push_back({kGedPlus, 3, true, true, false, true});
  cases.push_back({kGedPlus, 0, false, false, false, true});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Covered, EmulatedScreenTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<ScreenCase>& info) {
                           return CaseName(info.param);
                         });

// Every timing offset after every other, as "Auto" gives lines their own: lines 2i and 2i + 1
// take offsets i / 6 and i % 6. Each line starts with three new colours in COLPF0 to COLPF2
// (shown by the first byte of the line, pixels of 0, 1, 2 and 3) and changes the background,
// which the rest of the line shows, at each of its borders: every change must land on its
// own layout's border pixel, in the bitmap modes and in GED+ (whose borders lie 4 pixels
// further right).
class EmulatedLineLayoutsTest : public testing::TestWithParam<int> {};

TEST_P(EmulatedLineLayoutsTest, EveryOffsetAfterEveryOtherPutsEachChangeOnItsBorder) {
  Settings s;
  command::targetMode(s, GetParam());
  command::automatic(s);
  command::bkg_const(s);  // the background changes at the borders
  const int shift = s.GedPlusShift();
  std::vector<std::uint8_t> offsets(kWindowLines);
  std::vector<std::uint8_t> bitmap(kBitmapFileSize, 0);
  const auto header = RasterHeader(s);
  std::vector<std::uint8_t> raster(header.begin(), header.end());
  raster.insert(raster.end(), {0, 0, 0, 0});
  auto playfield = [](int line, int k) { return std::uint8_t((line * 14 + k * 100 + 16) & 0xFE); };
  // A line starts with the background the line before ended with.
  auto background = [](int line, int seg) { return std::uint8_t((line * 10 + 2 * seg) & 0xFE); };
  for (int line = 0; line < kWindowLines; ++line) {
    const int i = (line / 2) % 36;
    offsets[line] = static_cast<std::uint8_t>(line % 2 ? i % 6 : i / 6);
    bitmap[std::size_t(line) * kBitmapLineBytes] = 0x1B;
    for (int seg = 0; seg < kSegments6502; ++seg) {
      raster.insert(raster.end(), {playfield(line, 0), playfield(line, 1), playfield(line, 2),
                                   background(line, seg)});
    }
  }
  test::TempDir dir;
  const fs::path xex = dir / "layouts.xex";
  test::WriteBytes(xex, BuildAtariExecutable(s, bitmap, raster, offsets));
  const std::vector<unsigned char> screen = EmulatedScreen(xex, dir.path());
  ASSERT_EQ(screen.size(), 240 * kScreenWidth);
  int wrong = 0;
  std::string first;
  for (int line = 0; line < kWindowLines; ++line) {
    int segment = 0, end = Segments6502[offsets[line]][0] + shift;
    for (int x = 0; x < kSourceWidth; ++x) {
      while (x >= end) end += Segments6502[offsets[line]][++segment];
      const int k = x < 8 ? (x / 2) % 4 : 0;
      const std::uint8_t want = k == 0 ? background(line, segment) : playfield(line, k - 1);
      const unsigned char shown = screen[line * kScreenWidth + kPlayfieldLeft + x];
      if (shown == want) continue;
      if (wrong++ == 0) {
        first = "line " + std::to_string(line) + " (offset " + std::to_string(offsets[line]) +
                " after " + std::to_string(offsets[line > 0 ? line - 1 : 0]) + ") x " +
                std::to_string(x) + " shows " + std::to_string(shown) + ", not " +
                std::to_string(want);
      }
    }
  }
  EXPECT_EQ(wrong, 0) << first;
}

INSTANTIATE_TEST_SUITE_P(Modes, EmulatedLineLayoutsTest, testing::Values(kGedMinus, kGedPlus),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(info.param == kGedPlus ? "gedplus" : "gedminus");
                         });

// Grey pictures prepared for 16 shades (the default palette's eight even greys in steps, and a
// smooth gradient in all sixteen greys) show on the screen every grey at its own luminance, in
// order.
TEST(EmulatedGreysTest, PreparedGreysShowTheirOwnLuminancesInOrder) {
  constexpr std::uint32_t kGreys[8] = {0, 73, 101, 129, 157, 185, 213, 241};
  const std::function<std::uint32_t(std::uint32_t)> levels[] = {
      [&](std::uint32_t x) { return kGreys[x / 40]; },
      [](std::uint32_t x) { return (x * 255 + 159) / 319; }};
  for (const auto& level : levels) {
    test::TempDir dir;
    test::WritePng(dir / "grey.png", test::IndexedSpec(320, 240, test::GreyPalette(256),
                                                       [&](std::uint32_t x, std::uint32_t, int) {
                                                         return level(x);
                                                       }));
    Settings s;
    command::gr9(s);
    const PreparedPicture prepared =
        PrepareWithLook(PictureInput::File(dir / "grey.png"), Look::Drawing, {}, {}, s).picture;
    auto preview = std::make_unique<PreviewBitmap>();
    const RunResult r =
        test::RunPicture(s, {ToPngPicture(prepared), "grey.png"}, 0, dir.path(), *preview);
    ASSERT_TRUE(r.filesWritten());
    const fs::path xex = dir / "grey.xex";
    WriteAtariExecutable(s, OutputNamesFor(dir.path()), xex);
    const std::vector<unsigned char> screen = EmulatedScreen(xex, dir.path());
    ASSERT_EQ(screen.size(), 240 * kScreenWidth);
    int wrong = 0;
    for (int y = 0; y < 240; ++y) {
      int luminance = 0;
      for (int x = 0; x < kSourceWidth; ++x) {
        const unsigned char want = prepared.pixels[std::size_t(y) * kSourceWidth + x];
        const unsigned char got = screen[y * kScreenWidth + kPlayfieldLeft + x];
        wrong += got < 16 && (want >= 16 || got == want) && got >= luminance ? 0 : 1;
        luminance = got < 16 ? got : luminance;
      }
    }
    EXPECT_EQ(wrong, 0);
    // The steps end at grey 14 (241); the gradient's white is grey 15 (255), an odd luminance.
    EXPECT_EQ(screen[kPlayfieldLeft + 319], prepared.pixels[319]) << "white shows white";
    EXPECT_GE(prepared.pixels[319], 14);
  }
}

}  // namespace
}  // namespace chromaline
