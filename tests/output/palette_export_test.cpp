/*
 * Checks the exported palette text line by line: three heading lines, then 256 colour lines, with
 * CR LF after each. CrLfLines splits the text and checks its line ends on the way, so the tests
 * can compare plain strings at fixed indices. The last two tests go through SavePaletteFile into a
 * temporary folder and look at the file written, the error thrown and what is left in the folder.
 */
#include "output/palette_export.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/file_error.h"
#include "support/temp_dir.h"

namespace chromaline {
namespace {

// Indices passed to BuiltinPalette; the colours expected below belong to these two palettes.
constexpr int kTwr = 2, kBrennet = 4;

// The lines of a CR LF text; fails the test on a bare CR or LF or on a missing final CR LF.
std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "text does not end with CR LF";
      break;
    }
    const std::string line = text.substr(start, end - start);
    // The search above stops at the first whole pair, so a lone break before it stays inside the
    // line: "a\rb\r\n" gives "a\rb", which is reported here.
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "stray line break in " << line;
    lines.push_back(line);
    start = end + 2;
  }
  return lines;
}

TEST(PaletteExportTest, TwrExport) {
  const std::vector<std::string> lines = CrLfLines(PaletteExportText(BuiltinPalette(kTwr)));
  // 3 heading lines and 256 colour lines; stopping here keeps the fixed indices below inside the
  // vector.
  ASSERT_EQ(lines.size(), 259u);
  EXPECT_EQ(lines[0], "JASC-PAL");
  EXPECT_EQ(lines[1], "0100");
  EXPECT_EQ(lines[2], "256");
  EXPECT_EQ(lines[3], "0 0 0");
  EXPECT_EQ(lines[4], "73 73 73");
  EXPECT_EQ(lines[5], "101 101 101");
  EXPECT_EQ(lines[6], "129 129 129");
  EXPECT_EQ(lines[3 + 9], "120 63 0");   // colour number 18: hue 1, luminance 2 (783F00)
  EXPECT_EQ(lines[130], "255 247 137");  // colour number 254
  for (std::size_t i = 131; i < lines.size(); ++i) EXPECT_EQ(lines[i], "0 0 0") << "line " << i + 1;
}

TEST(PaletteExportTest, BrennetDiffersFromTwrOnlyInTheFirstColourLine) {
  const std::vector<std::string> twr = CrLfLines(PaletteExportText(BuiltinPalette(kTwr)));
  std::vector<std::string> brennet = CrLfLines(PaletteExportText(BuiltinPalette(kBrennet)));
  ASSERT_EQ(brennet.size(), 259u);
  EXPECT_EQ(brennet[3], "45 45 45");
  // With the one differing line made equal, comparing the vectors covers the other 258 lines.
  brennet[3] = twr[3];
  EXPECT_EQ(brennet, twr);
}

TEST(PaletteExportTest, WritesOnlyEvenEntriesInDecimal) {
  Palette p;
  // Odd entries get a colour that none of the expected lines has. In even ones red rises while
  // green falls, so a swapped channel or a wrong entry shows: entry 10 must give "10 245 7" on
  // line index 8.
  for (int i = 0; i < 256; ++i) p[i] = (i % 2) ? MakeColor(1, 2, 3) : MakeColor(i, 255 - i, 7);
  const std::vector<std::string> lines = CrLfLines(PaletteExportText(p));
  ASSERT_EQ(lines.size(), 259u);
  for (int k = 0; k < 128; ++k) {
    EXPECT_EQ(lines[3 + k], std::to_string(2 * k) + ' ' + std::to_string(255 - 2 * k) + " 7");
  }
}

TEST(PaletteExportTest, SaveWritesTheTextAndReplacesAnOldFile) {
  test::TempDir dir;
  {
    std::ofstream old(dir / "atari.pal", std::ios::binary);
    old << std::string(20000, 'x');  // longer than the export: must not survive as a tail
  }
  SavePaletteFile(dir.path(), BuiltinPalette(kTwr));
  const std::vector<unsigned char> bytes = test::ReadFileBytes(dir / "atari.pal");
  const std::string expected = PaletteExportText(BuiltinPalette(kTwr));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
  EXPECT_EQ(expected.substr(expected.size() - 7), "0 0 0\r\n");
}

TEST(PaletteExportTest, UnwritableTargetThrowsFileErrorNamingTheFile) {
  test::TempDir dir;
  std::filesystem::create_directory(dir / "atari.pal");
  // Two ways to fail: the folder does not exist, or a directory already has the file's name.
  const std::filesystem::path targets[] = {dir / "missing", dir.path()};
  for (const std::filesystem::path& target : targets) {
    try {
      SavePaletteFile(target, BuiltinPalette(kTwr));
      ADD_FAILURE() << "no error for " << target;
    } catch (const FileError& e) {
      EXPECT_EQ(e.file(), target / "atari.pal");
      EXPECT_NE(std::string(e.what()).find("atari.pal"), std::string::npos) << e.what();
    }
  }
  // The failed saves must neither create the missing folder nor remove the directory in the way.
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "atari.pal"));
}

}  // namespace
}  // namespace chromaline
