#pragma once
// What the refining search works on: the colours a register can hold, the distances of the
// picture's pixels to them, and the window cut into a chain of steps (one per segment, or one per
// line in DLI mode) with the pixels of each step, grouped to the pixel width. Pixels are scored by
// their own colours in the picture (every source pixel of a group, before remapping), so a group
// whose pixels differ shows the register that serves all of them best.

#include <array>
#include <cstdint>
#include <vector>

#include "colour/colour_value.h"
#include "colour/distance.h"
#include "colour/palettes.h"
#include "convert/line_timing.h"
#include "settings/settings.h"
#include "source/source_picture.h"

namespace chromaline::refine {

// Colour id: the position of a colour in the pool. Source indices with the same remapped colour
// share one id: they show, count and record alike, so the search never tells them apart.
using ColourId = std::uint8_t;

// The distinct remapped colours of the 256 source indices (at most 128, the even Atari colours)
// with their vectors under the run's distance mode: the colours a register can hold. In the
// 16-shade mode the colours the display shows (every palette entry) are added after them.
class ColourPool {
 public:
  ColourPool(const Palette& remapped, std::uint8_t distanceMode);

  // The id of `rgb`, added when no colour of the pool has it (the nearest colour's once the pool
  // holds 256). An added colour has no source index of its own (SourceIndex gives 0): no
  // register holds it, a display shows it.
  ColourId Add(ColorValue rgb, std::uint8_t distanceMode);

  int size() const { return static_cast<int>(rgb_.size()); }
  ColorValue Rgb(ColourId id) const { return rgb_[id]; }
  const ColorVector& Vector(ColourId id) const { return vectors_[id]; }
  // The lowest source index with this colour.
  std::uint8_t SourceIndex(ColourId id) const { return sourceIndex_[id]; }
  ColourId IdOfSource(std::uint8_t sourceIndex) const { return idOfSource_[sourceIndex]; }
  // The id of `rgb`, or -1 when no source index shows it.
  int IdOfRgb(ColorValue rgb) const;

 private:
  std::vector<ColorValue> rgb_;
  std::vector<ColorVector> vectors_;
  std::vector<std::uint8_t> sourceIndex_;
  std::array<ColourId, 256> idOfSource_{};
};

// A pixel kind: the own colours of the source pixels that one Atari pixel (or the part of one
// that lies in a step) covers. Pixels of one kind always show alike and cost alike.
using KindId = std::uint32_t;

// One kind of a step and the source pixels of that kind.
struct ColourCount {
  KindId kind;
  ColourId colour;  // the colour nearest to the kind: the register its pixels ask for
  std::uint32_t pixels;
};

// One link of the chain: the segment (or DLI line) whose pixels one register set shows.
struct Step {
  int line = 0;            // 0 .. window lines - 1
  int segment = 0;         // 0 .. segments per line - 1 (0 in DLI mode)
  int firstX = 0;          // first source pixel of the segment
  int width = 0;           // source pixels of the segment
  bool freeStart = false;  // any register set may start here (window start, restarted line)
  std::size_t countsBegin = 0, countsEnd = 0;  // its entries in Problem::counts
  // With 4x1 pixels a segment starts inside a group: the group's register index is chosen in
  // the step before (by the whole group), and its last pixels show that register here.
  int straddleKind = -1;  // kind of the whole group, -1 when the step starts a group
  int straddleTail = -1;  // kind of its pixels within this step
  int straddlePixels = 0;
};

// The window as the search sees it.
struct Problem {
  Problem(const Settings& settings, const SourcePicture& picture, int windowStart, int windowEnd,
          const std::vector<SegmentWidthTable>& layouts);

  Settings settings;
  ColourPool pool;
  int colorCount = 4;
  bool shades = false;      // the 16-colour mode: one free register, the hue of the set
  int segmentsPerLine = 6;  // segments a line records (6 or 31)
  int stepsPerLine = 6;     // 1 in DLI mode
  int pixelWidth = 2;       // source pixels of an Atari pixel
  int freeRegisters = 3;    // registers the search may set
  int fixedColour = -1;     // colour id of register 0 while "Solid color" is on, else -1
  int windowStart = 0, windowEnd = 0;
  // 16 shades: the colour number each hue's set records (its register 0's), and the colours
  // that its pixel values 0 to 15 show, the record ORed with the value.
  std::array<std::uint8_t, 16> hueRecords{};
  std::array<std::array<ColourId, 16>, 16> hueShades{};
  std::array<ColourId, 256> paletteIds{};  // 16 shades: the pool id of every palette entry
  std::vector<SegmentWidthTable> layouts;  // per line
  std::vector<Step> steps;
  std::vector<ColourCount> counts;

  // Distance from a kind's pixels to every colour of the pool, per source pixel (the mean).
  const double* KindRow(KindId kind) const {
    return kindDistance_.data() + static_cast<std::size_t>(kind) * pool.size();
  }
  // Distance from a source index's own colour to a colour of the pool.
  double OwnDistance(std::uint8_t sourceIndex, ColourId colour) const {
    return ownDistance_[sourceIndex * static_cast<std::size_t>(pool.size()) + colour];
  }
  const ColorVector& OwnVector(std::uint8_t sourceIndex) const { return ownVectors_[sourceIndex]; }

  // Summed distance of the step's pixels to their nearest colour among `fixed` (when not -1)
  // and the first `n` entries of `set`.
  double StepCost(const Step& step, const ColourId* set, int n) const;

 private:
  friend class KindTable;
  void AddShades();  // fills the 16-shade tables, adding the palette to the pool
  std::array<ColorVector, 256> ownVectors_{};
  std::vector<double> ownDistance_;   // 256 x pool
  std::vector<double> kindDistance_;  // kinds x pool
};

}  // namespace chromaline::refine
