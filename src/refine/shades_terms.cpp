/*
 * Prices a candidate colour by how its error looks once blurred down the column, and splits a
 * pixel's error among its neighbours. The state is three rows of error with one entry per group.
 * Blurred reads the two finished rows, Record fills the current one, and NextLine rotates them
 * once the line is complete.
 */
#include "refine/shades_terms.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "colour/perceived_difference.h"

namespace chromaline::refine {

namespace {

// A 1-pixel Gaussian's weight of a line and of each line beside it (the next ones are small).
constexpr double kBlurOwn = 0.4;
constexpr double kBlurNext = 0.24;

std::array<double, 3> RgbOf(const Yuv& c) {
  const double r = c.y + c.v / 0.713, b = c.y + c.u / 0.565;
  // Green is solved from the luma sum using the unclamped red and blue; a grey of y = 100 gives
  // 58.7 / 0.587 = 100.
  const double g = (c.y - 0.299 * r - 0.114 * b) / 0.587;
  return {std::clamp(r, 0.0, 255.0), std::clamp(g, 0.0, 255.0), std::clamp(b, 0.0, 255.0)};
}

}  // namespace

double Cie76Between(const Yuv& a, const Yuv& b) {
  const auto ra = RgbOf(a), rb = RgbOf(b);
  const auto la = Cie76Lab(ra.data()), lb = Cie76Lab(rb.data());
  return std::sqrt((la[0] - lb[0]) * (la[0] - lb[0]) + (la[1] - lb[1]) * (la[1] - lb[1]) +
                   (la[2] - lb[2]) * (la[2] - lb[2]));
}

ShadesTerms::ShadesTerms(int groups)
    : above_(std::size_t(groups)), twoAbove_(std::size_t(groups)), now_(std::size_t(groups)) {}

Yuv ShadesTerms::Right(const Yuv& e) {
  return {e.y * (7.0 / 16), e.u * kShadesSideChroma, e.v * kShadesSideChroma};
}

Yuv ShadesTerms::Down(const Yuv& e, double share) {
  // The chroma not passed right goes down, in the usual proportions.
  constexpr double kChromaDown = (1 - kShadesSideChroma) / (9.0 / 16);
  // Shares adding up to 9/16 carry 0.8 of the chroma down, which with the 0.2 sent right passes on
  // the whole error.
  return {e.y * share, e.u * share * kChromaDown, e.v * share * kChromaDown};
}

double ShadesTerms::Blurred(const Yuv& t, const Yuv& shown, int g) const {
  const Yuv e{shown.y - t.y, shown.u - t.u, shown.v - t.v};
  const Yuv& p = above_[std::size_t(g)];
  const Yuv& q = twoAbove_[std::size_t(g)];
  // The line below is not known yet, so its weight is left out. With clean rows above, a luminance
  // error of 10 counts as 4 here and 2.4 on the line above.
  const Yuv here{kBlurOwn * e.y + kBlurNext * p.y, kBlurOwn * e.u + kBlurNext * p.u,
                 kBlurOwn * e.v + kBlurNext * p.v};
  const Yuv above{kBlurNext * e.y + kBlurOwn * p.y + kBlurNext * q.y,
                  kBlurNext * e.u + kBlurOwn * p.u + kBlurNext * q.u,
                  kBlurNext * e.v + kBlurOwn * p.v + kBlurNext * q.v};
  const auto from = [&t](const Yuv& d) { return Yuv{t.y + d.y, t.u + d.u, t.v + d.v}; };
  return kShadesBlurWeight * (Cie76Between(t, from(here)) + Cie76Between(t, from(above)));
}

void ShadesTerms::Record(const Yuv& t, const Yuv& shown, int g) {
  now_[std::size_t(g)] = {shown.y - t.y, shown.u - t.u, shown.v - t.v};
}

void ShadesTerms::NextLine() {
  // The order matters: swapping `above_` with `now_` first would put the line just finished into
  // `twoAbove_`.
  twoAbove_.swap(above_);
  above_.swap(now_);
  std::fill(now_.begin(), now_.end(), Yuv{});
}

}  // namespace chromaline::refine
