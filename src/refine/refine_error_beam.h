#pragma once
// A register schedule chosen for the picture it will be dithered into. Choosing each segment's
// registers for the pixels' NEAREST register picks colours near the local average, and a dither
// then has nothing to mix: a mixture only reaches colours between the registers. This search
// scores every register set by dithering the segment's pixels with it.
//
// The chain is walked in dither order (every line left to right). Each path carries its own
// Floyd-Steinberg error (the carry along the line and the error row for the next line) in a YUV
// of sRGB; at each segment it tries its set and every set one colour away, the candidates being
// the most frequent colours of a dither of the window into every colour a register can hold. A
// pixel's wanted colour is its target plus the error it received, clamped to the RGB cube; it
// shows the nearest register, and the segment's cost is the summed length of what remains. The
// best few paths (one a colour set) go on; the one-pass schedule rides along, so the result is
// never worse than it under this cost. The window is then dithered exactly as it was scored.
// In 16 shades a set is one hue's sixteen shades and each step tries every hue: the dither picks
// the luminances, the search the hue that leaves the least, and a chroma the line above missed
// reaches the next line's choice through the error it passes down.
//
// With registers (4 and 9 colours) a path also watches the step of luminance between its line and
// the line above, each smoothed along the line as the eye sees a dither: where neighbouring lines
// take different sets, or a dither mixes colours far apart, whole lines come out lighter or darker
// than their neighbours (streaks) though each line's mean is right. The dither takes a register
// that keeps the smoothed step near the picture's own where the cost in colour is small, and the
// score counts what step remains, so the search prefers sets that carry over between lines.

#include <cstdint>
#include <limits>
#include <vector>

#include "colour/colour_value.h"
#include "refine/live_yuv.h"
#include "refine/refine_control.h"
#include "refine/refine_problem.h"
#include "refine/refine_search.h"
#include "refine/shades_terms.h"
#include "source/source_picture.h"

namespace chromaline::refine {

Yuv YuvOf(ColorValue rgb);

// The share of a pixel's error passed on (measured better than all of it).
inline constexpr double kLiveErrorStrength = 0.9;

// How a path weighs what it shows (see LiveError).
struct LiveWeights {
  // How many times the chroma of a difference counts against its luminance, in choosing a
  // register and in the summed length.
  double chroma = 1.0;
  // How much the score counts the difference between the smoothed step of luminance to the line
  // above and the picture's own step there (0: not at all).
  double step = 0.0;
  // How much the choice of a register weighs the same difference, squared, against the squared
  // distance of its colour (0: the nearest register is taken).
  double steadiness = 0.0;
};

// The weights with registers, measured on photos (chroma alone lowers the blurred error and
// raises the streaks; the step terms bring the streaks down for less error than the chroma won;
// steadying the dither costs time and error, and pays where a line has few register changes):
// 4 colours with a few changes a line (the 6502, DLI), 9 colours so, and every mode with many.
inline constexpr LiveWeights kFewChangesFourColours{3.0, 0.3, 1.0};
inline constexpr LiveWeights kFewChangesNineColours{3.0, 0.6, 0.3};
inline constexpr LiveWeights kManyChanges{3.0, 0.6, 0.0};
inline constexpr int kFewChangesPerLine = 6;

// The share of the smoothed luminance kept from the groups before when the next comes in: an
// exponential smoothing along the line, about as wide as three source pixels at 2x1 pixels.
inline constexpr double kStepSmoothing = 0.5;

// The diffusion error one path carries through the window.
class LiveError {
 public:
  // `chromaWeight`: how many times the chroma of a difference counts in choosing a register
  // and in the summed length, against its luminance.
  explicit LiveError(int groups, double chromaWeight = 1.0);
  LiveError(int groups, const LiveWeights& weights);
  // The 16 shades' dither (refine/shades_terms.h).
  static LiveError ForShades(int groups);

  // Dithers the groups [from, to) of the current line, whose targets are `targets` (indexed by
  // group), among `registers`; returns the summed length of the errors (and of the weighed
  // steps to the line above, see LiveWeights). Score leaves the state
  // as it is, and stops early with a sum above `limit` once the sum passes it; Commit moves the
  // state on and writes each group's register into `chosen` (by group).
  double Score(const Yuv* targets, int from, int to, const Yuv* registers, int count,
               double limit = std::numeric_limits<double>::infinity()) const;
  // One group of a scored dither: the carry it received, the colour it wanted, the register it
  // showed with its squared distance, and the sum of the lengths before it.
  // `choice` is what the register was chosen by: its squared distance, plus the weighed step
  // where the path is steadied; `shown` and `target` the smoothed luminances before the group.
  struct Point {
    Yuv carry, wanted;
    double d2, before;
    int chosen;
    double choice = 0, shown = 0, target = 0;
  };
  // What the register of colour `r` would be chosen by at the traced group `g` (of `targets`).
  double ChoiceCost(const Yuv* targets, int g, const Point& point, const Yuv& r) const;
  // Score that also records every group in `points` (by group), so that a set differing in one
  // register can take over the groups that show alike under both (ScoreFrom); not in 16 shades.
  double Trace(const Yuv* targets, int from, int to, const Yuv* registers, int count,
               Point* points) const;
  // Score from group `from` on, where `start` (a Point of a Trace on this state) tells the carry
  // and the sum so far.
  double ScoreFrom(const Yuv* targets, int from, int to, const Point& start, const Yuv* registers,
                   int count, double limit) const;
  double Commit(const Yuv* targets, int from, int to, const Yuv* registers, int count,
                std::uint8_t* chosen);
  // The error row gathered for the next line becomes the incoming one.
  void NextLine();
  // How many times a difference of chroma counts against one of luminance.
  double Chroma() const { return chroma_; }

 private:
  // The point before group `from` of the current line: its carry and smoothed luminances.
  Point Start(int from) const;
  // The register group `g` takes for the wanted colour `w`, with its squared distance and what
  // it was chosen by; `smoothShown` and `smoothTarget` move on to include the group.
  int Choose(const Yuv* targets, int g, const Yuv& w, const Yuv* registers, int count, double& d2,
             double& choice, double& smoothShown, double& smoothTarget) const;
  // The smoothed step of the shown luminance to the line above, less the picture's own.
  double StepMiss(int g, double smoothShown, double smoothTarget) const;

  int groups_;
  double chroma_;
  double step_ = 0, steadiness_ = 0;
  ShadesTerms shades_;
  Yuv carry_;
  std::vector<Yuv> row_, next_;
  // The smoothed luminances shown and wanted along this line (as far as committed) and the line
  // above, in one block (a path is copied at every step): the line above's half is `aboveHalf_`;
  // `above_` once there is a line above.
  struct Smooth {
    double shown = 0, wanted = 0;
  };
  const Smooth& Above(int g) const { return smooth_[std::size_t(aboveHalf_ * groups_ + g)]; }
  Smooth& Current(int g) { return smooth_[std::size_t((1 - aboveHalf_) * groups_ + g)]; }
  const Smooth& Current(int g) const {
    return smooth_[std::size_t((1 - aboveHalf_) * groups_ + g)];
  }
  std::vector<Smooth> smooth_;
  int aboveHalf_ = 1;
  bool above_ = false;
};

struct ErrorBeamResult {
  std::vector<StateSet> states;  // one per step
  std::vector<ColourId> shown;   // the colour of every Atari pixel, window line after line
  double cost = 0;               // the search's cost of `states`
  double guideCost = 0;          // the same for the one-pass schedule
  std::uint64_t evaluations = 0;
};

// The targets of the window's Atari pixels, line after line: the mean of each group's colours
// as the picture stood before its reduction (its own colours when it has no such record).
std::vector<Yuv> WindowTargets(const Problem& problem, const SourcePicture& picture);

// The search for every mode. `guide` obeys the chain's rule; `evaluations` sets how many paths
// are kept. In 16 shades a set is a hue's sixteen shades, and every path may go on in any hue.
// The result depends on the inputs only.
ErrorBeamResult SearchWithLiveError(const Problem& problem, const SourcePicture& picture,
                                    const std::vector<StateSet>& guide, std::uint64_t evaluations,
                                    const RefineControl* control);

}  // namespace chromaline::refine
