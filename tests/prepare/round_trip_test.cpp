// A prepared picture goes into the existing loader unchanged: written as a PNG and read back,
// or handed over in memory, it loads, its remap is the identity, and it converts to the same
// files either way.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/file_error.h"
#include "convert/conversion_run.h"
#include "output/file_names.h"
#include "prepare/prepared_picture.h"
#include "source/png_reader.h"
#include "source/source_picture.h"
#include "support/png_fixtures.h"
#include "support/run_picture.h"
#include "support/temp_dir.h"
#include "support/vips_pictures.h"

namespace chromaline {
namespace {

struct Mode {
  std::string name;
  void (*apply)(Settings&);
  DitherKind dither;
};

const std::vector<Mode>& Modes() {
  static const std::vector<Mode> modes = {
      {"2x1, plain", [](Settings&) {}, DitherKind::None},
      {"2x1, Floyd-Steinberg", [](Settings&) {}, DitherKind::FloydSteinberg},
      {"9 colours, CIE76, Atkinson",
       [](Settings& s) {
         command::gr10(s);
         command::distance(s, 2);
       },
       DitherKind::Atkinson},
      {"16 shades, Bayer 8",
       [](Settings& s) {
         command::gr9(s);
         command::palette(s, 5);
       },
       DitherKind::Bayer8},
      {"65816, Euclid, Jarvis",
       [](Settings& s) {
         command::cpu65816(s);
         command::distance(s, 3);
       },
       DitherKind::JarvisJudiceNinke},
  };
  return modes;
}

std::vector<std::vector<unsigned char>> OutputFiles(const std::filesystem::path& dir) {
  std::vector<std::vector<unsigned char>> files;
  for (const char* name :
       {kBitmapFileName, kRasterFileName, kTargetFileName, kDifferenceFileName}) {
    files.push_back(test::ReadFileBytes(dir / name));
  }
  return files;
}

TEST(RoundTripTest, PreparedPicturesLoadWithAnIdentityRemapAndConvertAlikeFromFileOrMemory) {
  test::TempDir dir;
  const std::filesystem::path photo = dir / "photo.jpg";
  test::WriteBytes(photo, test::Encode(test::PhotoLike(1200, 900), ".jpg"));
  for (const Mode& m : Modes()) {
    SCOPED_TRACE(m.name);
    Settings settings;
    m.apply(settings);
    PrepareSettings prep;
    prep.dither = m.dither;
    const PreparedPicture prepared = PreparePicture(photo, prep, settings);
    const std::filesystem::path png = dir / "prepared.png";
    WritePreparedPng(png, prepared);

    auto preview = std::make_unique<PreviewBitmap>();
    SourcePicture loaded;
    ASSERT_EQ(LoadSourcePicture(png, settings, *preview, loaded), LoadStatus::Loaded);
    EXPECT_EQ(loaded.height, 240);
    int odd = 0;
    for (int i = 0; i < 256; ++i) {
      if (loaded.ColorHistogram[i] == 0) continue;
      // 16 shades show the odd luminances too: such a pixel remaps to the nearest even colour
      // (what a register holds) and is matched as its own colour.
      if (i % 2 == 1) {
        ++odd;
        continue;
      }
      EXPECT_EQ(loaded.RemappedPalette[i], prepared.palette[i]) << "index " << i;
    }
    EXPECT_EQ(odd > 0, settings.SixteenShades());
    // Grouping changed nothing: every group already held one colour.
    EXPECT_EQ(loaded.pixels, prepared.pixels);

    const std::filesystem::path fromFile = dir / "from_file", fromMemory = dir / "from_memory";
    std::filesystem::create_directories(fromFile);
    std::filesystem::create_directories(fromMemory);
    Settings s1 = settings, s2 = settings;
    auto preview1 = std::make_unique<PreviewBitmap>(), preview2 = std::make_unique<PreviewBitmap>();
    const RunResult r1 = test::RunPicture(s1, png, 0, fromFile, *preview1);
    const RunResult r2 =
        test::RunPicture(s2, {ToPngPicture(prepared), "prepared.png"}, 0, fromMemory, *preview2);
    ASSERT_EQ(r1.status, RunStatus::Converted);
    ASSERT_EQ(r2.status, RunStatus::Converted);
    EXPECT_EQ(r1.sourceColors, r2.sourceColors);
    EXPECT_EQ(r1.backgroundIndex, r2.backgroundIndex);
    EXPECT_EQ(r1.convertedCounts, r2.convertedCounts);
    EXPECT_EQ(r1.matchedPixels, r2.matchedPixels);
    EXPECT_EQ(r1.fileName, r2.fileName);
    EXPECT_EQ(OutputFiles(fromFile), OutputFiles(fromMemory));
    EXPECT_EQ(preview1->bytes(), preview2->bytes());
  }
}

TEST(RoundTripTest, ThePngHoldsAll256AtariColoursAndThePixels) {
  PreparedPicture p;
  p.height = 3;
  p.palette = BuiltinPalette(7);
  for (int i = 0; i < kSourceWidth * 3; ++i) p.pixels.push_back(std::uint8_t((i / 2 * 2) % 256));
  const std::vector<std::uint8_t> bytes = EncodePreparedPng(p, "p.png");
  PngPicture read;
  ASSERT_TRUE(ReadPngMemory(
      bytes.data(), bytes.size(), "p.png", [](const PngHeader&) { return true; }, read));
  EXPECT_EQ(read.header.colorType, 3);
  EXPECT_EQ(read.header.bitDepth, 8);
  EXPECT_EQ(read.header.width, 320u);
  EXPECT_EQ(read.header.height, 3u);
  EXPECT_EQ(read.palette, std::vector<ColorValue>(p.palette.begin(), p.palette.end()));
  EXPECT_EQ(read.pixels, p.pixels);
  EXPECT_EQ(ToPngPicture(p).palette, read.palette);
}

TEST(RoundTripTest, AFailedWriteLeavesNothingBehindAndTheOldFileAsItWas) {
  test::TempDir dir;
  PreparedPicture p;
  p.height = 1;
  p.pixels.assign(kSourceWidth, 0);
  // A folder stands where the file goes: the rename fails after the bytes are written.
  std::filesystem::create_directories(dir / "taken.png" / "inside");
  EXPECT_THROW(WritePreparedPng(dir / "taken.png", p), FileError);
  EXPECT_THROW(WritePreparedPng(dir / "missing" / "out.png", p), FileError);
  EXPECT_EQ(test::EntryNames(dir.path()), std::vector<std::string>{"taken.png"});
  EXPECT_TRUE(std::filesystem::exists(dir / "taken.png" / "inside"));
  // A successful write replaces an older file whole.
  test::WriteBytes(dir / "out.png", {1, 2, 3});
  WritePreparedPng(dir / "out.png", p);
  EXPECT_EQ(test::ReadFileBytes(dir / "out.png"), EncodePreparedPng(p, "out.png"));
}

}  // namespace
}  // namespace chromaline
