#include "output/atari_executable.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/file_error.h"
#include "output/intermediate_files.h"
#include "settings/settings.h"
#include "support/png_fixtures.h"
#include "support/temp_dir.h"

namespace chromaline {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The blocks of a binary load file by start address; fails the test on a malformed file.
std::map<int, Bytes> Blocks(const Bytes& xex) {
  std::map<int, Bytes> blocks;
  EXPECT_GE(xex.size(), 2u);
  EXPECT_EQ(xex[0], 0xFF);
  EXPECT_EQ(xex[1], 0xFF);
  std::size_t at = 2;
  while (at + 4 <= xex.size()) {
    const int start = xex[at] | xex[at + 1] << 8;
    const int end = xex[at + 2] | xex[at + 3] << 8;
    EXPECT_LE(start, end);
    at += 4;
    const std::size_t size = static_cast<std::size_t>(end - start + 1);
    EXPECT_LE(at + size, xex.size());
    blocks[start] = Bytes(xex.begin() + static_cast<std::ptrdiff_t>(at),
                          xex.begin() + static_cast<std::ptrdiff_t>(at + size));
    at += size;
  }
  EXPECT_EQ(at, xex.size());
  return blocks;
}

// A window whose lines all keep the colours of the first record, with the bitmap's byte n
// being n's low byte.
struct Window {
  Bytes bitmap = Bytes(kBitmapFileSize);
  Bytes raster;
  explicit Window(const Settings& s) {
    for (std::size_t i = 0; i < bitmap.size(); ++i) bitmap[i] = static_cast<std::uint8_t>(i);
    const auto header = RasterHeader(s);
    raster.assign(header.begin(), header.end());
    raster.resize(RasterFileSize(s), 0);
    for (std::size_t i = kRasterHeaderSize; i < raster.size(); ++i) raster[i] = 0x34;
  }
  // Sets byte `k` of colour record `record` of line `line` (4-colour records, no restart).
  void SetRecordByte(int line, int record, int k, std::uint8_t value) {
    raster[kRasterHeaderSize + 4 + static_cast<std::size_t>(line) * 24 + record * 4 + k] = value;
  }
};

TEST(AtariExecutableTest, LoadsTheBitmapADisplayListAndTheProgramAndRunsIt) {
  const Settings s;
  const Window w(s);
  const std::map<int, Bytes> blocks = Blocks(BuildAtariExecutable(s, w.bitmap, w.raster));
  // The bitmap in 4 KB blocks of whole lines: 102, 102 and 36 lines.
  ASSERT_TRUE(blocks.count(0x2000) && blocks.count(0x3000) && blocks.count(0x4000));
  EXPECT_EQ(blocks.at(0x2000), Bytes(w.bitmap.begin(), w.bitmap.begin() + 4080));
  EXPECT_EQ(blocks.at(0x3000), Bytes(w.bitmap.begin() + 4080, w.bitmap.begin() + 8160));
  EXPECT_EQ(blocks.at(0x4000), Bytes(w.bitmap.begin() + 8160, w.bitmap.end()));
  // 240 mode E lines, each loading its own line's address, then a jump back on vertical blank.
  const Bytes& list = blocks.at(0x4800);
  ASSERT_EQ(list.size(), 240u * 3 + 3);
  EXPECT_EQ((Bytes{list[0], list[1], list[2]}), (Bytes{0x4E, 0x00, 0x20}));
  EXPECT_EQ((Bytes{list[303], list[304], list[305]}), (Bytes{0x4E, 0xC8, 0x2F}));  // line 101
  EXPECT_EQ((Bytes{list[306], list[307], list[308]}), (Bytes{0x4E, 0x00, 0x30}));  // line 102
  EXPECT_EQ((Bytes{list[717], list[718], list[719]}), (Bytes{0x4E, 0x78, 0x45}));  // line 239
  EXPECT_EQ((Bytes{list[720], list[721], list[722]}), (Bytes{0x41, 0x00, 0x48}));
  ASSERT_TRUE(blocks.count(0x4C00));
  EXPECT_EQ(blocks.at(0x4C00)[0], 0x78);  // SEI
  EXPECT_EQ(blocks.at(0x02E0), (Bytes{0x00, 0x4C}));
}

// The colour stores of the program in the order it makes them, as (address, value) pairs:
// what a loaded register holds is followed through LDA/LDX/LDY immediate.
std::vector<std::pair<int, int>> Stores(const Bytes& code) {
  std::vector<std::pair<int, int>> stores;
  int a = 0, x = 0, y = 0;
  for (std::size_t i = 0; i < code.size();) {
    const std::uint8_t op = code[i];
    const int operand = i + 1 < code.size() ? code[i + 1] : 0;
    const int address = i + 2 < code.size() ? operand | code[i + 2] << 8 : 0;
    switch (op) {
      case 0xA9:
        a = operand;
        i += 2;
        break;
      case 0xA2:
        x = operand;
        i += 2;
        break;
      case 0xA0:
        y = operand;
        i += 2;
        break;
      case 0x8D:
      case 0x8E:
      case 0x8C:
        if (address >= 0xD012 && address <= 0xD01A) {
          stores.emplace_back(address, op == 0x8D ? a : op == 0x8E ? x : y);
        }
        i += 3;
        break;
      case 0xAD:
      case 0x4C:
        i += 3;
        break;
      case 0xC9:
      case 0xD0:
      case 0x24:
        i += 2;
        break;
      default:
        i += 1;
    }
  }
  return stores;
}

TEST(AtariExecutableTest, StoresEachLinesColoursBeforeItAndEachChangeAtItsBorder) {
  Settings s;
  command::bkg_const(s);  // the background may change too
  Window w(s);
  w.SetRecordByte(0, 2, 1, 0x56);  // line 0, border 2: register 2 (COLPF1)
  for (int r = 2; r < 6; ++r) w.SetRecordByte(0, r, 1, 0x56);
  w.SetRecordByte(0, 5, 3, 0x0E);  // line 0, border 5: the background
  const std::map<int, Bytes> blocks = Blocks(BuildAtariExecutable(s, w.bitmap, w.raster));
  const auto stores = Stores(blocks.at(0x4C00));
  ASSERT_EQ(stores.size(), 240u * 9);
  const std::vector<std::pair<int, int>> line0(stores.begin(), stores.begin() + 9);
  // Before the line: all four registers; then one store a border, a border without a change
  // storing COLPF0's own colour again.
  EXPECT_EQ(line0, (std::vector<std::pair<int, int>>{{0xD016, 0x34},
                                                     {0xD017, 0x34},
                                                     {0xD018, 0x34},
                                                     {0xD01A, 0x34},
                                                     {0xD016, 0x34},
                                                     {0xD017, 0x56},
                                                     {0xD016, 0x34},
                                                     {0xD016, 0x34},
                                                     {0xD01A, 0x0E}}));
  // Line 1 starts from its own first record.
  EXPECT_EQ(stores[9], (std::pair<int, int>{0xD016, 0x34}));
}

TEST(AtariExecutableTest, RefusesWhatItCannotShowWithAReason) {
  struct Case {
    const char* name;
    void (*change)(Settings&);
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"65816", command::cpu65816, {"6502"}},
      // What the artist would see on the machine, how far it is from the preview, and what to
      // choose instead.
      {"9 colours",
       command::gr10,
       {"shifted one colour clock", "wrong colours where the colour registers change",
        "about 13 % of its pixels (up to 19 % on photos) would differ from the preview",
        "4 colours or 16 shades", "editor file (.mch)"}},
      {"Auto", command::automatic, {"\"Auto\""}},
  };
  for (const Case& c : cases) {
    Settings s;
    c.change(s);
    const auto refusal = ExecutableRefusal(s);
    ASSERT_TRUE(refusal) << c.name;
    for (const std::string& words : c.words) {
      EXPECT_NE(refusal->find(words), std::string::npos) << c.name << ": " << *refusal;
    }
    const Window w(s);
    EXPECT_THROW(BuildAtariExecutable(s, w.bitmap, w.raster), std::invalid_argument) << c.name;
  }
  Settings refined;
  command::automatic(refined);
  refined.refine = true;  // a refined window keeps the Offset menu's layout on every line
  EXPECT_FALSE(ExecutableRefusal(refined));
  EXPECT_FALSE(ExecutableRefusal(Settings{}));
  Settings shades;
  command::gr9(shades);
  EXPECT_FALSE(ExecutableRefusal(shades));
}

TEST(AtariExecutableTest, RefusesFilesItCannotShowNamingTheLine) {
  const Settings s;
  Window two(s);
  two.SetRecordByte(7, 3, 0, 0x10);  // two registers change at border 3 of line 7
  two.SetRecordByte(7, 3, 2, 0x20);
  for (int r = 4; r < 6; ++r) two.SetRecordByte(7, r, 0, 0x10), two.SetRecordByte(7, r, 2, 0x20);
  try {
    BuildAtariExecutable(s, two.bitmap, two.raster);
    FAIL() << "two changes at one border were accepted";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("line 7"), std::string::npos) << e.what();
  }
  const Window w(s);
  EXPECT_THROW(BuildAtariExecutable(s, Bytes(100), w.raster), std::invalid_argument);
  EXPECT_THROW(BuildAtariExecutable(s, w.bitmap, Bytes(w.raster.begin(), w.raster.end() - 1)),
               std::invalid_argument);
}

TEST(AtariExecutableTest, WritingNamesTheFileAndLeavesNothingWhenTheFilesAreBad) {
  test::TempDir dir;
  const OutputNames names = OutputNamesFor(dir.path());
  EXPECT_THROW(WriteAtariExecutable(Settings{}, names, dir / "a.xex"), FileError);  // no files
  test::WriteBytes(names.bitmap, Bytes(10));
  test::WriteBytes(names.raster, Bytes(10));
  try {
    WriteAtariExecutable(Settings{}, names, dir / "a.xex");
    FAIL();
  } catch (const FileError& e) {
    EXPECT_EQ(e.file(), dir / "a.xex");
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "a.xex"));
}

}  // namespace
}  // namespace chromaline
