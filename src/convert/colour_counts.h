#pragma once
// A table of 256 counts by source index that remembers which indices it has counted, so that
// clearing it and picking its most frequent index cost as much as the colours it holds, not 256.

#include <array>
#include <cstdint>

namespace chromaline {

class ColourCounts {
 public:
  // Sets every count to 0.
  void Clear() {
    for (int i = 0; i < touchedCount_; ++i) {
      counts_[touched_[i]] = 0;
      listed_[touched_[i]] = false;
    }
    touchedCount_ = 0;
  }

  // Adds `weight` (at least 1) to the count of `index`.
  void Add(std::uint8_t index, std::uint32_t weight) {
    if (!listed_[index]) {
      listed_[index] = true;
      touched_[touchedCount_++] = index;
    }
    counts_[index] += weight;
  }

  std::uint32_t Count(std::uint8_t index) const { return counts_[index]; }

  // Sets the count of `index` to 0.
  void Reset(std::uint8_t index) { counts_[index] = 0; }

  // The most-frequent pick: the index with the highest count, the lowest index on a tie,
  // `background` when every count is 0. Its count is then set to 0.
  std::uint8_t TakeMostFrequent(std::uint8_t background) {
    std::uint8_t best = background;
    std::uint32_t bestCount = 0;
    // Same result as scanning 0..255 upwards for a strictly greater count: an untouched index
    // has count 0 and can never win, so only the order among touched indices needs restoring.
    for (int i = 0; i < touchedCount_; ++i) {
      const std::uint8_t index = touched_[i];
      const std::uint32_t count = counts_[index];
      if (count > bestCount || (count == bestCount && count > 0 && index < best)) {
        best = index;
        bestCount = count;
      }
    }
    counts_[best] = 0;
    return best;
  }

 private:
  std::array<std::uint32_t, 256> counts_{};
  std::array<std::uint8_t, 256> touched_{};  // every index added to since Clear, once each
  std::array<bool, 256> listed_{};
  int touchedCount_ = 0;
};

}  // namespace chromaline
