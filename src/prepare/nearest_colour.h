#pragma once
// The even Atari colour nearest to a colour under the conversion's distance: the same answer
// as PaletteVectors::Nearest (colour/distance.h), ties to the lowest number included, found
// without measuring all 128 candidates. Candidates are kept sorted by their first component;
// the search walks outward from the target's and stops on a side once that component's
// squared difference alone exceeds the best distance, which no later candidate can beat.

#include <array>
#include <cstdint>

#include "colour/distance.h"
#include "colour/palettes.h"

namespace chromaline {

class NearestColourSearch {
 public:
  NearestColourSearch(const Palette& palette, std::uint8_t distanceMode);
  // `hint`, an even colour number likely to be near (a neighbour's, say), only speeds the
  // search up; the answer does not depend on it.
  std::uint8_t Nearest(ColorValue c, std::uint8_t hint = 0) const;

 private:
  struct Candidate {
    ColorVector vector;
    std::uint8_t number;
  };
  std::array<Candidate, 128> sorted_;      // by the first component
  std::array<ColorVector, 128> byNumber_;  // entry 2 * i's vector at i
  std::uint8_t mode_;
};

}  // namespace chromaline
