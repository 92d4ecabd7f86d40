#include "prepare/nearest_colour.h"

#include <algorithm>

namespace chromaline {

NearestColourSearch::NearestColourSearch(const Palette& palette, std::uint8_t distanceMode)
    : mode_(distanceMode) {
  for (int i = 0; i < 128; ++i) {
    byNumber_[i] = VectorOf(palette[2 * i], distanceMode);
    sorted_[i] = {byNumber_[i], static_cast<std::uint8_t>(2 * i)};
  }
  std::sort(sorted_.begin(), sorted_.end(), [](const Candidate& a, const Candidate& b) {
    return a.vector.c1 < b.vector.c1 || (a.vector.c1 == b.vector.c1 && a.number < b.number);
  });
}

std::uint8_t NearestColourSearch::Nearest(ColorValue c, std::uint8_t hint) const {
  const ColorVector t = VectorOf(c, mode_);
  // A close first guess narrows the walk at once; candidates at the same distance still go to
  // the lowest number below.
  std::uint8_t number = hint & 0xFE;
  double best = Distance(t, byNumber_[number / 2]);
  // Distance() sums the squared differences of the components in order, and a sum of
  // non-negative terms never shrinks as terms are added: a partial sum above `best` rules a
  // candidate out, and the first term alone rules out every candidate beyond it as well.
  const auto tryCandidate = [&](const Candidate& k) {
    const double d1 = t.c1 - k.vector.c1;
    const double s1 = d1 * d1;
    if (s1 > best) return false;
    // The first two terms alone already too far: this one loses, but the next may not.
    const double d2 = t.c2 - k.vector.c2;
    if (s1 + d2 * d2 > best) return true;
    const double d = Distance(t, k.vector);
    if (d < best || (d == best && k.number < number)) {
      best = d;
      number = k.number;
    }
    return true;
  };
  const auto first =
      std::lower_bound(sorted_.begin(), sorted_.end(), t.c1,
                       [](const Candidate& k, double value) { return k.vector.c1 < value; });
  for (auto up = first; up != sorted_.end() && tryCandidate(*up); ++up) {
  }
  for (auto down = first; down != sorted_.begin() && tryCandidate(*(down - 1)); --down) {
  }
  return number;
}

}  // namespace chromaline
