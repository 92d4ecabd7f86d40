#include "convert/register_allocation.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <utility>
#include <vector>

#include "colour/distance.h"
#include "engine_fixture.h"

namespace chromaline {
namespace {

using test::Engine;
using Colours = std::vector<int>;
using Counts = std::vector<std::pair<int, int>>;

// One segment at a time at x = 0 of picture row 0, its histogram given apart from its pixels.
class AllocationTest : public ::testing::Test {
 protected:
  void Start(RegisterSet lineColors) {
    engine.Start();
    colours = lineColors;
  }
  // Allocates the segment whose histogram is `counts`, then maps `pixels`, painted at x = 0,
  // to the registers; the final pass draws and counts, as the window's final pass does.
  void Segment(const Counts& counts, const std::vector<int>& pixels, bool finalPass = true) {
    ColourCounts histogram;
    for (auto [index, count] : counts) histogram.Add(std::uint8_t(index), count);
    for (std::size_t j = 0; j < pixels.size(); ++j) {
      engine.picture.Row(0)[j] = std::uint8_t(pixels[j]);
    }
    choice = AllocateSegment(*engine.context, histogram, colours);
    const std::uint32_t matched = engine.converter->MapSegment(
        0, 0, int(pixels.size()), colours, indices, finalPass ? engine.FinalSinks(0) : LineSinks{});
    MatchedPixels += matched;
    if (finalPass) RunMatchedPixels += matched;
  }
  Colours InUse() const {
    return Colours(colours.begin(), colours.begin() + engine.settings.ColorCount());
  }
  Colours Indices(int count) const { return Colours(indices.begin(), indices.begin() + count); }
  ColorValue RegisterColour(int k) const {
    return RgbOnly(engine.picture.RemappedPalette[colours[k]]);
  }
  Engine engine;
  RegisterSet colours{};
  SegmentChoice choice;
  LineIndexRow indices{};
  std::uint32_t MatchedPixels = 0;     // every pass
  std::uint32_t RunMatchedPixels = 0;  // final passes only
};

TEST_F(AllocationTest, WorkedExample) {
  Start({0, 5, 7, 9});
  Segment({{0, 50}, {5, 30}, {9, 20}, {12, 20}}, {0, 5, 9, 12, 7});
  EXPECT_EQ(Colours(choice.WantedColors.begin(), choice.WantedColors.begin() + 4),
            (Colours{0, 5, 9, 12}));
  EXPECT_EQ(InUse(), (Colours{0, 5, 12, 9}));
  EXPECT_EQ(Indices(4), (Colours{0, 1, 3, 2}));
  EXPECT_EQ(RegisterColour(2), test::TestColour(12));
  EXPECT_EQ(engine.preview->Pixel(3, 0), test::TestColour(12));
  EXPECT_EQ(MatchedPixels, 4u);  // 7 has left the registers
  EXPECT_FALSE(choice.ChangeAllowed);
}

struct PlacementCase {
  const char* what;
  bool solid;
  std::array<std::uint8_t, 16> before;
  Counts counts;
  Colours after;
};

TEST_F(AllocationTest, PlacementRule) {
  const PlacementCase cases[] = {
      {"only the first missing colour is placed",
       true,
       {0, 5, 7, 9},
       {{0, 50}, {12, 30}, {13, 20}, {5, 10}},
       {0, 5, 12, 9}},
      {"every wanted colour present",
       true,
       {0, 5, 7, 9},
       {{0, 50}, {5, 30}, {7, 20}, {9, 5}},
       {0, 5, 7, 9}},
      {"spare choices are the background and protect its register",
       true,
       {0, 0, 7, 9},
       {{0, 50}, {12, 30}},
       {0, 0, 12, 9}},
      {"with solid on the background choice protects nothing",
       true,
       {0, 0, 7, 9},
       {{0, 50}, {12, 30}, {7, 20}, {9, 10}},
       {0, 12, 7, 9}},
      {"no free register", true, {0, 5, 5, 9}, {{0, 50}, {5, 30}, {9, 20}, {12, 20}}, {0, 5, 5, 9}},
      {"solid off: register 0 may change",
       false,
       {0, 5, 7, 9},
       {{12, 100}, {5, 30}, {7, 20}, {9, 10}},
       {12, 5, 7, 9}},
      {"solid off: the commonest colour is wanted first",
       false,
       {0, 5, 7, 9},
       {{0, 10}, {5, 100}, {7, 90}, {9, 80}, {12, 70}},
       {12, 5, 7, 9}},
  };
  for (const PlacementCase& c : cases) {
    engine.settings.bkg_const = c.solid;
    Start(c.before);
    Segment(c.counts, {0});
    EXPECT_EQ(InUse(), c.after) << c.what;
  }
}

TEST_F(AllocationTest, NineColoursChangeOneRegisterPerSegment) {
  command::gr10(engine.settings);
  Start({0, 1, 2, 3, 4, 5, 6, 7, 8});
  // 1 and 2 are wanted too, so their registers are protected; 21 waits for the next segment.
  Segment({{0, 90}, {20, 50}, {21, 40}, {1, 30}, {2, 20}}, {20, 21});
  EXPECT_EQ(InUse(), (Colours{0, 1, 2, 20, 4, 5, 6, 7, 8}));
  Segment({{0, 90}, {20, 50}, {21, 40}, {1, 30}, {2, 20}}, {20, 21});
  EXPECT_EQ(InUse(), (Colours{0, 1, 2, 20, 21, 5, 6, 7, 8}));
}

TEST_F(AllocationTest, SixteenColoursRebuildTheSetFromTheSecondChoice) {
  command::gr9(engine.settings);
  // A picture in Atari order, as loaded: every index shows the even entry at or below it.
  for (int i = 0; i < 256; ++i) {
    engine.picture.RemappedPalette[i] = RgbOnly(engine.settings.CurrentPalette[i & 0xFE]);
  }
  Start({0, 9, 200});
  Segment({{0, 100}, {0x37, 50}, {0x12, 40}}, {0x37, 0x3A});
  Colours hue3;
  for (int j = 0; j < 16; ++j) hue3.push_back(0x30 + j);
  EXPECT_EQ(InUse(), hue3);
  // Each pixel stores the shade the display shows nearest its colour: 0x37 shows as 0x36,
  // which register 7 (source index 0x37) would not give, as the display ORs 7 into 0x30.
  EXPECT_EQ(Indices(2), (Colours{6, 10}));
  Segment({{0, 100}, {0x3A, 50}}, {0});
  EXPECT_EQ(InUse(), hue3) << "a colour of the same hue is present already";
  EXPECT_TRUE(choice.ChangeAllowed);

  engine.settings.bkg_const = false;
  Start({0});
  Segment({{0x37, 100}, {0x52, 50}}, {0});
  EXPECT_EQ(InUse()[0], 0x50) << "with solid off the second most frequent colour is placed";
  EXPECT_EQ(InUse()[15], 0x5F);
}

TEST_F(AllocationTest, DliMapsPixelsWithoutChangingTheSet) {
  command::targetMode(engine.settings, kDli);
  Start({0, 5, 7, 9});
  Segment({{0, 10}, {12, 300}, {13, 10}}, {12, 5, 9});
  EXPECT_EQ(InUse(), (Colours{0, 5, 7, 9}));
  EXPECT_EQ(Indices(3)[1], 1);
  EXPECT_EQ(Indices(3)[2], 3);
  EXPECT_EQ(MatchedPixels, 2u);
}

// Two indices with the same remapped colour both match a register holding either; trials
// count MatchedPixels only.
TEST_F(AllocationTest, MatchCountingInFinalAndTrialPasses) {
  engine.picture.RemappedPalette[20] = engine.picture.RemappedPalette[5];
  Start({0, 5, 7, 9});
  engine.picture.ColorHistogram.fill(0);
  Segment({{0, 50}, {5, 30}, {7, 20}, {9, 10}}, {20, 5, 0, 33}, false);
  EXPECT_EQ(MatchedPixels, 3u);
  EXPECT_EQ(RunMatchedPixels, 0u);
  EXPECT_EQ(engine.picture.ColorHistogram[20], 0u);
  EXPECT_EQ(engine.preview->Pixel(0, 0), ColorValue{0}) << "a trial draws nothing";
  EXPECT_EQ(Indices(4)[0], 1);
  Segment({{0, 50}, {5, 30}, {7, 20}, {9, 10}}, {20, 5, 0, 33}, true);
  EXPECT_EQ(MatchedPixels, 6u);
  EXPECT_EQ(RunMatchedPixels, 3u);
  EXPECT_EQ(engine.picture.ColorHistogram[20], 1u);
  EXPECT_EQ(engine.picture.ColorHistogram[33], 1u);
}

// The per-run colour caches give exactly what the plain searches give, in every distance.
TEST_F(AllocationTest, CachedSearchesMatchThePlainOnes) {
  std::mt19937 random(3);
  for (const DistanceModes mode : {kDistanceYuv, kDistanceCie76, kDistanceEuclid}) {
    engine.settings.DistanceMode = mode;
    for (int i = 0; i < 256; ++i) {
      engine.picture.RemappedPalette[i] =
          MakeColor(std::uint8_t(random()), std::uint8_t(random()), std::uint8_t(random()));
    }
    Start({0, 1, 2, 3});
    for (int i = 0; i < 256; ++i) {
      ASSERT_EQ(engine.context->AtariColorOf(std::uint8_t(i)),
                NearestAtariColor(engine.picture.RemappedPalette[i], engine.settings.CurrentPalette,
                                  mode));
    }
    for (int segment = 0; segment < 40; ++segment) {
      Counts counts;
      std::vector<int> pixels;
      for (int j = 0; j < 64; ++j) {
        const int s = int(random() % 24);
        pixels.push_back(s);
        counts.push_back({s, 1});
      }
      Segment(counts, pixels);
      const std::array<ColorValue, 4> lineColorsRgb = {RegisterColour(0), RegisterColour(1),
                                                       RegisterColour(2), RegisterColour(3)};
      for (int j = 0; j < 64; ++j) {
        ASSERT_EQ(indices[j], NearestRegister(engine.picture.RemappedPalette[pixels[j]],
                                              lineColorsRgb.data(), 4, mode))
            << int(mode) << " " << segment << " " << j;
      }
    }
  }
}

}  // namespace
}  // namespace chromaline
