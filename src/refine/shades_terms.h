#pragma once
// What the dithered search counts in 16 shades beyond the 4- and 9-colour dither. A segment
// shows the sixteen luminances of one hue, so the chroma a photo has there can only be reached by
// the lines around it: a line's hue makes up for the chroma the line above missed, and the eye
// (and the blurred CIE76 the photos are measured with) mixes lines one pixel high where it hardly
// mixes 4x1 pixels side by side. So, in 16 shades:
// - a shade is picked by luminance first (chroma counts kShadesPickChroma times), so a dither
//   within a hue does not trade luminance for a chroma no shade has;
// - a pixel's chroma error goes mostly to the line below (kShadesSideChroma of it to the right,
//   within the hue that missed it), its luminance error as in the other modes;
// - a pixel's cost is the CIE76 difference of what it wanted and what it shows, plus
//   kShadesBlurWeight times that of the error of its column blurred over this line and the two
//   above (as a 1-pixel Gaussian weighs them), so a hue is chosen for what the lines show together.
// Measured on photos: lower blurred error and fewer line streaks than the 4- and 9-colour dither
// with chroma counted twice.

#include <vector>

#include "refine/live_yuv.h"

namespace chromaline::refine {

inline constexpr double kShadesPickChroma = 1.1;
inline constexpr double kShadesSideChroma = 0.2;
inline constexpr double kShadesBlurWeight = 2.0;

// The CIE76 difference of two colours, each moved into the RGB cube.
double Cie76Between(const Yuv& a, const Yuv& b);

// The 16-shade terms of one path's dither: the error rows of the lines above it. Default
// constructed, it is off and the dither is that of the other modes.
class ShadesTerms {
 public:
  ShadesTerms() = default;
  explicit ShadesTerms(int groups);

  bool On() const { return !now_.empty(); }
  // The error a pixel passes to the right, and the `share` of the usual Floyd-Steinberg weights
  // it passes to a pixel of the line below.
  static Yuv Right(const Yuv& error);
  static Yuv Down(const Yuv& error, double share);
  // The cost of group `g` showing `shown` for `target` beyond its own difference: the CIE76
  // length of its column's blurred error at this line and at the line above.
  double Blurred(const Yuv& target, const Yuv& shown, int g) const;
  // Group `g` of this line shows `shown` for `target`.
  void Record(const Yuv& target, const Yuv& shown, int g);
  void NextLine();

 private:
  std::vector<Yuv> above_, twoAbove_, now_;  // shown minus target, by group
};

}  // namespace chromaline::refine
