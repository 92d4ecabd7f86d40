/*
 * Pins the bytes BuildTargetFile makes from a bitmap, a raster list and settings. Most tests lay
 * out a list with Rcl, choose the settings with MakeSettings, build the file and cut it up with
 * Slice or Program. A line's program is compared with steps from SlotSteps, which pairs six slot
 * values with six registers; the tables and single bytes are read at the mch offsets. Colours and
 * slot values carry over from one line to the next, so many tests check the following line too.
 * The last tests feed short, empty and random input.
 */
#include "output/target_file.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "base/line_segments.h"

namespace chromaline {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Offsets in output.mch, from the builder's own table (pinned by LayoutIsTheEditorsFormat).
// Nine tables of 240: registers 26, 22-25, 18-21.
constexpr std::size_t kTables = mch::kColourTables;
// 240 bytes, one a line, holding the value of register 27; zeros follow them up to the line
// programs.
constexpr std::size_t kRegister27Table = mch::kPriorTable;
constexpr std::size_t kTimingByte = mch::kTimingByte;
// 32 bytes indexed by register number, so register 26 is at kRegisterImage + 26.
constexpr std::size_t kRegisterImage = mch::kRegisterImage;
constexpr std::size_t kTail = mch::kTail;

// The bitmap's 9600 bytes are 240 lines of 40, and the colour tables and line programs have one
// entry or row for each line.
constexpr int kLines = 240;

// Lays out an output.rcl by hand: header, first record, line groups; the lines not given are
// blank line groups repeating the last record, as the conversion run writes them.
class Rcl {
 public:
  // Restart records exist only for 4-byte records, so a header that starts with 1 has no effect on
  // lists with 9-byte or 1-byte records. The first record also becomes the last one, which blank
  // lines repeat.
  Rcl(std::array<std::uint8_t, 5> header, Bytes first, int recordsPerLine = 6)
      : bytes_(header.begin(), header.end()),
        restart_(header[0] == 1 && first.size() == 4),
        recordsPerLine_(recordsPerLine),
        last_(first) {
    Append(first);
  }

  // One line group: the restart record (taken from the last record when not given), then
  // `records` with the last of them repeated to fill the line.
  Rcl& Line(const std::vector<Bytes>& records, Bytes restart = {}) {
    // This must come before the loop changes last_: a restart record left out is made of the first
    // three bytes of the record that ended the line before.
    if (restart_) Append(restart.empty() ? Bytes(last_.begin(), last_.begin() + 3) : restart);
    // Each line gets exactly recordsPerLine_ records: 6 for the 6502, 31 for the 65816. With two
    // given out of six, the second is written five times; records beyond the count are ignored.
    for (int s = 0; s < recordsPerLine_; ++s) {
      if (s < static_cast<int>(records.size())) last_ = records[s];
      Append(last_);
    }
    ++lines_;
    return *this;
  }

  // Fills up to 240 lines. An added line repeats the last record, and its restart record comes
  // from that same record, so it asks for no colour change. A list that already has 240 lines gets
  // none.
  Bytes Finish() {
    while (lines_ < kLines) Line({});
    return bytes_;
  }

 private:
  void Append(const Bytes& b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }

  Bytes bytes_;
  bool restart_;
  int recordsPerLine_;
  // Carried from line to line: the source of repeated records and of restart records not given.
  Bytes last_;
  int lines_ = 0;
};

// No restart records, offset 0 and 4-byte records. The fourth byte is the one the register image
// test switches to 0.
constexpr std::array<std::uint8_t, 5> kDefaultHeader = {0, 0, 0, 1, 1};

// The list's header is not derived from these settings, so a test that uses restart records sets
// raster_reload itself as well as the header's first byte.
Settings MakeSettings(std::uint8_t targetMode, std::uint8_t colorCount = 4, bool cpu6502 = true) {
  Settings s;
  s.TargetMode = static_cast<TargetModes>(targetMode);
  // The pixel mode is looked up by its number of colours, so 4, 9 and 16 are the counts the tests
  // pass.
  s.PixelMode = ChoiceOf(kPixelModes, &PixelModeChoice::colorCount, colorCount).value;
  s.Cpu = cpu6502 ? Cpus::k6502 : Cpus::k65816;
  return s;
}

// There is no range check: offset + size must lie inside the file, which is why tests assert the
// file size first where the input is unusual.
Bytes Slice(const Bytes& file, std::size_t offset, std::size_t size) {
  return Bytes(file.begin() + offset, file.begin() + offset + size);
}

// The 56 program bytes of line i, after checking the two zero bytes that precede them.
Bytes Program(const Bytes& file, int line) {
  // LineProgram gives the position after the two zero bytes, so the row itself starts at start - 2
  // and takes 2 + 56 = 58 bytes, the stride between rows.
  const std::size_t start = mch::LineProgram(static_cast<std::size_t>(line));
  EXPECT_EQ(file[start - 2], 0);
  EXPECT_EQ(file[start - 1], 0);
  return Slice(file, start, mch::kProgramBytes);
}

// Steps as written, padded with zeros to the 56 bytes of a row.
Bytes Steps(std::initializer_list<std::pair<int, int>> steps) {
  Bytes row;
  for (auto [code, value] : steps) {
    row.push_back(static_cast<std::uint8_t>(code));
    row.push_back(static_cast<std::uint8_t>(value));
  }
  row.resize(mch::kProgramBytes, 0);
  return row;
}

// The twelve slot steps of a line from the slots' values v and registers r.
Bytes SlotSteps(std::array<int, 6> v, std::array<int, 6> r) {
  // Codes 1 and 2 load a value, and 129 and 130 store what code 1 or 2 loaded last. Slot 1 is
  // loaded with code 2 before slot 0 is stored, and slot 2 is loaded with code 1 before slot 1 is
  // stored, so v[1] still reaches r[1]. From slot 2 on, each load is followed by its own store
  // with code 129, apart from the store of slot 1 in between.
  return Steps({{1, v[0]},
                {2, v[1]},
                {129, r[0]},
                {1, v[2]},
                {130, r[1]},
                {129, r[2]},
                {1, v[3]},
                {129, r[3]},
                {1, v[4]},
                {129, r[4]},
                {1, v[5]},
                {129, r[5]}});
}

// Register 30 takes the stores of slots with nothing to change, so a line has the same steps
// whether or not its colours change.
constexpr std::array<int, 6> kNoStores = {30, 30, 30, 30, 30, 30};

// --- File layout ---------------------------------------------------------------------------

// The one place the editor's format is written out in numbers: every other test, the builder and
// the renderer take the offsets from mch::.
TEST(TargetFileLayout, LayoutIsTheEditorsFormat) {
  // The parts follow each other without gaps: 30 rows of 40 cells of 9 bytes end at 10800, nine
  // tables of 240 at 12960, and 240 programs of 58 bytes fill 16880 to 30800. Then come the timing
  // byte, 32 register bytes and 5 last bytes, which gives 30838.
  static_assert(mch::kCells == 0 && mch::kColourTables == 10800 && mch::kZeros == 12960 &&
                mch::kPriorTable == 15360 && mch::kLinePrograms == 16880 &&
                mch::kProgramStride == 58 && mch::kTimingByte == 30800 &&
                mch::kRegisterImage == 30801 && mch::kTail == 30833 && mch::kSize == 30838 &&
                kTargetFileSize == 30838);
  static_assert(mch::kTableRegisters ==
                std::array<std::uint8_t, 9>{26, 22, 23, 24, 25, 18, 19, 20, 21});
  const Bytes file = BuildTargetFile({}, Rcl(kDefaultHeader, {0, 0, 0, 0}).Finish(), Settings{});
  EXPECT_EQ(file.size(), std::size_t{30838});
  // The 2 skips the zero bytes in front of a program; in the next check, 480 skips two tables of
  // 240 and 5 is the line.
  EXPECT_EQ(mch::LineProgram(1), std::size_t{16880 + 58 + 2});
  EXPECT_EQ(mch::ColourTableEntry(2, 5), std::size_t{10800 + 480 + 5});
}

TEST(TargetFileLayout, ModeByteAndTimingByteForEveryMode) {
  struct Case {
    std::uint8_t mode;
    std::uint8_t colors;
    std::uint8_t tune;
    int modeByte;
    int timing;
  };
  // In these cases the timing byte is 17 plus the offset for GED+ and GED--, and 6 plus the offset
  // for PGR: offset 2 gives 19 and offset 3 gives 9. DLI stays at 17 with offset 3.
  const Case cases[] = {
      {kGedPlus, 4, 2, 4, 19},    {kDli, 4, 3, 5, 17},      {kGedMinus, 4, 0, 6, 17},
      {kPgr, 4, 3, 7, 9},         {kGedPlus, 9, 5, 24, 22}, {kDli, 9, 3, 25, 17},
      {kGedMinus, 16, 1, 10, 18}, {kPgr, 9, 0, 27, 6},      {kPgr, 16, 5, 11, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int{c.mode} << " colours " << int{c.colors});
    Settings s = MakeSettings(c.mode, c.colors);
    s.TuneOffset = c.tune;
    // The record size must fit the pixel mode: one byte for each of 4 or 9 colours, but a single
    // background byte for 16 shades.
    const std::size_t record = c.colors == 4 ? 4 : c.colors == 9 ? 9 : 1;
    const Bytes rcl = Rcl({0, c.tune, c.colors > 4, 1, 1}, Bytes(record, 0)).Finish();
    const Bytes file = BuildTargetFile({}, rcl, s);
    ASSERT_EQ(file.size(), kTargetFileSize);
    EXPECT_EQ(file[0], c.modeByte);
    EXPECT_EQ(file[kTimingByte], c.timing);
  }
}

TEST(TargetFileLayout, ModeByteForEveryPixelModeAndTargetMode) {
  struct Case {
    std::uint8_t colors;
    std::array<int, 4> modeBytes;  // GED+, DLI, GED--, PGR
  };
  // 2x1 pixels, GTIA mode 10 (9 colours) and GTIA mode 9 (16 shades).
  const Case cases[] = {{4, {4, 5, 6, 7}}, {9, {24, 25, 26, 27}}, {16, {8, 9, 10, 11}}};
  for (const Case& c : cases) {
    for (std::uint8_t mode : {kGedPlus, kDli, kGedMinus, kPgr}) {
      SCOPED_TRACE(testing::Message() << "colours " << int{c.colors} << " mode " << int{mode});
      // Both inputs are empty, so the mode byte has to come from the settings alone.
      const Bytes file = BuildTargetFile({}, {}, MakeSettings(mode, c.colors));
      // The target modes count from 1 in the order of modeBytes, hence the - 1: PGR with 9 colours
      // reads index 3, which is 27.
      EXPECT_EQ(file[0], c.modeBytes[mode - 1]);
    }
  }
}

// Table t, line i: the colour register t holds when line i starts. `tables` gives the first
// lines; the lines after them repeat the last one given.
void ExpectColourTables(const Bytes& file, const std::vector<std::array<int, 9>>& tables) {
  for (int i = 0; i < kLines; ++i) {
    const auto& want = tables[std::min<std::size_t>(i, tables.size() - 1)];
    for (int t = 0; t < 9; ++t) {
      // A failed ASSERT leaves only this helper; the calling test goes on.
      ASSERT_EQ(file[kTables + 240 * t + i], want[t]) << "table " << t << ", line " << i;
    }
  }
}

TEST(TargetFileLayout, ColourTablesHoldTheColoursEachLineStartsWith) {
  {  // 4 colours: tables 26, 22, 23, 24 hold record bytes 3, 0, 1, 2
    const Bytes rcl = Rcl(kDefaultHeader, {10, 12, 14, 2})
                          .Line({{20, 12, 14, 2}, {20, 12, 14, 8}})
                          .Line({{20, 30, 14, 8}})
                          // Two changes in the last record: the slot stores byte 0, and byte 1
                          // waits for slot 0 of the next line.
                          .Line({{20, 30, 14, 8},
                                 {20, 30, 14, 8},
                                 {20, 30, 14, 8},
                                 {20, 30, 14, 8},
                                 {20, 30, 14, 8},
                                 {40, 42, 14, 8}})
                          .Finish();
    const Bytes file = BuildTargetFile({}, rcl, MakeSettings(kGedMinus));
    ExpectColourTables(file, {{2, 10, 12, 14, 0, 0, 0, 0, 0},
                              {8, 20, 12, 14, 0, 0, 0, 0, 0},
                              {8, 20, 30, 14, 0, 0, 0, 0, 0},
                              {8, 40, 30, 14, 0, 0, 0, 0, 0},
                              {8, 40, 42, 14, 0, 0, 0, 0, 0}});
    EXPECT_EQ(Program(file, 3), SlotSteps({42, 8, 0, 0, 0, 40}, {23, 30, 30, 30, 30, 30}));
    EXPECT_EQ(file[kRegisterImage + 26], 2);  // the register image keeps the first record
  }
  {  // 9 colours: table t holds colour t
    const Bytes first = {2, 4, 6, 8, 10, 12, 14, 16, 18};
    Bytes a = first;
    a[0] = 100;
    Bytes b = a;
    b[6] = 56;
    const Bytes rcl = Rcl({0, 0, 1, 1, 1}, first).Line({a, b}).Finish();
    const Bytes file = BuildTargetFile({}, rcl, MakeSettings(kPgr, 9));
    ExpectColourTables(file,
                       {{2, 4, 6, 8, 10, 12, 14, 16, 18}, {100, 4, 6, 8, 10, 12, 56, 16, 18}});
  }
  {  // Restart: the restart tables as before, the background table line by line
    Settings s = MakeSettings(kGedMinus);
    s.raster_reload = true;
    s.bkg_const = false;
    const Bytes rcl = Rcl({1, 0, 0, 0, 1}, {10, 12, 14, 2})
                          .Line({{40, 42, 44, 6}}, {40, 42, 44})
                          .Line({{50, 52, 54, 6}}, {50, 52, 54})
                          .Finish();
    ExpectColourTables(BuildTargetFile({}, rcl, s),
                       {{2, 40, 42, 44, 0, 0, 0, 0, 0}, {6, 50, 52, 54, 0, 0, 0, 0, 0}});
  }
}

TEST(TargetFileLayout, CellsHoldEightBitmapLinesOfOneByteColumn) {
  Bytes mic(9600);
  // Bytes next to each other differ by 7, and those one line below by 280, which is 24 in a byte,
  // so a cell read by row instead of by column does not match.
  for (std::size_t i = 0; i < mic.size(); ++i) mic[i] = static_cast<std::uint8_t>(i * 7 + 3);
  const Bytes file = BuildTargetFile(mic, {}, MakeSettings(kGedMinus));
  EXPECT_EQ(file[0], 6);  // lead byte of the first cell is the mode byte
  EXPECT_EQ(Slice(file, 9, 9),
            (Bytes{0, mic[1], mic[41], mic[81], mic[121], mic[161], mic[201], mic[241], mic[281]}));
  for (int i = 0; i < 30; ++i) {
    for (int j = 0; j < 40; ++j) {
      // Cells run along a row of 40 before the next row starts. Cell 0 is left out of the zero
      // check because its lead byte is the mode byte.
      const std::size_t cell = 9 * (40 * static_cast<std::size_t>(i) + j);
      if (cell != 0) {
        ASSERT_EQ(file[cell], 0) << "cell " << i << "," << j;
      }
      for (int n = 0; n < 8; ++n) {
        ASSERT_EQ(file[cell + 1 + n], mic[(8 * i + n) * 40 + j]) << "cell " << i << "," << j;
      }
    }
  }
}

TEST(TargetFileLayout, RegisterImageAndColourTablesFromFirstFourColourRecord) {
  // The two lists differ only in the header's fourth byte, 1 here and 0 below, and the settings
  // are the same, so the differences in registers 4 to 7 come from the header.
  const Bytes solid =
      BuildTargetFile({}, Rcl({0, 0, 0, 1, 1}, {10, 12, 14, 2}).Finish(), MakeSettings(kGedMinus));
  const Bytes loose =
      BuildTargetFile({}, Rcl({0, 0, 0, 0, 1}, {10, 12, 14, 2}).Finish(), MakeSettings(kGedMinus));
  // Record bytes 0, 1 and 2 go to registers 22, 23 and 24, but byte 3 goes to 26; register 25
  // stays 0 with 4 colours.
  Bytes image(32, 0);
  image[22] = 10;
  image[23] = 12;
  image[24] = 14;
  image[26] = 2;
  image[27] = 20;
  EXPECT_EQ(Slice(solid, kRegisterImage, 32), image);
  image[4] = 32;
  image[5] = 40;
  image[6] = 207;
  image[7] = 215;
  EXPECT_EQ(Slice(loose, kRegisterImage, 32), image);

  // Tables of register numbers 26, 22, 23, 24, 25, 18, 19, 20, 21, each 240 copies.
  const int tableValues[] = {2, 10, 12, 14, 0, 0, 0, 0, 0};
  for (int t = 0; t < 9; ++t) {
    EXPECT_EQ(Slice(solid, kTables + 240 * t, 240), Bytes(240, tableValues[t])) << "table " << t;
  }
  EXPECT_EQ(Slice(solid, mch::kZeros, mch::kZeroBytes), Bytes(mch::kZeroBytes, 0));
  EXPECT_EQ(Slice(solid, kRegister27Table, 240), Bytes(240, 20));
  // Between the 240 bytes of register 27 and the first program row: 15360 + 240 + 1280 = 16880.
  EXPECT_EQ(Slice(solid, kRegister27Table + 240, 1280), Bytes(1280, 0));
}

TEST(TargetFileLayout, NineColourFirstRecordPlacement) {
  const Bytes first = {2, 4, 6, 8, 10, 12, 14, 16, 18};
  // The tables hold colours 0 to 8 in order although the registers do not run in order: table 1 is
  // colour 1 in register 22, while table 5 is colour 5 in register 18.
  const Bytes file =
      BuildTargetFile({}, Rcl({0, 0, 1, 1, 1}, first).Finish(), MakeSettings(kGedMinus, 9));
  const Bytes image = Slice(file, kRegisterImage, 32);
  EXPECT_EQ(Slice(image, 18, 4), (Bytes{12, 14, 16, 18}));  // c5..c8
  EXPECT_EQ(Slice(image, 22, 4), (Bytes{4, 6, 8, 10}));     // c1..c4
  EXPECT_EQ(image[26], 2);                                  // c0
  const int tableValues[] = {2, 4, 6, 8, 10, 12, 14, 16, 18};
  for (int t = 0; t < 9; ++t) {
    EXPECT_EQ(Slice(file, kTables + 240 * t, 240), Bytes(240, tableValues[t])) << "table " << t;
  }
}

TEST(TargetFileLayout, TrailingBytesAndRestartTables) {
  struct Case {
    std::uint8_t mode;
    bool restart;
    Bytes tail;
  };
  // The ones in the last bytes need both restart records and a mode other than DLI; either
  // condition alone leaves five zeros.
  const Case cases[] = {
      {kGedMinus, true, {0, 1, 1, 1, 0}},
      {kPgr, true, {0, 1, 1, 1, 0}},
      {kDli, true, {0, 0, 0, 0, 0}},
      {kGedMinus, false, {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int{c.mode} << " restart " << c.restart);
    Settings s = MakeSettings(c.mode);
    s.raster_reload = c.restart;
    Rcl rcl({c.restart, 0, 0, 1, 1}, {10, 12, 14, 2});
    for (int i = 0; i < kLines; ++i) {
      const auto v = static_cast<std::uint8_t>(2 * i);
      rcl.Line({{10, 12, 14, 2}}, {v, static_cast<std::uint8_t>(v + 1), 7});
    }
    const Bytes file = BuildTargetFile({}, rcl.Finish(), s);
    EXPECT_EQ(Slice(file, kTail, 5), c.tail);
    for (int i = 0; i < kLines; ++i) {
      const Bytes at = {file[kTables + 240 + i], file[kTables + 480 + i], file[kTables + 720 + i]};
      // DLI's tables hold what the line's records leave: here each line's records change all
      // three restart colours back.
      const Bytes want =
          c.restart && c.mode != kDli
              ? Bytes{static_cast<std::uint8_t>(2 * i), static_cast<std::uint8_t>(2 * i + 1), 7}
              : Bytes{10, 12, 14};
      ASSERT_EQ(at, want) << "line " << i;
    }
  }
}

// --- Line programs, 6502 --------------------------------------------------------------------

TEST(TargetFileProgram, UnchangedLinesStoreIntoTheDummyRegister) {
  const Bytes rcl = Rcl(kDefaultHeader, {10, 12, 14, 2}).Finish();
  // A PGR build first: every build starts from fresh tables.
  BuildTargetFile({}, rcl, MakeSettings(kPgr));
  // The PGR build above writes 36 bytes a row and this one 24. Anything kept between builds would
  // show as bytes other than zero in the padding.
  const Bytes file = BuildTargetFile({}, rcl, MakeSettings(kGedMinus));
  for (int i = 0; i < kLines; ++i) {
    ASSERT_EQ(Program(file, i), SlotSteps({0, 0, 0, 0, 0, 0}, kNoStores)) << "line " << i;
  }
}

TEST(TargetFileProgram, RecordWithTwoChangesIsStoredOverTwoSlots) {
  // Bytes 0 and 3 differ from the first record. Record 0 belongs to slot 0, which stores 20 into
  // register 22; the 8 for register 26 goes to slot 1, because a slot stores one value.
  const Bytes changed = {20, 12, 14, 8};
  const Bytes rcl = Rcl(kDefaultHeader, {10, 12, 14, 0})
                        .Line({changed})
                        .Line({changed, changed, changed, {20, 12, 30, 8}})
                        .Finish();
  const Bytes file = BuildTargetFile({}, rcl, MakeSettings(kGedMinus));
  // On the 6502, record s is compared at slot s, so the change in the fourth record of the next
  // line lands in slot 3.
  EXPECT_EQ(Program(file, 0), SlotSteps({20, 8, 0, 0, 0, 0}, {22, 26, 30, 30, 30, 30}));
  // Slot values carry over from line to line; an unchanged slot keeps its old value.
  EXPECT_EQ(Program(file, 1), SlotSteps({20, 8, 0, 30, 0, 0}, {30, 30, 30, 24, 30, 30}));
  EXPECT_EQ(Program(file, 2), SlotSteps({20, 8, 0, 30, 0, 0}, kNoStores));
}

TEST(TargetFileProgram, RestartRecordReplacesCurrentColoursBeforeComparing) {
  // The restart record makes 40, 42, 44 the current colours. Record 0 then differs in all three,
  // and they are put back by slots 0, 1 and 2. The next line restarts with the first three bytes
  // of the last record, 10, 12, 14, and has nothing to store.
  Settings s = MakeSettings(kGedMinus);
  s.raster_reload = true;
  // The restart values differ from the records, so the records store back three colours.
  const Bytes rcl =
      Rcl({1, 0, 0, 1, 1}, {10, 12, 14, 0}).Line({{10, 12, 14, 0}}, {40, 42, 44}).Finish();
  const Bytes file = BuildTargetFile({}, rcl, s);
  EXPECT_EQ(Program(file, 0), SlotSteps({10, 12, 14, 0, 0, 0}, {22, 23, 24, 30, 30, 30}));
  EXPECT_EQ(Program(file, 1), SlotSteps({10, 12, 14, 0, 0, 0}, kNoStores));
}

TEST(TargetFileProgram, PgrLoadsAndStoresTheRestartValuesFirst) {
  Settings s = MakeSettings(kPgr);
  s.raster_reload = true;
  const Bytes rcl =
      Rcl({1, 0, 0, 1, 1}, {10, 12, 14, 0}).Line({{40, 42, 44, 6}}, {40, 42, 44}).Finish();
  const Bytes with = BuildTargetFile({}, rcl, s);
  // Six steps come before the twelve of the slots: codes 1 to 3 load 40, 42, 44 and codes 129 to
  // 131 store them into registers 22 to 24. The record agrees with those colours, so slot 0 only
  // has the 6 for register 26.
  EXPECT_EQ(Program(with, 0), Steps({{1, 40},
                                     {2, 42},
                                     {3, 44},
                                     {129, 22},
                                     {130, 23},
                                     {131, 24},
                                     {1, 6},
                                     {2, 0},
                                     {129, 26},
                                     {1, 0},
                                     {130, 30},
                                     {129, 30},
                                     {1, 0},
                                     {129, 30},
                                     {1, 0},
                                     {129, 30},
                                     {1, 0},
                                     {129, 30}}));
  // Blank line groups restart with the first three bytes of the last record.
  EXPECT_EQ(Slice(Program(with, 1), 0, 12),
            (Bytes{1, 40, 2, 42, 3, 44, 129, 22, 130, 23, 131, 24}));

  const Bytes without =
      BuildTargetFile({}, Rcl(kDefaultHeader, {10, 12, 14, 0}).Line({{10, 12, 20, 0}}).Finish(),
                      MakeSettings(kPgr));
  // Without restart records the six leading steps stay, with zeros for values and register 30 as
  // the target, so the slot steps begin at byte 12 of the row either way.
  EXPECT_EQ(Program(without, 0), Steps({{1, 0},
                                        {2, 0},
                                        {3, 0},
                                        {129, 30},
                                        {130, 30},
                                        {131, 30},
                                        {1, 20},
                                        {2, 0},
                                        {129, 24},
                                        {1, 0},
                                        {130, 30},
                                        {129, 30},
                                        {1, 0},
                                        {129, 30},
                                        {1, 0},
                                        {129, 30},
                                        {1, 0},
                                        {129, 30}}));
}

TEST(TargetFileProgram, DliRepeatedRecordSpreadsItsChangesOverTheSlots) {
  Settings s = MakeSettings(kDli);
  s.raster_reload = true;
  // The timing byte must stay 17 in spite of this offset, and the last five bytes zero in spite of
  // raster_reload.
  s.TuneOffset = 3;
  const Bytes record = {40, 42, 50, 6};  // after the restart: differs in bytes 2 and 3
  const Bytes rcl = Rcl({1, 0, 0, 1, 1}, {10, 12, 14, 0}).Line({record}, {40, 42, 44}).Finish();
  const Bytes file = BuildTargetFile({}, rcl, s);
  EXPECT_EQ(file[kTimingByte], 17);
  EXPECT_EQ(Slice(file, kTail, 5), Bytes(5, 0));
  // 50 and 6 both come from record 0: slot 0 takes byte 2 for register 24, and slot 1 takes byte 3
  // for register 26.
  EXPECT_EQ(Program(file, 0), SlotSteps({50, 6, 0, 0, 0, 0}, {24, 26, 30, 30, 30, 30}));
  // The tables reload the registers before every DLI line, so they hold the colours the line's
  // records leave: its changes included, the restart colours where nothing changed them.
  const auto tableEntry = [&file](int table, int line) {
    return file[kTables + 240 * std::size_t(table) + std::size_t(line)];
  };
  EXPECT_EQ(Bytes({tableEntry(0, 0), tableEntry(1, 0), tableEntry(2, 0), tableEntry(3, 0)}),
            Bytes({6, 40, 42, 50}));
  // The next line restarts from its record's first three colours and changes nothing.
  EXPECT_EQ(Bytes({tableEntry(0, 1), tableEntry(1, 1), tableEntry(2, 1), tableEntry(3, 1)}),
            Bytes({6, 40, 42, 50}));
}

TEST(TargetFileProgram, NineColourChangeOfColourKStoresIntoRegister18PlusK) {
  const Bytes first = {2, 4, 6, 8, 10, 12, 14, 16, 18};
  // Each list below changes one more colour than the one before: colour 0 goes to register 18,
  // colour 4 to 22 and colour 8 to 26.
  Bytes a = first;
  a[0] = 100;
  Bytes b = a;
  b[4] = 104;
  Bytes c = b;
  c[8] = 108;
  Bytes d = c;  // two colours differ: both count as stored, the slot keeps the higher
  d[1] = 50;
  d[6] = 56;
  const Bytes rcl = Rcl({0, 0, 1, 1, 1}, first).Line({a, b, c, d}).Finish();
  const Bytes file = BuildTargetFile({}, rcl, MakeSettings(kGedMinus, 9));
  // Slot 3 sees colours 1 and 6 change at once and keeps 56 for register 18 + 6 = 24. Unlike with
  // 4 colours, the 50 does not wait for another slot, and the next line has no store for it.
  EXPECT_EQ(Program(file, 0), SlotSteps({100, 104, 108, 56, 0, 0}, {18, 22, 26, 24, 30, 30}));
  EXPECT_EQ(Program(file, 1), SlotSteps({100, 104, 108, 56, 0, 0}, kNoStores));
}

TEST(TargetFileProgram, SixteenColourOneByteRecordsStoreIntoTheBackground) {
  const Bytes rcl = Rcl({0, 0, 1, 1, 1}, {0x34})
                        .Line({{0x34}, {0x34}, {0x36}})
                        .Line({{0x36}, {0x36}, {0x36}, {0x36}, {0x36}, {0x3A}})
                        .Finish();
  // 5 header bytes, the one-byte first record and six one-byte records for each of 240 lines, 1446
  // in all.
  ASSERT_EQ(rcl.size(), 5u + 1 + 240 * 6);
  const Bytes file = BuildTargetFile({}, rcl, MakeSettings(kGedMinus, 16));
  EXPECT_EQ(file[kRegisterImage + 26], 0x34);
  // The background table holds the colour each line starts with.
  Bytes background(240, 0x3A);
  background[0] = 0x34;
  background[1] = 0x36;
  EXPECT_EQ(Slice(file, kTables, 240), background);
  EXPECT_EQ(Program(file, 0), SlotSteps({0, 0, 0x36, 0, 0, 0}, {30, 30, 26, 30, 30, 30}));
  EXPECT_EQ(Program(file, 1), SlotSteps({0, 0, 0x36, 0, 0, 0x3A}, {30, 30, 30, 30, 30, 26}));
  EXPECT_EQ(Program(file, 2), SlotSteps({0, 0, 0x36, 0, 0, 0x3A}, kNoStores));
}

// --- Line programs, 65816 -------------------------------------------------------------------

// A 65816 line of 4-byte records in which record `at` (and all after it) change byte 0.
Bytes LineChangingAt(int at, std::uint8_t value) {
  std::vector<Bytes> records(31, Bytes{10, 12, 14, 0});
  for (int r = at; r < 31; ++r) records[r][0] = value;
  return Rcl(kDefaultHeader, {10, 12, 14, 0}, 31).Line(records).Finish();
}

TEST(TargetFileProgram65816, ChangeGoesToTheSlotWhoseSegmentHoldsItsRecord) {
  struct Case {
    std::uint8_t tune;
    int record;
    int slot;
  };
  // Most pairs sit at the two sides of a slot's edge. At offset 0, slot 1 takes records 1 to 4, so
  // record 4 gives slot 1 and record 5 gives slot 2; at offset 5 the first edge has moved to
  // between records 5 and 6.
  const Case cases[] = {
      {0, 0, 0},  {0, 1, 1},  {0, 4, 1},  {0, 5, 2},  {0, 10, 2}, {0, 11, 3}, {0, 16, 3},
      {0, 17, 4}, {0, 22, 4}, {0, 23, 5}, {0, 30, 5}, {3, 3, 0},  {3, 4, 1},  {3, 26, 5},
      {5, 5, 0},  {5, 6, 1},  {5, 10, 2}, {5, 27, 4}, {5, 28, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "offset " << int{c.tune} << " record " << c.record);
    Settings s = MakeSettings(kGedMinus, 4, false);
    s.TuneOffset = c.tune;
    const Bytes file = BuildTargetFile({}, LineChangingAt(c.record, 90), s);
    std::array<int, 6> values{}, registers = kNoStores;
    for (int k = c.slot; k < 6; ++k) values[k] = k == c.slot ? 90 : 0;
    registers[c.slot] = 22;
    EXPECT_EQ(Program(file, 0), SlotSteps(values, registers));
    // The slot keeps its 90 on the next line, but the colour is already in place, so the stores go
    // to register 30.
    EXPECT_EQ(Program(file, 1), SlotSteps(values, kNoStores));
  }
}

// Every record at every offset, against the 6502 segment that holds the record's first pixel.
TEST(TargetFileProgram65816, EveryRecordGoesToTheSlotHoldingItsFirstPixel) {
  for (std::uint8_t tune = 0; tune < kOffsetCount; ++tune) {
    int recordStart = 0;
    for (int record = 0; record < kMaxSegments; ++record) {
      // `edge` is the first pixel after the slot. A record that starts exactly there belongs to
      // the next slot, hence <=, and slot 5 takes whatever starts after the fifth edge.
      int slot = 0;
      for (int edge = Segments6502[tune][0]; slot < 5 && edge <= recordStart;) {
        edge += Segments6502[tune][++slot];
      }
      SCOPED_TRACE(testing::Message() << "offset " << int{tune} << " record " << record);
      Settings s = MakeSettings(kGedMinus, 4, false);
      s.TuneOffset = tune;
      const Bytes program = Program(BuildTargetFile({}, LineChangingAt(record, 90), s), 0);
      std::array<int, 6> registers = kNoStores;
      registers[slot] = 22;
      std::array<int, 6> values{};
      values[slot] = 90;
      ASSERT_EQ(program, SlotSteps(values, registers));
      // Moves on to the first pixel of the next record, so this must come after the slot of the
      // current one has been found.
      recordStart += Segments65816[record];
    }
  }
}

TEST(TargetFileProgram65816, ChangesBeyondTheFirstOfASlotWaitForLaterSlots) {
  const Bytes base = {10, 12, 14, 0};
  std::vector<Bytes> records(31, base);
  // Offset 0: slot 1 spans records 1-4, slot 2 records 5-10, slot 5 records 23-30.
  for (int r = 2; r < 31; ++r) records[r][1] = 60;   // slot 1
  for (int r = 3; r < 31; ++r) records[r][2] = 62;   // also slot 1: waits for slot 2
  for (int r = 4; r < 31; ++r) records[r][3] = 64;   // also slot 1: waits for slot 3
  for (int r = 24; r < 31; ++r) records[r][0] = 66;  // slot 5
  for (int r = 25; r < 31; ++r) records[r][1] = 68;  // also slot 5: waits for the next line
  const Bytes rcl = Rcl(kDefaultHeader, base, 31).Line(records).Finish();
  for (std::uint8_t mode : {kGedMinus, kGedPlus, kPgr}) {
    SCOPED_TRACE(testing::Message() << "mode " << int{mode});
    const Bytes file = BuildTargetFile({}, rcl, MakeSettings(mode, 4, false));
    // Steps in use: twelve for the slots, and six more in front for PGR.
    const std::size_t steps = mode == kPgr ? 18 : 12;
    Bytes line0 = SlotSteps({0, 60, 62, 64, 0, 66}, {30, 23, 24, 26, 30, 22});
    Bytes line1 = SlotSteps({68, 60, 62, 64, 0, 66}, {23, 30, 30, 30, 30, 30});
    for (Bytes* line : {&line0, &line1}) {
      if (mode == kPgr) {
        // Twelve bytes of idle restart steps go in front, which makes 68; the resize takes the
        // same number of padding zeros off the end.
        line->insert(line->begin(), {1, 0, 2, 0, 3, 0, 129, 30, 130, 30, 131, 30});
        line->resize(56);
      }
    }
    EXPECT_EQ(Program(file, 0), line0);
    EXPECT_EQ(Program(file, 1), line1);
    // Checks the padding of all 240 rows, not just the two compared above.
    for (int i = 0; i < kLines; ++i) {
      ASSERT_EQ(Slice(Program(file, i), 2 * steps, 56 - 2 * steps), Bytes(56 - 2 * steps, 0));
    }
  }
}

TEST(TargetFileProgram65816, RestartAndNineAndSixteenColourLayouts) {
  {  // 4 colours with restart records: 3 + 31 * 4 bytes a line
    Settings s = MakeSettings(kPgr, 4, false);
    s.raster_reload = true;
    std::vector<Bytes> records(31, Bytes{40, 42, 44, 0});
    // Only the last record differs, in byte 3. Record 30 belongs to slot 5 at offset 0, so the 8
    // for register 26 is the very last store of the line.
    records[30] = {40, 42, 44, 8};
    const Bytes rcl = Rcl({1, 0, 0, 1, 0}, {10, 12, 14, 0}, 31)
                          .Line(records, {40, 42, 44})
                          .Line({{50, 42, 44, 8}}, {50, 52, 54})
                          .Finish();
    // 5 header bytes, the first record of 4, and 240 lines of 3 + 124 = 127 bytes.
    ASSERT_EQ(rcl.size(), 30489u);
    const Bytes file = BuildTargetFile({}, rcl, s);
    EXPECT_EQ(Slice(Program(file, 0), 0, 36), Slice(Steps({{1, 40},
                                                           {2, 42},
                                                           {3, 44},
                                                           {129, 22},
                                                           {130, 23},
                                                           {131, 24},
                                                           {1, 0},
                                                           {2, 0},
                                                           {129, 30},
                                                           {1, 0},
                                                           {130, 30},
                                                           {129, 30},
                                                           {1, 0},
                                                           {129, 30},
                                                           {1, 0},
                                                           {129, 30},
                                                           {1, 8},
                                                           {129, 26}}),
                                                    0, 36));
    // After the restart with 50, 52, 54 the record {50, 42, 44, 8} differs in bytes 1 and 2. Slot
    // 0 stores 42 into register 23, and 44 is loaded for slot 1; the comparison ends after the
    // first slot store.
    EXPECT_EQ(Slice(Program(file, 1), 0, 18),
              (Bytes{1, 50, 2, 52, 3, 54, 129, 22, 130, 23, 131, 24, 1, 42, 2, 44, 129, 23}));
    EXPECT_EQ(file[kTables + 240 + 1], 50);  // restart table of register 22, line 1
  }
  {  // 9 colours: two changes in one slot's span are both stored
    const Bytes first = {2, 4, 6, 8, 10, 12, 14, 16, 18};
    std::vector<Bytes> records(31, first);
    for (int r = 1; r < 31; ++r) records[r][2] = 70;
    for (int r = 2; r < 31; ++r) records[r][5] = 75;
    const Bytes rcl = Rcl({0, 0, 1, 1, 0}, first, 31).Line(records).Finish();
    ASSERT_EQ(rcl.size(), 66974u);
    const Bytes file = BuildTargetFile({}, rcl, MakeSettings(kGedMinus, 9, false));
    // Records 1 and 2 both fall into slot 1. It stores colour 2 into register 20, and colour 5,
    // changed one record later, is stored by slot 2 into register 23.
    EXPECT_EQ(Program(file, 0), SlotSteps({0, 70, 75, 0, 0, 0}, {30, 20, 23, 30, 30, 30}));
    EXPECT_EQ(Program(file, 1), SlotSteps({0, 70, 75, 0, 0, 0}, kNoStores));
  }
  {  // 16 colours: one byte a record, 31 a line
    std::vector<Bytes> records(31, Bytes{0x20});
    // At offset 0, slot 3 takes records 11 to 16, so the change at record 12 is stored there. The
    // 0x2E of the next line is in its record 0 and goes to slot 0.
    for (int r = 12; r < 31; ++r) records[r] = {0x2C};
    const Bytes rcl = Rcl({0, 0, 1, 1, 0}, {0x20}, 31).Line(records).Line({{0x2E}}).Finish();
    ASSERT_EQ(rcl.size(), 7446u);
    const Bytes file = BuildTargetFile({}, rcl, MakeSettings(kGedMinus, 16, false));
    EXPECT_EQ(Program(file, 0), SlotSteps({0, 0, 0, 0x2C, 0, 0}, {30, 30, 30, 26, 30, 30}));
    EXPECT_EQ(Program(file, 1), SlotSteps({0x2E, 0, 0, 0x2C, 0, 0}, {26, 30, 30, 30, 30, 30}));
  }
}

// --- Short and hostile input ----------------------------------------------------------------

TEST(TargetFileInput, ShortRasterListReadsAsZerosPastItsEnd) {
  Bytes rcl = Rcl(kDefaultHeader, {10, 12, 14, 2}).Finish();
  rcl.resize(5 + 4 + 24);  // header, first record, line 0
  const Bytes file = BuildTargetFile(Bytes(100, 0xFF), rcl, MakeSettings(kGedMinus));
  ASSERT_EQ(file.size(), kTargetFileSize);
  EXPECT_EQ(Program(file, 0), SlotSteps({0, 0, 0, 0, 0, 0}, kNoStores));
  EXPECT_EQ(Program(file, 1), SlotSteps({0, 0, 0, 0, 0, 0}, {22, 23, 24, 26, 30, 30}));
  EXPECT_EQ(Program(file, 2), SlotSteps({0, 0, 0, 0, 0, 0}, kNoStores));
  // Bitmap bytes past the short output.mic are zeros: byte 0 of line 2 is the mic's byte 80.
  EXPECT_EQ(file[3], 0xFF);
  // This is bitmap byte 8 * 40 = 320, past the 100 bytes given.
  EXPECT_EQ(file[9 * 40 * 1 + 1], 0);  // cell (1, 0): line 8
}

TEST(TargetFileInput, EmptyAndGarbageInputsGiveAWholeFileWithBoundedPrograms) {
  // A fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 random(12345);
  // Longer than the largest list above, 66974 bytes for 9 colours on the 65816, so the random
  // input does not run out; the empty vector covers that case. The same bytes serve as bitmap and
  // as list, header included.
  Bytes garbage(70000);
  for (auto& b : garbage) b = static_cast<std::uint8_t>(random());
  for (const Bytes& bytes : {garbage, Bytes{}}) {
    for (std::uint8_t colors : {4, 9, 16}) {
      for (bool cpu6502 : {true, false}) {
        for (std::uint8_t mode : {kGedPlus, kDli, kGedMinus, kPgr}) {
          Settings s = MakeSettings(mode, colors, cpu6502);
          s.raster_reload = colors == 4;
          s.TuneOffset = 5;
          const Bytes file = BuildTargetFile(bytes, bytes, s);
          ASSERT_EQ(file.size(), kTargetFileSize);
          // Whatever the records hold, a row may use no more than its fixed steps: 18 of two bytes
          // for PGR, 12 for the other modes. Bytes beyond them would mean that a line got more
          // steps than it has slots.
          const std::size_t used = mode == kPgr ? 36 : 24;
          for (int i = 0; i < kLines; ++i) {
            const Bytes program = Program(file, i);
            ASSERT_EQ(Bytes(program.begin() + used, program.end()), Bytes(56 - used, 0));
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace chromaline
