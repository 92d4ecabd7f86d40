/*
 * Checks the segment width tables against known borders, then how SetLineTiming fills a width
 * table from the CPU, target mode and offset. The 6502 has one six-segment row per offset,
 * adjusted by the GED+ shift, while the 65816 has a single row of 31. Both span the 320 pixels of
 * a line. The later tests cover what a call leaves untouched, which matters when one table is
 * reused.
 */
#include "convert/line_timing.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace chromaline {
namespace {

// Adds up the widths and leaves out the last one, whose end is the edge of the line and not a
// border: 14, 64, 80, 48, 48, 66 gives 14, 78, 158, 206, 254.
std::vector<int> Borders(const std::uint8_t* widths, int count) {
  std::vector<int> borders;
  int x = 0;
  for (int k = 0; k + 1 < count; ++k) borders.push_back(x += widths[k]);
  return borders;
}

TEST(LineTimingTest, TablesHoldTheKnownLayouts) {
  const std::vector<std::vector<int>> borders6502 = {
      {14, 78, 158, 206, 254},  {30, 94, 166, 214, 262},  {46, 110, 174, 222, 270},
      {62, 126, 182, 230, 278}, {78, 142, 190, 238, 286}, {94, 150, 198, 246, 294},
  };
  for (int o = 0; o < kOffsetCount; ++o) {
    EXPECT_EQ(std::accumulate(Segments6502[o], Segments6502[o] + 6, 0), 320) << o;
    EXPECT_EQ(Borders(Segments6502[o], 6), borders6502[o]) << o;
    if (o > 0) {
      EXPECT_EQ(Segments6502[o][0], Segments6502[o - 1][0] + 16) << o;
    }
  }
  // Nine borders 16 pixels apart, then 21 more every 8 pixels up to 310, make 31 segments, the
  // last 10 pixels wide.
  std::vector<int> borders65816 = {14, 30, 46, 62, 78, 94, 110, 126, 142};
  for (int x = 150; x <= 310; x += 8) borders65816.push_back(x);
  EXPECT_EQ(Borders(Segments65816, kMaxSegments), borders65816);
  EXPECT_EQ(std::accumulate(Segments65816, Segments65816 + kMaxSegments, 0), 320);
}

// In the 4x1 modes every border must fall in the middle of a group of four pixels.
TEST(LineTimingTest, EveryBorderLeavesTwoWhenDividedByFour) {
  // The GED+ shift of 4 moves every border by a whole group, so it keeps this remainder.
  for (int o = 0; o < kOffsetCount; ++o) {
    for (int b : Borders(Segments6502[o], 6)) EXPECT_EQ(b % 4, 2) << o << " " << b;
  }
  for (int b : Borders(Segments65816, kMaxSegments)) EXPECT_EQ(b % 4, 2) << b;
}

struct TimingCase {
  int targetMode;
  std::uint8_t shift;
  std::uint8_t offset;
  std::vector<int> widths;
};

// The shift is added to the first width and taken from the last, so the sum stays 320: offset 5
// goes from 94 ... 26 to 98 ... 22.
TEST(LineTimingTest, SixFiveOhTwoRowWithShift) {
  const TimingCase cases[] = {
      {kGedMinus, 0, 3, {62, 64, 56, 48, 48, 42}}, {kGedPlus, 4, 3, {66, 64, 56, 48, 48, 38}},
      {kGedPlus, 4, 5, {98, 56, 48, 48, 48, 22}},  {kPgr, 0, 0, {14, 64, 80, 48, 48, 66}},
      {kDli, 0, 4, {14, 64, 80, 48, 48, 66}},  // DLI always takes offset 0 ...
      {kDli, 4, 5, {18, 64, 80, 48, 48, 62}},  // ... and keeps a shift left from GED+
  };
  for (const TimingCase& c : cases) {
    Settings s;
    s.TargetMode = static_cast<TargetModes>(c.targetMode);
    s.dliKeepsGedPlusShift = c.targetMode == kDli && c.shift != 0;
    ASSERT_EQ(s.GedPlusShift(), c.shift);
    SegmentWidthTable widths{};
    SetLineTiming(s, c.offset, widths);
    EXPECT_EQ(std::vector<int>(widths.begin(), widths.begin() + 6), c.widths)
        << "mode " << c.targetMode << " offset " << int(c.offset);
  }
}

TEST(LineTimingTest, SixtyFiveEightSixteenIgnoresOffsetAndShift) {
  Settings s;
  command::cpu65816(s);
  s.TargetMode = kGedPlus;
  for (std::uint8_t o = 0; o < kOffsetCount; ++o) {
    // A fresh table for each offset keeps an earlier call's widths from hiding one that wrote
    // nothing.
    SegmentWidthTable widths{};
    SetLineTiming(s, o, widths);
    EXPECT_TRUE(std::equal(widths.begin(), widths.end(), Segments65816)) << int(o);
  }
}

// After a switch from the 65816, entries 6 to 30 still hold its widths, so a reader must stop at
// the segment count of the current CPU.
TEST(LineTimingTest, SixFiveOhTwoRewritesOnlyItsSixEntries) {
  Settings s;
  command::cpu65816(s);
  SegmentWidthTable widths{};
  SetLineTiming(s, 0, widths);
  command::cpu6502(s);
  SetLineTiming(s, 2, widths);
  EXPECT_EQ(widths[0], 46);
  EXPECT_EQ(widths[5], 50);
  for (int k = 6; k < kMaxSegments; ++k) EXPECT_EQ(widths[k], Segments65816[k]) << k;
}

// Offset 6 is one past the last layout. The second call uses a valid offset, so there only the CPU
// can be the reason for leaving the 7s alone.
TEST(LineTimingTest, UnknownCpuOrOffsetLeavesWidthsAlone) {
  SegmentWidthTable widths{};
  widths.fill(7);
  Settings s;
  SetLineTiming(s, 6, widths);
  s.Cpu = static_cast<Cpus>(7);
  SetLineTiming(s, 0, widths);
  for (auto w : widths) EXPECT_EQ(w, 7);
}

}  // namespace
}  // namespace chromaline
