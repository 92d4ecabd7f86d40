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

// What a line's first border store (STX) finds: the CPU cycle at which it starts, counted from
// the release of the line's WSYNC, and the colours the registers hold then.
struct FirstBorder {
  int cycle = 0;
  std::map<int, int> registers;
};

// The program followed instruction by instruction (immediate loads, absolute stores, padding).
std::vector<FirstBorder> FirstBorders(const Bytes& code) {
  std::vector<FirstBorder> borders;
  std::map<int, int> registers;
  int cycle = 0, a = 0, x = 0, y = 0;
  for (std::size_t i = 0; i + 2 < code.size();) {
    const std::uint8_t op = code[i];
    const int operand = code[i + 1];
    const int address = operand | code[i + 2] << 8;
    switch (op) {
      case 0x8D:
      case 0x8E:
      case 0x8C:
        if (op == 0x8E) borders.push_back({cycle, registers});
        if (address >= 0xD012 && address <= 0xD01A) {
          registers[address] = op == 0x8D ? a : op == 0x8E ? x : y;
        }
        cycle = address == 0xD40A ? 0 : cycle + 4;
        i += 3;
        break;
      case 0xAD:
      case 0x4C:
        cycle += 4, i += 3;
        break;
      case 0x24:
        cycle += 3, i += 2;
        break;
      case 0xA9:
      case 0xA2:
      case 0xA0:
        (op == 0xA9 ? a : op == 0xA2 ? x : y) = operand;
        [[fallthrough]];
      case 0xC9:
      case 0xD0:
        cycle += 2, i += 2;
        break;
      default:
        cycle += 2, i += 1;
    }
  }
  return borders;
}

// Every offset after every other: lines 2i and 2i + 1 take offsets i / 6 and i % 6.
std::vector<std::uint8_t> EveryOffsetPair() {
  std::vector<std::uint8_t> offsets(240);
  for (std::size_t n = 0; n < offsets.size(); ++n) {
    const std::size_t i = (n / 2) % 36;
    offsets[n] = static_cast<std::uint8_t>(n % 2 ? i % 6 : i / 6);
  }
  return offsets;
}

// With "Auto" each line takes the layout the run gives it: its first border store comes at its
// own offset's cycle, after a line of any offset. A line after one of a late layout has less
// time at its start and stores there only what changes; the registers still hold the line's
// first record at its first border. A line whose changes do not fit is named.
TEST(AtariExecutableTest, GivesEveryLineTheLayoutOfItsOwnOffset) {
  Settings s;
  command::automatic(s);
  command::bkg_const(s);  // all four registers may change
  Window w(s);
  for (int line = 0; line < 240; ++line) {  // each line starts with a colour of its own
    for (int r = 0; r < 6; ++r)
      w.SetRecordByte(line, r, line % 4, static_cast<std::uint8_t>(2 * line));
  }
  EXPECT_THROW(BuildAtariExecutable(s, w.bitmap, w.raster), std::invalid_argument)
      << "\"Auto\" without the run's offsets";
  const std::vector<std::uint8_t> offsets = EveryOffsetPair();
  const Bytes code = Blocks(BuildAtariExecutable(s, w.bitmap, w.raster, offsets)).at(0x4C00);
  const std::vector<FirstBorder> borders = FirstBorders(code);
  ASSERT_EQ(borders.size(), 240u);
  for (std::size_t n = 0; n < 240; ++n) {
    EXPECT_EQ(borders[n].cycle, 26 + offsets[n]) << "line " << n;
    const std::size_t at = kRasterHeaderSize + 4 + n * 24;
    const std::map<int, int> first = {{0xD016, w.raster[at]},
                                      {0xD017, w.raster[at + 1]},
                                      {0xD018, w.raster[at + 2]},
                                      {0xD01A, w.raster[at + 3]}};
    EXPECT_EQ(borders[n].registers, first) << "line " << n;
  }
  const std::size_t starts = Stores(code).size() - 240 * 5;
  EXPECT_LT(starts, 240u * 4) << "every register stored again before every line";

  Window four = w;  // line 10 (offset 0, after offset 4) changes all four registers
  for (int r = 0; r < 6; ++r) {
    for (int k = 0; k < 4; ++k) four.SetRecordByte(10, r, k, 0x70);
  }
  try {
    BuildAtariExecutable(s, four.bitmap, four.raster, offsets);
    FAIL() << "four changes before a line after a late layout were accepted";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("line 10 changes 4 colours"), std::string::npos)
        << e.what();
  }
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
  Settings automatic;
  command::automatic(automatic);
  EXPECT_FALSE(ExecutableRefusal(automatic));
  // GED+ with "Auto", one-pass or refined: every line in the layout the run gives it.
  Settings gedPlus = automatic;
  command::targetMode(gedPlus, kGedPlus);
  EXPECT_FALSE(ExecutableRefusal(gedPlus));
  gedPlus.refine = true;
  EXPECT_FALSE(ExecutableRefusal(gedPlus));
  const Window g(gedPlus);
  EXPECT_NO_THROW(BuildAtariExecutable(gedPlus, g.bitmap, g.raster, Bytes(240, 0)));
  EXPECT_NO_THROW(BuildAtariExecutable(gedPlus, g.bitmap, g.raster, EveryOffsetPair()));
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
