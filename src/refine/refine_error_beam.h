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

// The diffusion error one path carries through the window.
class LiveError {
 public:
  // `chromaWeight`: how many times the chroma of a difference counts in choosing a register
  // and in the summed length, against its luminance.
  explicit LiveError(int groups, double chromaWeight = 1.0);
  // The 16 shades' dither (refine/shades_terms.h).
  static LiveError ForShades(int groups);

  // Dithers the groups [from, to) of the current line, whose targets are `targets` (indexed by
  // group), among `registers`; returns the summed length of the errors. Score leaves the state
  // as it is, and stops early with a sum above `limit` once the sum passes it; Commit moves the
  // state on and writes each group's register into `chosen` (by group).
  double Score(const Yuv* targets, int from, int to, const Yuv* registers, int count,
               double limit = std::numeric_limits<double>::infinity()) const;
  // One group of a scored dither: the carry it received, the colour it wanted, the register it
  // showed with its squared distance, and the sum of the lengths before it.
  struct Point {
    Yuv carry, wanted;
    double d2, before;
    int chosen;
  };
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
  int groups_;
  double chroma_;
  ShadesTerms shades_;
  Yuv carry_;
  std::vector<Yuv> row_, next_;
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
