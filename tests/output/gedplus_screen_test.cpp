#include "output/gedplus_screen.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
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
