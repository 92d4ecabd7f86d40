#include "convert/line_colour_ranking.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

#include "engine_fixture.h"

namespace chromaline {
namespace {

using test::Engine;
using test::MakePicture;
using Colours = std::vector<int>;

// Paints `row` with runs of (index, count), left to right.
void PaintRuns(SourcePicture& picture, int row, const std::vector<std::pair<int, int>>& runs) {
  int x = 0;
  for (auto [index, count] : runs) {
    test::Paint(picture, row, x, x + count, std::uint8_t(index));
    x += count;
  }
  ASSERT_EQ(x, kSourceWidth);
}

class RankingTest : public ::testing::Test {
 protected:
  // The worked example: 9 is not taken from the first row, whose last pick went to 2.
  void WorkedExamplePicture() {
    engine.picture = MakePicture(3);
    PaintRuns(engine.picture, 0, {{0, 150}, {4, 80}, {2, 50}, {9, 40}});
    PaintRuns(engine.picture, 1, {{0, 200}, {9, 70}, {4, 50}});
    PaintRuns(engine.picture, 2, {{0, 100}, {7, 220}});
  }
  void Preset(int value) {
    engine.Start();
    lineColors.fill(std::uint8_t(value));
  }
  void Rank(int row, bool oneLine) { RankLineColors(*engine.context, row, oneLine, lineColors); }
  Colours InUse() const {
    return Colours(lineColors.begin(), lineColors.begin() + engine.settings.ColorCount());
  }
  Engine engine;
  RegisterSet lineColors{};
};

TEST_F(RankingTest, WorkedExample) {
  WorkedExamplePicture();
  Preset(0);
  Rank(0, false);
  EXPECT_EQ(InUse(), (Colours{0, 4, 2, 9}));
  lineColors.fill(0);
  Rank(0, true);
  EXPECT_EQ(InUse(), (Colours{0, 4, 2, 0}));
}

// 16 shades: the display ORs the stored bits into register 0's colour number, so the first set
// is the background's whole hue from its darkest shade, whatever the rows use most.
TEST_F(RankingTest, SixteenShadesStartFromTheBackgroundsHue) {
  command::gr9(engine.settings);
  engine.picture = MakePicture(2, 0x1C, 0x1C);
  PaintRuns(engine.picture, 1, {{0x1C, 100}, {0x44, 120}, {0x0E, 100}});
  Preset(0x1C);
  Rank(0, false);
  Colours hue1;
  for (int j = 0; j < 16; ++j) hue1.push_back(0x10 + j);
  EXPECT_EQ(InUse(), hue1);
}

TEST_F(RankingTest, EqualCountsGoToTheLowerIndex) {
  engine.picture = MakePicture(1);
  PaintRuns(engine.picture, 0, {{7, 100}, {0, 120}, {3, 100}});
  Preset(0);
  Rank(0, false);
  EXPECT_EQ(InUse(), (Colours{0, 3, 7, 0}));
}

// The background is never placed past entry 0, even when it is not the row's commonest colour;
// a row of background alone places nothing and the next row goes on at the same position.
TEST_F(RankingTest, BackgroundOnlyInEntryZero) {
  engine.picture = MakePicture(3, 5, 5);
  PaintRuns(engine.picture, 1, {{1, 200}, {5, 100}, {2, 20}});
  PaintRuns(engine.picture, 2, {{6, 320}});
  Preset(5);
  Rank(0, false);
  EXPECT_EQ(InUse(), (Colours{5, 1, 2, 6}));
}

TEST_F(RankingTest, RowBeyondThePictureSetsOnlyEntryZero) {
  engine.picture = MakePicture(2, 3, 3);
  Preset(9);
  Rank(2, false);
  EXPECT_EQ(InUse(), (Colours{3, 9, 9, 9}));
}

// Without a preset the previous line's colours count as present: 4 and 7 are not placed, and
// the entry that held 7 is overwritten by the next colour that is placed.
TEST_F(RankingTest, SingleLineSeesThePreviousLinesColours) {
  engine.picture = MakePicture(1);
  PaintRuns(engine.picture, 0, {{4, 150}, {7, 100}, {3, 70}});
  engine.Start();
  lineColors = {0, 7, 4, 8};
  Rank(0, true);
  EXPECT_EQ(InUse(), (Colours{0, 3, 4, 8}));
}

TEST_F(RankingTest, NineColoursMakeEightPicksARowAndLeaveLaterEntriesAlone) {
  engine.picture = MakePicture(2);
  std::vector<std::pair<int, int>> runs = {{250, 100}, {0, 90}};
  for (int i = 1; i <= 10; ++i) runs.push_back({i * 10, 24 - 2 * i});
  PaintRuns(engine.picture, 0, runs);
  PaintRuns(engine.picture, 1, {{90, 320}});
  command::gr10(engine.settings);
  Preset(0);
  lineColors[9] = 77;
  Rank(0, false);
  // The second of the first row's eight picks goes to the background, so 70 is not reached;
  // the last entry comes from the next row.
  EXPECT_EQ(InUse(), (Colours{0, 250, 10, 20, 30, 40, 50, 60, 90}));
  EXPECT_EQ(lineColors[9], 77);
}

}  // namespace
}  // namespace chromaline
