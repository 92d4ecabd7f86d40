#include "output/gedplus_screen.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "output/atari_executable.h"
#include "output/intermediate_files.h"
#include "settings/settings.h"

namespace chromaline {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Pixel `p` (0 to 191, 2 bits each) of a fetched line.
int Pixel(std::span<const std::uint8_t> bytes, int p) {
  return bytes[static_cast<std::size_t>(p / 4)] >> (6 - 2 * (p % 4)) & 3;
}

TEST(GedPlusScreenTest, TheScrolledLineShowsEveryPixelWhereTheBitmapHasIt) {
  Bytes line(kBitmapLineBytes);
  for (std::size_t i = 0; i < line.size(); ++i) line[i] = static_cast<std::uint8_t>(i * 37 + 11);
  const auto scrolled = ScrolledLine(line);
  // The normal width shows the wide line from pixel 16 on, 2 pixels (colour clocks) late: the
  // screen's pixel p is the fetched pixel p + 14.
  for (int p = 0; p < 192; ++p) {
    const int shown = p - 14;
    EXPECT_EQ(Pixel(scrolled, p), shown >= 0 && shown < 160 ? Pixel(line, shown) : 0) << p;
  }
}

// The cycles the display program's instructions take (none crosses a page or branches inside
// the picture's lines).
int Cycles(std::uint8_t op) {
  switch (op) {
    case 0xA9:
    case 0xA0:
    case 0xA2:
    case 0xEA:
      return 2;
    case 0xA6:
    case 0x24:
      return 3;
    case 0x8D:
    case 0x8E:
    case 0x8C:
      return 4;
    default:
      ADD_FAILURE() << "unexpected opcode " << int(op);
      return 0;
  }
}

int Length(std::uint8_t op) {
  switch (op) {
    case 0xEA:
      return 1;
    case 0x8D:
    case 0x8E:
    case 0x8C:
      return 3;
    default:
      return 2;
  }
}

// A window of GED+ 4 colours whose every colour register holds colour 0x34, the background
// changing at border 3 of every line.
Bytes Raster(const Settings& s) {
  const auto header = RasterHeader(s);
  Bytes raster(header.begin(), header.end());
  raster.resize(RasterFileSize(s), 0x34);
  for (int line = 0; line < 240; ++line) {
    for (int record = 3; record < 6; ++record) {
      raster[kRasterHeaderSize + 4 + static_cast<std::size_t>(line) * 24 + record * 4 + 3] = 0x0E;
    }
  }
  return raster;
}

std::map<int, Bytes> Blocks(const Bytes& xex) {
  std::map<int, Bytes> blocks;
  for (std::size_t at = 2; at + 4 <= xex.size();) {
    const int start = xex[at] | xex[at + 1] << 8;
    const int end = xex[at + 2] | xex[at + 3] << 8;
    at += 4;
    blocks[start] = Bytes(xex.begin() + static_cast<std::ptrdiff_t>(at),
                          xex.begin() + static_cast<std::ptrdiff_t>(at) + (end - start + 1));
    at += static_cast<std::size_t>(end - start + 1);
  }
  return blocks;
}

TEST(GedPlusScreenTest, ExecutableHoldsScrolledLinesAndLinesOf55CyclesAtEveryOffset) {
  for (int offset = 0; offset < 6; ++offset) {
    SCOPED_TRACE(offset);
    Settings s;
    command::targetMode(s, kGedPlus);
    command::tune(s, offset + 1);
    ASSERT_FALSE(ExecutableRefusal(s));
    Bytes bitmap(kBitmapFileSize);
    for (std::size_t i = 0; i < bitmap.size(); ++i) bitmap[i] = static_cast<std::uint8_t>(i * 7);
    const std::map<int, Bytes> blocks = Blocks(BuildAtariExecutable(s, bitmap, Raster(s)));
    // 85 scrolled lines a 4 KB block, each line loading its address with the scroll on.
    ASSERT_TRUE(blocks.count(0x2000) && blocks.count(0x3000) && blocks.count(0x4000));
    EXPECT_EQ(blocks.at(0x3000).size(), 85u * 48);
    const auto line86 = ScrolledLine(std::span(bitmap).subspan(86 * 40, 40));
    EXPECT_EQ(Bytes(blocks.at(0x3000).begin() + 48, blocks.at(0x3000).begin() + 96),
              Bytes(line86.begin(), line86.end()));
    const Bytes& list = blocks.at(0x5000);
    EXPECT_EQ((Bytes{list[3 * 86], list[3 * 86 + 1], list[3 * 86 + 2]}), (Bytes{0x5E, 0x30, 0x30}));
    // From line 0's first border store (the first STX) to the jump back, every line takes 55
    // cycles, and the background changes 2 stores after the STX, at the same cycle each line.
    const Bytes& code = blocks.at(0x5400);
    std::size_t i = 0;
    while (code[i] != 0x8E) ++i;
    int cycle = 0;
    std::vector<int> stx, background;
    for (; code[i] != 0x4C; i += static_cast<std::size_t>(Length(code[i]))) {
      if (code[i] == 0x8E) stx.push_back(cycle);
      if (code[i] == 0x8D && code[i + 1] == 0x1A && code[i - 1] == 0x0E) {
        background.push_back(cycle);
      }
      cycle += Cycles(code[i]);
    }
    ASSERT_EQ(stx.size(), 240u);
    ASSERT_EQ(background.size(), 240u);
    for (std::size_t n = 0; n < 240; ++n) {
      EXPECT_EQ(stx[n], 55 * static_cast<int>(n));
      EXPECT_EQ(background[n], stx[n] + 10);
    }
  }
}

// Every offset after every other, as "Auto" gives lines their own layouts: lines 2i and
// 2i + 1 take offsets i / 6 and i % 6. Each line starts with three new colours in COLPF0 to
// COLPF2 and the background the line before ended with, and changes the background at each
// border. Walking the code cycle by cycle from line 0's first border store (line cycle 18 +
// its offset): a line's shown cycles (17 to 47) hold its five border stores at its own
// layout's cycles and no other store, and from line 1 on the registers hold the line's
// colours at its first border.
TEST(GedPlusScreenTest, EveryOffsetAfterEveryOtherKeepsEachLinesOwnTiming) {
  std::vector<std::uint8_t> offsets(240);
  std::vector<LineStores> lines(240);
  auto playfield = [](int n, int k) { return std::uint8_t((n * 14 + k * 100 + 16) & 0xFE); };
  auto background = [](int n, int seg) { return std::uint8_t((n * 10 + 2 * seg) & 0xFE); };
  for (int n = 0; n < 240; ++n) {
    const int i = (n / 2) % 36;
    offsets[std::size_t(n)] = static_cast<std::uint8_t>(n % 2 ? i % 6 : i / 6);
    LineStores& l = lines[std::size_t(n)];
    for (int k = 0; k < 3; ++k) l.atStart.push_back({std::uint16_t(0xD016 + k), playfield(n, k)});
    l.atStart.push_back({0xD01A, background(n, 0)});
    for (int b = 0; b < 5; ++b) l.atBorders[std::size_t(b)] = {0xD01A, background(n, b + 1)};
  }
  const Bytes code = GedPlusDisplayProgram(0x5400, 0x5000, ScreenMode{}, offsets, lines);
  std::size_t i = 0;
  while (code[i] != 0x8E) ++i;
  int cycle = 18 + offsets[0];  // line 0's cycles
  std::uint8_t a = 0, x = 0, y = 0;
  std::map<int, int> registers;
  std::vector<std::vector<int>> borders(240);
  int wrong = 0;
  for (; code[i] != 0x4C; i += static_cast<std::size_t>(Length(code[i]))) {
    const std::uint8_t op = code[i];
    if (op == 0xA9) a = code[i + 1];
    if (op == 0xA2 || op == 0xA6) x = code[i + 1];  // page zero byte n holds n
    if (op == 0xA0) y = code[i + 1];
    if (op == 0x8D || op == 0x8E || op == 0x8C) {
      const int n = cycle / 55, c = cycle % 55;
      if (c >= 17 && c <= 47) {
        ASSERT_LT(n, 240);
        if (n > 0 && borders[std::size_t(n)].empty()) {  // the line's first border
          const LineStores& l = lines[std::size_t(n)];
          for (const RegisterStore& st : l.atStart) {
            if (registers[st.address] != st.value) ++wrong;
          }
        }
        borders[std::size_t(n)].push_back(c);
      }
      const int address = code[i + 1] | code[i + 2] << 8;
      registers[address] = op == 0x8D ? a : op == 0x8E ? x : y;
    }
    cycle += Cycles(op);
  }
  EXPECT_EQ(wrong, 0) << "a line's colours were not set before its first border";
  for (std::size_t n = 0; n < 240; ++n) {
    const int o = offsets[n];
    EXPECT_EQ(borders[n], (std::vector<int>{18 + o, 22 + o, 28 + o, 34 + o, 40 + o}))
        << "line " << n << " (offset " << o << " after " << int(offsets[n ? n - 1 : 0]) << ")";
  }
  // Room for 4 stores at a line's start, or 3 after a layout 2 or more cycles later; a line
  // there that changes all four registers is named.
  for (int previous = 0; previous < 6; ++previous) {
    for (int offset = 0; offset < 6; ++offset) {
      EXPECT_EQ(GedPlusStartStoreCapacity(previous, offset), previous - offset >= 2 ? 3 : 4)
          << previous << " then " << offset;
    }
  }
  std::size_t late = 1;
  while (offsets[late] != 0 || offsets[late - 1] < 2) ++late;
  lines[std::size_t(late)].atStart.back().value ^= 0x20;
  try {
    GedPlusDisplayProgram(0x5400, 0x5000, ScreenMode{}, offsets, lines);
    FAIL() << "four changes after a late layout were accepted";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("line " + std::to_string(late) + " changes 4"),
              std::string::npos)
        << e.what();
  }
}

TEST(GedPlusScreenTest, RefusesALineWithMoreColoursThanItsStartHasTimeFor) {
  std::vector<LineStores> lines(240);
  for (auto& l : lines) l.atStart.assign(4, RegisterStore{});
  EXPECT_NO_THROW(GedPlusDisplayProgram(0x5400, 0x5000, ScreenMode{}, 0, lines));
  lines[7].atStart.assign(5, RegisterStore{});
  EXPECT_THROW(GedPlusDisplayProgram(0x5400, 0x5000, ScreenMode{}, 0, lines),
               std::invalid_argument);
  lines[7].atStart.assign(4, RegisterStore{});
  EXPECT_THROW(GedPlusDisplayProgram(0x5400, 0x5000, ScreenMode{}, 6, lines),
               std::invalid_argument);
}

}  // namespace
}  // namespace chromaline
