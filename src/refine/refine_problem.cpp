/*
 * Builds the tables a search scores register sets with. The Problem constructor first settles the
 * colour pool, then the distance from each source index's own colour to each pool colour, and last
 * walks the window line by line, cutting it into steps whose pixel groups are tallied by kind.
 * KindTable lives only during that walk, but the distance rows it appends stay in the Problem,
 * where StepCost reads them. The pool must have its final size before the first distance is
 * stored, because both distance tables are indexed with a stride of pool.size().
 */
#include "refine/refine_problem.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <unordered_map>

namespace chromaline::refine {

// Ids follow first appearance: the indices are scanned upwards, so the index recorded for a colour
// is the lowest that has it, and later duplicates only get an entry in idOfSource_.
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
}

ColourId ColourPool::Add(ColorValue rgb, std::uint8_t distanceMode) {
  const int id = IdOfRgb(rgb);
  if (id >= 0) return static_cast<ColourId>(id);
  const ColorVector vector = VectorOf(RgbOnly(rgb), distanceMode);
  // A ColourId is one byte, so a 257th colour could not be numbered.
  if (rgb_.size() >= 256) {
    // Only a picture whose remapped colours are no palette entries fills the pool (the loader's
    // never do): the nearest colour it holds stands in.
    return NearestRegisterVector(vector, vectors_.data(), static_cast<int>(vectors_.size()));
  }
  rgb_.push_back(RgbOnly(rgb));
  vectors_.push_back(vector);
  sourceIndex_.push_back(0);
  return static_cast<ColourId>(rgb_.size() - 1);
}

int ColourPool::IdOfRgb(ColorValue rgb) const {
  const auto found = std::find(rgb_.begin(), rgb_.end(), RgbOnly(rgb));
  return found == rgb_.end() ? -1 : static_cast<int>(found - rgb_.begin());
}

// Gives every distinct combination of own colours one kind, with its distances to the pool.
class KindTable {
 public:
  explicit KindTable(Problem& p) : p_(p) {}

  // The kind of the `n` source pixels at `own` (1 to 4 of them).
  KindId Of(const std::uint8_t* own, int n) {
    // The order of the pixels does not change their cost.
    std::array<std::uint8_t, 4> sorted{};
    // Insertion sort while copying, so that own colours 7, 3 and 3, 7 give the same key.
    for (int i = 0; i < n; ++i) {
      int j = i;
      for (; j > 0 && sorted[j - 1] > own[i]; --j) sorted[j] = sorted[j - 1];
      sorted[j] = own[i];
    }
    // The count leads the key to keep groups of different sizes apart: one pixel of colour 5 gives
    // 0x105, two pixels of colours 0 and 5 give 0x20005. Without it both would be 5.
    std::uint64_t key = static_cast<std::uint64_t>(n);
    for (int i = 0; i < n; ++i) key = key << 8 | sorted[i];
    // The new id is the number of kinds so far. AddRow must therefore append exactly one colour
    // and one full distance row for each added key, or KindRow would read another kind's
    // distances.
    const auto [it, added] = ids_.try_emplace(key, static_cast<KindId>(colours_.size()));
    if (added) AddRow(sorted.data(), n);
    return it->second;
  }

  ColourId Colour(KindId kind) const { return colours_[kind]; }

 private:
  void AddRow(const std::uint8_t* sorted, int n) {
    // An index, not a pointer: the push_back calls below may move the storage. The strict
    // comparison lets the lowest id win a tie.
    const std::size_t base = p_.kindDistance_.size();
    ColourId nearest = 0;
    for (int c = 0; c < p_.pool.size(); ++c) {
      double sum = 0;
      for (int i = 0; i < n; ++i) sum += p_.OwnDistance(sorted[i], static_cast<ColourId>(c));
      p_.kindDistance_.push_back(sum / n);
      if (p_.kindDistance_.back() < p_.kindDistance_[base + nearest]) {
        nearest = static_cast<ColourId>(c);
      }
    }
    colours_.push_back(nearest);
  }

  Problem& p_;
  std::unordered_map<std::uint64_t, KindId> ids_;
  std::vector<ColourId> colours_;
};

namespace {

// Adds the groups whose first pixel lies in [from, to) of `own` to `counts`, each group with
// its full width: the register index of a group is chosen in the segment it starts in, so a
// group that straddles a segment border is scored with that segment (the step after corrects
// for its last pixels).
void CountGroups(const std::uint8_t* own, int from, int to, int pixelWidth, KindTable& kinds,
                 std::vector<ColourCount>& counts, std::size_t begin) {
  // Rounds up to the next group start: with 4-pixel groups, from = 10 gives 12 and from = 8 stays
  // 8. With to = 10, the group at 8 is still counted here with all 4 pixels.
  const int firstGroup = (from + pixelWidth - 1) / pixelWidth * pixelWidth;
  for (int x = firstGroup; x < to; x += pixelWidth) {
    const KindId kind = kinds.Of(own + x, pixelWidth);
    const auto end = counts.end();
    // The search starts at this step's first entry, so equal kinds of earlier steps are not merged
    // into it and each step keeps its own contiguous range.
    auto it = std::find_if(counts.begin() + static_cast<std::ptrdiff_t>(begin), end,
                           [kind](const ColourCount& c) { return c.kind == kind; });
    if (it == end) {
      counts.push_back({kind, kinds.Colour(kind), static_cast<std::uint32_t>(pixelWidth)});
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
  colorCount = s.ColorCount();
  shades = s.SixteenShades();
  segmentsPerLine = s.SegmentsPerLine();
  const bool dli = s.TargetMode == kDli;
  stepsPerLine = dli ? 1 : segmentsPerLine;
  pixelWidth = s.PixelMode == PixelModes::kFourColours ? 2 : 4;
  const bool solid = s.bkg_const && !shades;
  fixedColour = solid ? pool.IdOfSource(picture.BackgroundIndex) : -1;
  freeRegisters = shades ? 1 : colorCount - (solid ? 1 : 0);
  // Has to come before the distance loops, since it enlarges the pool and so changes the stride of
  // the tables.
  if (shades) AddShades();

  for (int i = 0; i < 256; ++i) {
    ownVectors_[i] = VectorOf(picture.OwnColour(static_cast<std::uint8_t>(i)), s.DistanceMode);
    for (int c = 0; c < pool.size(); ++c) {
      ownDistance_.push_back(
          std::sqrt(chromaline::Distance(ownVectors_[i], pool.Vector(static_cast<ColourId>(c)))));
    }
  }
  KindTable kinds(*this);
  for (int line = 0; line < end - start; ++line) {
    const std::uint8_t* own = picture.RowAsRead(start + line);
    int x = 0;
    for (int seg = 0; seg < stepsPerLine; ++seg) {
      Step step;
      step.line = line;
      step.segment = seg;
      step.firstX = x;
      step.width = dli ? kSourceWidth : layouts[line][seg];
      step.freeStart = steps.empty() || (seg == 0 && s.raster_reload);
      // Example with 4-pixel groups: a segment starting at x = 10 lies in the group at 8, so
      // pixels 10 and 11 are its tail (straddlePixels = 2). A segment only 1 pixel wide cuts the
      // tail to 1.
      if (x % pixelWidth != 0) {
        const int group = x - x % pixelWidth;
        step.straddlePixels = std::min(group + pixelWidth, x + step.width) - x;
        step.straddleKind = static_cast<int>(kinds.Of(own + group, pixelWidth));
        step.straddleTail = static_cast<int>(kinds.Of(own + x, step.straddlePixels));
      }
      step.countsBegin = counts.size();
      CountGroups(own, x, x + step.width, pixelWidth, kinds, counts, step.countsBegin);
      step.countsEnd = counts.size();
      x += step.width;
      steps.push_back(step);
    }
  }
}

void Problem::AddShades() {
  for (int i = 0; i < 256; ++i)
    paletteIds[i] = pool.Add(settings.CurrentPalette[i], settings.DistanceMode);
  const PaletteVectors atari(settings.CurrentPalette, settings.DistanceMode);
  for (int h = 0; h < 16; ++h) {
    // Source index h * 16 stands for the hue: its remapped colour is matched to the nearest
    // palette entry. With a record of 48, shade 5 shows entry 48 | 5 = 53.
    hueRecords[h] = atari.Nearest(pool.Vector(pool.IdOfSource(static_cast<std::uint8_t>(h * 16))));
    for (int k = 0; k < 16; ++k) hueShades[h][k] = paletteIds[hueRecords[h] | k];
  }
}

// Each kind takes its best colour independently, weighted by its pixels: distances 5 and 2 in the
// set and 3 for the fixed colour cost 2 * 4 = 8 for 4 pixels. With n = 0 and no fixed colour, the
// huge starting value remains as the cost.
double Problem::StepCost(const Step& step, const ColourId* set, int n) const {
  double total = 0;
  for (std::size_t i = step.countsBegin; i < step.countsEnd; ++i) {
    const ColourCount& c = counts[i];
    const double* row = KindRow(c.kind);
    double best = fixedColour >= 0 ? row[fixedColour] : std::numeric_limits<double>::max();
    for (int k = 0; k < n; ++k) best = std::min(best, row[set[k]]);
    total += best * c.pixels;
  }
  return total;
}

}  // namespace chromaline::refine
