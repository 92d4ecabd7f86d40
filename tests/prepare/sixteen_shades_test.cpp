// Prepared grey pictures in 16 shades: every grey the preparation wrote, the odd luminances too,
// reaches the bitmap as its own luminance, so the files, and the view drawn from them, show white
// as white and a gradient in order, one-pass and refined, in every target mode.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "convert/conversion_run.h"
#include "convert/files_view.h"
#include "prepare/look.h"
#include "prepare/prepared_picture.h"
#include "support/png_fixtures.h"
#include "support/run_picture.h"
#include "support/temp_dir.h"

namespace chromaline {
namespace {

// The default palette's eight even greys, as RGB levels.
constexpr std::uint32_t kGreys[8] = {0, 73, 101, 129, 157, 185, 213, 241};

struct GreyPicture {
  const char* name;
  std::uint32_t (*level)(std::uint32_t x);
  int greys;      // the luminances prepared
  int rightmost;  // the luminance prepared and shown at its right end
};

const GreyPicture kPictures[] = {
    {"8 steps", [](std::uint32_t x) { return kGreys[x / 40]; }, 8, 14},
    {"gradient", [](std::uint32_t x) { return (x * 255 + 159) / 319; }, 16, 15},
};

struct ModeCase {
  const char* name;
  int mode;
  bool refine;
};

const ModeCase kModes[] = {
    {"GED-- refined (the drawing look)", kGedMinus, true},
    {"GED-- one-pass", kGedMinus, false},
    {"PGR refined", kPgr, true},
    {"DLI one-pass", kDli, false},
};

// The grey picture as `prepare --look drawing --colors 16` writes it.
PreparedPicture Prepared(const GreyPicture& picture, Settings& settings) {
  test::TempDir dir;
  const auto file = dir / "grey.png";
  test::WritePng(file, test::IndexedSpec(
                           320, 240, test::GreyPalette(256),
                           [&](std::uint32_t x, std::uint32_t, int) { return picture.level(x); }));
  return PrepareWithLook(PictureInput::File(file), Look::Drawing, {}, PrepareSettings{}, settings)
      .picture;
}

TEST(SixteenShadesTest, PreparedGreysShowTheirOwnLuminancesInOrder) {
  for (const GreyPicture& picture : kPictures) {
    for (const ModeCase& m : kModes) {
      SCOPED_TRACE(std::string(picture.name) + ", " + m.name);
      Settings s;
      command::gr9(s);
      command::targetMode(s, m.mode);
      const PreparedPicture prepared = Prepared(picture, s);
      s.refine = m.refine;
      RunFiles files;
      auto preview = std::make_unique<PreviewBitmap>();
      const RunResult r = test::RunPicture(s, {ToPngPicture(prepared), "grey.png"}, 0,
                                           RunTargets::InMemory(files), *preview);
      ASSERT_EQ(r.windowEnd, 240);
      const std::vector<std::uint8_t> shown = DecodeWindowFiles(s, files.bitmap, files.raster, 240);
      int wrong = 0, previewWrong = 0;
      for (int y = 0; y < 240; ++y) {
        int luminance = 0;
        for (int x = 0; x < kSourceWidth; ++x) {
          const std::size_t i = std::size_t(y) * kSourceWidth + std::size_t(x);
          const std::uint8_t want = prepared.pixels[i], got = shown[i];
          // A grey shows as itself; anything shows a grey no darker than the pixels before it.
          const bool right = got < 16 && (want >= 16 || got == want) && got >= luminance;
          wrong += right ? 0 : 1;
          luminance = got < 16 ? got : luminance;
          previewWrong += preview->Pixel(x, y) == RgbOnly(s.CurrentPalette[got]) ? 0 : 1;
        }
      }
      EXPECT_EQ(wrong, 0);
      EXPECT_EQ(previewWrong, 0) << "the view shows what the files hold";
      EXPECT_EQ(shown[319], picture.rightmost) << "white shows white";
      std::array<bool, 256> prepared16{};
      for (const std::uint8_t c : prepared.pixels) prepared16[c] = true;
      EXPECT_EQ(std::count(prepared16.begin(), prepared16.begin() + 16, true), picture.greys)
          << "a gradient is prepared in all sixteen greys, odd ones too";
    }
  }
}

// A smooth grey gradient prepared as a photo (Refine and the dither within the registers) is
// dithered among all sixteen luminances the segment shows, towards the picture before its
// reduction: seen from afar, every stretch of it keeps its own lightness.
TEST(SixteenShadesTest, DitherReachesEveryLuminanceOfTheSmoothPicture) {
  test::TempDir dir;
  const auto file = dir / "gradient.png";
  test::WritePng(file, test::IndexedSpec(320, 240, test::GreyPalette(256),
                                         [](std::uint32_t x, std::uint32_t y, int) {
                                           return (x * 200 + y * 55) / 319 % 256;
                                         }));
  Settings s;
  command::gr9(s);
  const PreparedPicture prepared =
      PrepareWithLook(PictureInput::File(file), Look::Photo, {}, PrepareSettings{}, s).picture;
  ASSERT_TRUE(s.refine);
  ASSERT_EQ(s.ditherRegisters, kDitherFloyd);
  RunFiles files;
  auto preview = std::make_unique<PreviewBitmap>();
  test::RunPicture(s, {ToPngPicture(prepared), "gradient.png"}, 0, RunTargets::InMemory(files),
                   *preview);
  const std::vector<std::uint8_t> shown = DecodeWindowFiles(s, files.bitmap, files.raster, 240);
  std::array<bool, 256> used{};
  for (const std::uint8_t c : shown) used[c] = true;
  int luminances = 0;
  for (int l = 0; l < 16; ++l) luminances += used[l] ? 1 : 0;
  EXPECT_GE(luminances, 15) << "the odd luminances too";
  // The lightness of 16 x 16 blocks, shown against the picture before its reduction.
  const auto lightness = [](ColorValue c) {
    return 0.299 * RedOf(c) + 0.587 * GreenOf(c) + 0.114 * BlueOf(c);
  };
  double worst = 0;
  for (int by = 0; by < 240; by += 16) {
    for (int bx = 0; bx < kSourceWidth; bx += 16) {
      double want = 0, got = 0;
      for (int y = by; y < by + 16; ++y) {
        for (int x = bx; x < bx + 16; ++x) {
          const std::size_t i = std::size_t(y) * kSourceWidth + std::size_t(x);
          want += lightness(prepared.fullColour[i]);
          got += lightness(RgbOnly(s.CurrentPalette[shown[i]]));
        }
      }
      worst = std::max(worst, std::abs(want - got) / 256);
    }
  }
  EXPECT_LT(worst, 4.5);
}

}  // namespace
}  // namespace chromaline
