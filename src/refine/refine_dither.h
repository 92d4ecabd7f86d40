#pragma once
// Dithering within the registers: which register each Atari pixel of a line takes when its
// error may spread to its neighbours (Floyd-Steinberg, Atkinson, both in serpentine order) or
// follow a 4 x 4 ordered threshold, instead of always taking the nearest register. Errors are
// carried in the colour space of the run's distance; only the registers of the pixel's segment
// are candidates.

#include <cstdint>
#include <vector>

#include "colour/distance.h"
#include "settings/settings.h"

namespace chromaline::refine {

class Ditherer {
 public:
  Ditherer(std::uint8_t mode, int groups);

  // Starts line `y` of the window: the order in which its groups are to be visited.
  const std::vector<int>& StartLine(int y);

  // The register (0 .. count - 1) for group `g` of the current line, whose own colour is
  // `own`; spreads what remains of the error to the groups not yet visited.
  int Choose(int g, const ColorVector& own, const ColorVector* registers, int count);

  // Whether the mode spreads errors (Floyd-Steinberg, Atkinson).
  bool Diffuses() const;

  // The same by luminance alone, for the 16 shades, where every register shows the segment's
  // one hue and no choice can mend an error of chroma (carried, it would only grow): group `g`
  // of luminance `own` plus what it received, kept within the registers' range, takes the
  // register of the nearest luminance among `levels` (the lowest on a tie). Diffusing modes only.
  int ChooseLevel(int g, double own, const double* levels, int count);

 private:
  std::uint8_t mode_;
  int groups_;
  int y_ = 0;
  bool reversed_ = false;
  std::vector<int> order_;
  std::vector<std::vector<ColorVector>> errors_;  // this line and the two below it
};

}  // namespace chromaline::refine
