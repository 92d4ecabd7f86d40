/*
 * Turns a line of pixel colours into register choices, one group at a time. StartLine readies the
 * error rows and returns the visiting order; Choose or ChooseLevel must then be called in that
 * order, because each call adds error to groups still to come. Lines are expected from 0 upwards
 * without gaps, since each later StartLine moves the three error rows on by one.
 */
#include "refine/refine_dither.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <span>

namespace chromaline::refine {

namespace {

// One neighbour that receives a share of a pixel's error, for a line walked left to right.
struct Tap {
  int dx, dy;
  double share;
};

constexpr Tap kFloyd[] = {{1, 0, 7.0 / 16}, {-1, 1, 3.0 / 16}, {0, 1, 5.0 / 16}, {1, 1, 1.0 / 16}};
// These shares add up to 6/8, so a quarter of each error is dropped, whereas the Floyd-Steinberg
// shares pass on all of it.
constexpr Tap kAtkinson[] = {{1, 0, 1.0 / 8}, {2, 0, 1.0 / 8}, {-1, 1, 1.0 / 8},
                             {0, 1, 1.0 / 8}, {1, 1, 1.0 / 8}, {0, 2, 1.0 / 8}};
constexpr int kBayer4[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// An empty span marks a mode that spreads nothing; the callers test for that instead of the mode.
std::span<const Tap> TapsOf(std::uint8_t mode) {
  if (mode == kDitherFloyd) return kFloyd;
  if (mode == kDitherAtkinson) return kAtkinson;
  return {};
}

}  // namespace

Ditherer::Ditherer(std::uint8_t mode, int groups)
    : mode_(mode), groups_(groups), order_(groups), errors_(3, std::vector<ColorVector>(groups)) {}

const std::vector<int>& Ditherer::StartLine(int y) {
  y_ = y;
  // Diffusion walks every other line backwards (the taps flip with it).
  reversed_ = !TapsOf(mode_).empty() && y % 2 == 1;
  std::iota(order_.begin(), order_.end(), 0);
  if (reversed_) std::reverse(order_.begin(), order_.end());
  if (y > 0) {
    // The row just used moves to the back and is cleared there, or its old errors would come back
    // two lines later.
    std::rotate(errors_.begin(), errors_.begin() + 1, errors_.end());
    errors_.back().assign(groups_, ColorVector{});
  }
  return order_;
}

int Ditherer::Choose(int g, const ColorVector& own, const ColorVector* registers, int count) {
  if (mode_ == kDitherBayer4) {
    // Between the two nearest registers, the far one takes the share of pixels that its
    // nearness earns, by the threshold of the pixel's place.
    int first = NearestRegisterVector(own, registers, count);
    int second = -1;
    double d2 = 0;
    for (int k = 0; k < count; ++k) {
      const double d = Distance(own, registers[k]);
      // Registers holding the same colour as the nearest are skipped, so the pair to mix always
      // differs.
      if (k != first && registers[k] != registers[first] && (second < 0 || d < d2)) {
        second = k;
        d2 = d;
      }
    }
    if (second < 0) return first;
    const double near = std::sqrt(Distance(own, registers[first])), far = std::sqrt(d2);
    const double threshold = (kBayer4[y_ % 4][g % 4] + 0.5) / 16;
    // With near 1 and far 3 the share is 0.25, which the thresholds 0.5/16 to 3.5/16 stay below: 4
    // of 16 places take the far register.
    return threshold < near / (near + far) ? second : first;
  }
  const std::span<const Tap> taps = TapsOf(mode_);
  if (taps.empty()) return NearestRegisterVector(own, registers, count);
  const ColorVector& carried = errors_[0][g];
  const ColorVector target{own.c1 + carried.c1, own.c2 + carried.c2, own.c3 + carried.c3};
  const int r = NearestRegisterVector(target, registers, count);
  const ColorVector error{target.c1 - registers[r].c1, target.c2 - registers[r].c2,
                          target.c3 - registers[r].c3};
  for (const Tap& tap : taps) {
    const int to = g + (reversed_ ? -tap.dx : tap.dx);
    if (to < 0 || to >= groups_) continue;
    ColorVector& e = errors_[tap.dy][to];
    e.c1 += error.c1 * tap.share;
    e.c2 += error.c2 * tap.share;
    e.c3 += error.c3 * tap.share;
  }
  return r;
}

bool Ditherer::Diffuses() const { return !TapsOf(mode_).empty(); }

int Ditherer::ChooseLevel(int g, double own, const double* levels, int count) {
  double low = levels[0], high = levels[0];
  for (int k = 1; k < count; ++k) low = std::min(low, levels[k]), high = std::max(high, levels[k]);
  // Levels 2 to 10 and a wanted 14 give 10, so no error is left to pile up along the line.
  const double target = std::clamp(own + errors_[0][g].c1, low, high);
  int r = 0;
  for (int k = 1; k < count; ++k) {
    if (std::abs(target - levels[k]) < std::abs(target - levels[r])) r = k;
  }
  const double error = target - levels[r];
  for (const Tap& tap : TapsOf(mode_)) {
    const int to = g + (reversed_ ? -tap.dx : tap.dx);
    if (to >= 0 && to < groups_) errors_[tap.dy][to].c1 += error * tap.share;
  }
  return r;
}

}  // namespace chromaline::refine
