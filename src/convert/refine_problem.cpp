#include "convert/refine_problem.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace chromaline::refine {

ColourPool::ColourPool(const Palette& remapped, std::uint8_t distanceMode) {
  for (int i = 0; i < 256; ++i) {
    const ColorValue rgb = RgbOnly(remapped[i]);
    const auto found = std::find(rgb_.begin(), rgb_.end(), rgb);
    if (found != rgb_.end()) {
      idOfSource_[i] = static_cast<ColourId>(found - rgb_.begin());
      continue;
    }
    idOfSource_[i] = static_cast<ColourId>(rgb_.size());
    rgb_.push_back(rgb);
    vectors_.push_back(VectorOf(rgb, distanceMode));
    sourceIndex_.push_back(static_cast<std::uint8_t>(i));
  }
  const std::size_t n = rgb_.size();
  distance_.resize(n * n);
  for (std::size_t a = 0; a < n; ++a) {
    for (std::size_t b = 0; b < n; ++b) {
      distance_[a * n + b] = std::sqrt(chromaline::Distance(vectors_[a], vectors_[b]));
    }
  }
}

int ColourPool::IdOfRgb(ColorValue rgb) const {
  const auto found = std::find(rgb_.begin(), rgb_.end(), RgbOnly(rgb));
  return found == rgb_.end() ? -1 : static_cast<int>(found - rgb_.begin());
}

namespace {

// Adds the groups whose first pixel lies in [from, to) of `row` to `counts`, each group
// weighing its full width: the stored pixel of a group decides its register index, so a
// group that straddles a segment border is scored with the segment it starts in.
void CountGroups(const std::uint8_t* row, int from, int to, int pixelWidth, const ColourPool& pool,
                 std::vector<ColourCount>& counts, std::size_t begin) {
  const int firstGroup = (from + pixelWidth - 1) / pixelWidth * pixelWidth;
  for (int x = firstGroup; x < to; x += pixelWidth) {
    const ColourId id = pool.IdOfSource(row[x]);
    const auto end = counts.end();
    auto it = std::find_if(counts.begin() + static_cast<std::ptrdiff_t>(begin), end,
                           [id](const ColourCount& c) { return c.colour == id; });
    if (it == end) {
      counts.push_back({id, static_cast<std::uint32_t>(pixelWidth)});
    } else {
      it->pixels += static_cast<std::uint32_t>(pixelWidth);
    }
  }
}

}  // namespace

Problem::Problem(const Settings& s, const SourcePicture& picture, int start, int end,
                 const std::vector<SegmentWidthTable>& lineLayouts)
    : settings(s),
      pool(picture.RemappedPalette, s.DistanceMode),
      windowStart(start),
      windowEnd(end),
      layouts(lineLayouts) {
  if (end < start || static_cast<int>(layouts.size()) != end - start) {
    throw std::invalid_argument("refine: one segment layout per window line is needed");
  }
  colorCount = s.ColorCount;
  segmentsPerLine = s.ChangesPerLine + 1;
  const bool dli = s.TargetMode == kDli;
  stepsPerLine = dli ? 1 : segmentsPerLine;
  pixelWidth = s.PixelMask == kMask2x1 ? 2 : 4;
  const bool solid = s.bkg_const && colorCount != 16;
  fixedColour = solid ? pool.IdOfSource(picture.BackgroundIndex) : -1;
  freeRegisters = colorCount == 16 ? 1 : colorCount - (solid ? 1 : 0);

  for (int line = 0; line < end - start; ++line) {
    const std::uint8_t* row = picture.Row(start + line);
    int x = 0;
    for (int seg = 0; seg < stepsPerLine; ++seg) {
      Step step;
      step.line = line;
      step.segment = seg;
      step.firstX = x;
      step.width = dli ? kSourceWidth : layouts[line][seg];
      step.freeStart = steps.empty() || (seg == 0 && s.raster_reload);
      if (x % pixelWidth != 0) {
        const int group = x - x % pixelWidth;
        step.straddleColour = pool.IdOfSource(row[group]);
        step.straddlePixels = std::min(group + pixelWidth, x + step.width) - x;
      }
      step.countsBegin = counts.size();
      CountGroups(row, x, x + step.width, pixelWidth, pool, counts, step.countsBegin);
      step.countsEnd = counts.size();
      x += step.width;
      steps.push_back(step);
    }
  }
}

double Problem::StepCost(const Step& step, const ColourId* set, int n) const {
  double total = 0;
  for (std::size_t i = step.countsBegin; i < step.countsEnd; ++i) {
    const ColourCount& c = counts[i];
    const double* row = pool.DistanceRow(c.colour);
    double best = fixedColour >= 0 ? row[fixedColour] : std::numeric_limits<double>::max();
    for (int k = 0; k < n; ++k) best = std::min(best, row[set[k]]);
    total += best * c.pixels;
  }
  return total;
}

}  // namespace chromaline::refine
