/*
 * Tests the table that counts colour indices and hands out the most frequent one, zeroing its
 * count so that the next call gives the runner-up. One test walks through ties and an empty table
 * by hand; the other runs random rounds against PlainPick, a simple scan that serves as the
 * reference.
 */
#include "convert/colour_counts.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

namespace chromaline {
namespace {

// The most-frequent pick as written: scan 0..255 upwards, replace only on a greater count.
std::uint8_t PlainPick(std::array<std::uint32_t, 256>& counts, std::uint8_t background) {
  // With every count at 0 nothing beats bestCount, so the background is returned.
  std::uint8_t best = background;
  std::uint32_t bestCount = 0;
  for (int i = 0; i < 256; ++i) {
    if (counts[i] > bestCount) {
      best = static_cast<std::uint8_t>(i);
      bestCount = counts[i];
    }
  }
  counts[best] = 0;
  return best;
}

TEST(ColourCountsTest, TiesGoToTheLowestIndexAndAnEmptyTableGivesTheBackground) {
  ColourCounts counts;
  EXPECT_EQ(counts.TakeMostFrequent(42), 42);
  counts.Add(200, 5);
  counts.Add(9, 5);
  counts.Add(3, 1);
  // 9 and 200 both stand at 5: the lower goes first, then 200, then 3 with its single count, and
  // then the table is empty.
  EXPECT_EQ(counts.TakeMostFrequent(42), 9);
  EXPECT_EQ(counts.Count(9), 0u);
  EXPECT_EQ(counts.TakeMostFrequent(42), 200);
  EXPECT_EQ(counts.TakeMostFrequent(42), 3);
  EXPECT_EQ(counts.TakeMostFrequent(42), 42);
  counts.Clear();
  for (int i = 0; i < 256; ++i) EXPECT_EQ(counts.Count(std::uint8_t(i)), 0u);
}

// Picks, resets and re-adding after a pick behave exactly like the plain 256-entry scan.
TEST(ColourCountsTest, MatchesThePlainScan) {
  std::mt19937 random(7);
  ColourCounts counts;
  for (int round = 0; round < 300; ++round) {
    std::array<std::uint32_t, 256> plain{};
    counts.Clear();
    // A small spread crowds the counts onto few indices, which brings on ties and emptied tables.
    const int spread = 1 + int(random() % 256);
    const auto background = std::uint8_t(random() % 256);
    for (int n = int(random() % 400); n > 0; --n) {
      const auto index = std::uint8_t(random() % spread);
      const std::uint32_t weight = 1 + random() % 4;
      counts.Add(index, weight);
      plain[index] += weight;
    }
    counts.Reset(background);
    plain[background] = 0;
    for (int pick = 0; pick < 20; ++pick) {
      ASSERT_EQ(counts.TakeMostFrequent(background), PlainPick(plain, background)) << round;
      // May bring back an index just picked, or the background after its reset.
      const auto index = std::uint8_t(random() % spread);
      counts.Add(index, 1);
      plain[index] += 1;
    }
  }
}

}  // namespace
}  // namespace chromaline
