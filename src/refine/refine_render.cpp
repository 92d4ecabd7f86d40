#include "refine/refine_render.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <stdexcept>

#include "convert/bitmap_packing.h"
#include "convert/conversion_context.h"
#include "convert/conversion_run.h"
#include "convert/line_converter.h"
#include "convert/window_converter.h"
#include "output/intermediate_files.h"
#include "refine/refine_dither.h"
#include "refine/refine_error_beam.h"

namespace chromaline::refine {

namespace {

// The register set the engine chose for `step`.
const RegisterSet& EngineSet(const WindowSchedule& schedule, const Step& step) {
  return schedule.lines.at(static_cast<std::size_t>(step.line))
      .SegmentColors[static_cast<std::size_t>(step.segment)];
}

// The hue a 16-shade set records: its register 0's Atari colour names the hue whose first
// shade shows that colour (the lowest such hue), or else by its high nibble (the ranked first
// set's background, which no hue starts with).
ColourId RecordedHue(const Problem& p, const PaletteVectors& atari,
                     const std::array<int, 256>& hueOf, const RegisterSet& set) {
  const std::uint8_t recorded = atari.Nearest(p.pool.Vector(p.pool.IdOfSource(set[0])));
  return static_cast<ColourId>(hueOf[recorded] >= 0 ? hueOf[recorded] : recorded >> 4);
}

}  // namespace

std::vector<StateSet> RecordedStates(const Problem& p, const WindowSchedule& schedule) {
  std::vector<StateSet> states;
  states.reserve(p.steps.size());
  if (p.shades) {
    const PaletteVectors atari(p.settings.CurrentPalette, p.settings.DistanceMode);
    std::array<int, 256> hueOf;
    hueOf.fill(-1);
    for (int h = 15; h >= 0; --h) hueOf[p.hueRecords[h]] = h;
    for (const Step& step : p.steps) {
      StateSet s;
      s.colours[0] = RecordedHue(p, atari, hueOf, EngineSet(schedule, step));
      states.push_back(s);
    }
    return states;
  }
  const int first = p.fixedColour >= 0 ? 1 : 0;
  for (const Step& step : p.steps) {
    const RegisterSet& set = EngineSet(schedule, step);
    StateSet s;
    for (int i = 0; i < p.freeRegisters; ++i) s.colours[i] = p.pool.IdOfSource(set[first + i]);
    SortColours(s, p.freeRegisters);
    states.push_back(s);
  }
  return states;
}

RegisterSchedule RecordedSchedule(const Problem& p, const WindowSchedule& schedule,
                                  std::uint8_t backgroundIndex) {
  if (p.shades) {
    return PlaceRegisters(p, RecordedStates(p, schedule), backgroundIndex);
  }
  // Source indices that show alike record alike: each register holds its colour's first index.
  const auto setOf = [&](const RegisterSet& engine) {
    RegisterSet set{};
    set.fill(backgroundIndex);
    for (int k = 0; k < p.colorCount; ++k) {
      set[k] = p.pool.SourceIndex(p.pool.IdOfSource(engine[k]));
    }
    if (p.fixedColour >= 0) set[0] = backgroundIndex;
    return set;
  };
  RegisterSchedule recorded;
  recorded.initial = setOf(schedule.initial);
  recorded.sets.reserve(p.steps.size());
  for (const Step& step : p.steps) recorded.sets.push_back(setOf(EngineSet(schedule, step)));
  return recorded;
}

RegisterSchedule PlaceRegisters(const Problem& p, const std::vector<StateSet>& states,
                                std::uint8_t backgroundIndex) {
  RegisterSchedule schedule;
  const int first = p.fixedColour >= 0 ? 1 : 0;
  RegisterSet current{};
  current.fill(backgroundIndex);
  bool placed = false;
  for (const StateSet& state : states) {
    if (p.shades) {
      for (int k = 0; k < 16; ++k)
        current[k] = static_cast<std::uint8_t>(state.colours[0] * 16 + k);
    } else {
      // Keep every register whose colour stays; the new colours fill the others in order.
      std::array<bool, 16> used{}, kept{};
      for (int r = first; placed && r < p.colorCount; ++r) {
        for (int i = 0; i < p.freeRegisters; ++i) {
          if (!used[i] && p.pool.IdOfSource(current[r]) == state.colours[i]) {
            used[i] = kept[r] = true;
            break;
          }
        }
      }
      int i = 0;
      for (int r = first; r < p.colorCount; ++r) {
        if (kept[r]) continue;
        while (used[i]) ++i;
        current[r] = p.pool.SourceIndex(state.colours[i]);
        used[i] = true;
      }
    }
    if (!placed) schedule.initial = current;
    placed = true;
    schedule.sets.push_back(current);
  }
  if (!placed) schedule.initial = current;
  return schedule;
}

namespace {

class Renderer {
 public:
  Renderer(const Problem& p, const SourcePicture& picture, const RegisterSchedule& schedule)
      : p_(p),
        picture_(picture),
        schedule_(schedule),
        context_(p.settings, picture),
        ditherer_(p.settings.ditherRegisters, kSourceWidth / p.pixelWidth) {}

  Rendering Run() {
    const int lines = p_.windowEnd - p_.windowStart;
    out_.rows.assign(static_cast<std::size_t>(lines) * kSourceWidth, 0);
    out_.shownIds.assign(out_.rows.size(), 0);
    const auto header = RasterHeader(p_.settings);
    out_.raster.assign(header.begin(), header.end());
    Record(schedule_.initial);
    std::size_t step = 0;
    for (int line = 0; line < lines; ++line) {
      RenderLine(line, step);
      step += static_cast<std::size_t>(p_.stepsPerLine);
    }
    BlankLines(kWindowLines - lines);
    return std::move(out_);
  }

 private:
  // The colour records come from the engine, as the one-pass conversion writes them.
  void Record(const RegisterSet& set) {
    last_ = context_.ColorRecordOf(set);
    out_.raster.insert(out_.raster.end(), last_.begin(),
                       last_.begin() + ColorRecordSize(p_.settings));
  }

  void RenderLine(int line, std::size_t firstStep) {
    // The step of every pixel, and the line's schedule as the engine records it.
    std::array<std::uint8_t, kSourceWidth> stepOf{};
    ConvertedLine converted;
    converted.schedule.segments = p_.segmentsPerLine;
    int x = 0;
    for (int seg = 0; seg < p_.segmentsPerLine; ++seg) {
      const int step = std::min(seg, p_.stepsPerLine - 1);  // DLI: one set for the line
      converted.schedule.SegmentColors[seg] = schedule_.sets[firstStep + std::size_t(step)];
      if (seg >= p_.stepsPerLine) continue;
      const int width = p_.stepsPerLine == 1 ? kSourceWidth : p_.layouts[line][seg];
      std::fill_n(stepOf.begin() + x, width, static_cast<std::uint8_t>(seg));
      x += width;
    }
    ChooseRegisters(line, firstStep, stepOf, converted.LineIndices);
    ShowLine(line, firstStep, stepOf, converted.LineIndices);
    last_ = AppendLineRecords(context_, schedule_.sets[firstStep], converted, out_.raster);
    std::array<std::uint8_t, kBytesPerLine> bytes;
    PackLine(converted.LineIndices, p_.settings.PixelMode, bytes);
    out_.bitmap.insert(out_.bitmap.end(), bytes.begin(), bytes.end());
  }

  // Every Atari pixel takes a register of the step its stored (first) pixel lies in: the one
  // nearest to its source pixels' own colours (their summed distance), or the dither's pick
  // for their mean colour.
  void ChooseRegisters(int line, std::size_t firstStep,
                       const std::array<std::uint8_t, kSourceWidth>& stepOf,
                       LineIndexRow& indices) {
    const std::uint8_t* own = picture_.RowAsRead(p_.windowStart + line);
    const int width = p_.pixelWidth;
    const bool dithered = p_.settings.DithersRegisters();
    const bool byLuminance = p_.shades && ditherer_.Diffuses();
    std::array<ColorVector, 16> vectors{};
    std::array<double, 16> levels{};
    std::array<ColourId, 16> ids{};
    int loaded = -1;
    const std::size_t groups = kSourceWidth / static_cast<std::size_t>(width);
    for (const int g : ditherer_.StartLine(line)) {
      const int x = g * width;
      if (stepOf[x] != loaded) {
        loaded = stepOf[x];
        const RegisterSet& set = schedule_.sets[firstStep + static_cast<std::size_t>(loaded)];
        for (int k = 0; k < p_.colorCount; ++k) {
          ids[k] = ShownId(set, k);
          vectors[k] = p_.pool.Vector(ids[k]);
          levels[k] = YuvOf(p_.pool.Rgb(ids[k])).y;
        }
      }
      const auto r = static_cast<std::uint8_t>(
          !schedule_.shown.empty()
              ? RegisterOf(schedule_.shown[std::size_t(line) * groups + g], ids.data())
          : byLuminance ? ditherer_.ChooseLevel(g, DitherLuminance(line, own, x), levels.data(),
                                                p_.colorCount)
          : dithered
              ? ditherer_.Choose(g, DitherTarget(line, own, x), vectors.data(), p_.colorCount)
              : Nearest(own + x, ids.data()));
      std::fill_n(indices.begin() + x, width, r);
    }
  }

  // The colour a pixel storing register index `k` shows under `set`.
  ColourId ShownId(const RegisterSet& set, int k) const {
    return p_.shades ? p_.paletteIds[context_.ShadeNumber(set, k)] : p_.pool.IdOfSource(set[k]);
  }

  // The first register that holds `colour`.
  int RegisterOf(ColourId colour, const ColourId* ids) const {
    for (int k = 0; k < p_.colorCount; ++k) {
      if (ids[k] == colour) return k;
    }
    throw std::logic_error("refine: a dithered pixel's colour is in no register");
  }

  int Nearest(const std::uint8_t* own, const ColourId* ids) const {
    int best = 0;
    double bestCost = 0;
    for (int k = 0; k < p_.colorCount; ++k) {
      double cost = 0;
      for (int i = 0; i < p_.pixelWidth; ++i) cost += p_.OwnDistance(own[i], ids[k]);
      if (k == 0 || cost < bestCost) best = k, bestCost = cost;
    }
    return best;
  }

  // What the dither of the group at `x` aims at: in the 16-shade mode the picture as it stood
  // before its reduction where the run has it, since the preparation reduced it to colours a
  // segment cannot all show (its hues, and only the even luminances), else its own colours.
  ColorVector DitherTarget(int line, const std::uint8_t* own, int x) const {
    if (!p_.shades || picture_.fullColour.empty()) return MeanVector(own + x);
    const ColorValue* full =
        picture_.fullColour.data() + std::size_t(p_.windowStart + line) * kSourceWidth + x;
    ColorVector sum{};
    for (int i = 0; i < p_.pixelWidth; ++i) {
      const ColorVector v = VectorOf(full[i], p_.settings.DistanceMode);
      sum.c1 += v.c1, sum.c2 += v.c2, sum.c3 += v.c3;
    }
    const double n = p_.pixelWidth;
    return {sum.c1 / n, sum.c2 / n, sum.c3 / n};
  }

  // The luminance of the same target.
  double DitherLuminance(int line, const std::uint8_t* own, int x) const {
    double sum = 0;
    for (int i = 0; i < p_.pixelWidth; ++i) {
      sum += YuvOf(picture_.fullColour.empty()
                       ? picture_.OwnColour(own[x + i])
                       : picture_.fullColour[std::size_t(p_.windowStart + line) * kSourceWidth +
                                             std::size_t(x + i)])
                 .y;
    }
    return sum / p_.pixelWidth;
  }

  ColorVector MeanVector(const std::uint8_t* own) const {
    ColorVector sum{};
    for (int i = 0; i < p_.pixelWidth; ++i) {
      const ColorVector& v = p_.OwnVector(own[i]);
      sum.c1 += v.c1, sum.c2 += v.c2, sum.c3 += v.c3;
    }
    const double n = p_.pixelWidth;
    return {sum.c1 / n, sum.c2 / n, sum.c3 / n};
  }

  // Every source pixel shows its Atari pixel's register in the step the pixel lies in.
  void ShowLine(int line, std::size_t firstStep,
                const std::array<std::uint8_t, kSourceWidth>& stepOf, const LineIndexRow& indices) {
    const std::uint8_t* row = picture_.Row(p_.windowStart + line);
    const std::uint8_t* own = picture_.RowAsRead(p_.windowStart + line);
    ColorValue* shown = out_.rows.data() + static_cast<std::size_t>(line) * kSourceWidth;
    ColourId* shownIds = out_.shownIds.data() + static_cast<std::size_t>(line) * kSourceWidth;
    for (int x = 0; x < kSourceWidth; ++x) {
      const RegisterSet& set = schedule_.sets[firstStep + stepOf[x]];
      const ColourId show = ShownId(set, indices[x]);
      shown[x] = p_.pool.Rgb(show);
      shownIds[x] = show;
      out_.cost += p_.OwnDistance(own[x], show);
      if (show == p_.pool.IdOfSource(row[x])) ++out_.matchedPixels;
    }
  }

  void BlankLines(int count) {
    AppendBlankLines(p_.settings, last_, p_.segmentsPerLine, count, out_.bitmap, out_.raster);
  }

  const Problem& p_;
  const SourcePicture& picture_;
  const RegisterSchedule& schedule_;
  ConversionContext context_;
  ColorRecord last_{};  // the latest colour record, which blank lines repeat
  Ditherer ditherer_;
  Rendering out_;
};

}  // namespace

Rendering Render(const Problem& problem, const SourcePicture& picture,
                 const RegisterSchedule& schedule) {
  return Renderer(problem, picture, schedule).Run();
}

double BlurredCost(const Problem& p, const SourcePicture& picture,
                   const std::vector<ColourId>& shownIds) {
  const int lines = p.windowEnd - p.windowStart;
  const auto blurred = [&](const auto& vectorAt, int x, int y) {
    ColorVector sum{};
    for (int dy = -1; dy <= 1; ++dy) {
      const int yy = std::clamp(y + dy, 0, lines - 1);
      for (int dx = -1; dx <= 1; ++dx) {
        const int xx = std::clamp(x + dx, 0, kSourceWidth - 1);
        const double w = (dx == 0 ? 2 : 1) * (dy == 0 ? 2 : 1) / 16.0;
        const ColorVector& v = vectorAt(xx, yy);
        sum.c1 += v.c1 * w;
        sum.c2 += v.c2 * w;
        sum.c3 += v.c3 * w;
      }
    }
    return sum;
  };
  // In 16 shades against the picture before its reduction where the run has it: the reduction
  // holds hues a segment cannot show together, and its dither is no aim of its own.
  std::vector<ColorVector> full;
  if (p.shades && !picture.fullColour.empty()) {
    const auto first = picture.fullColour.begin() + std::ptrdiff_t(p.windowStart) * kSourceWidth;
    std::transform(first, first + std::ptrdiff_t(lines) * kSourceWidth, std::back_inserter(full),
                   [&](ColorValue c) { return VectorOf(RgbOnly(c), p.settings.DistanceMode); });
  }
  const auto own = [&](int x, int y) -> const ColorVector& {
    return full.empty() ? p.OwnVector(picture.RowAsRead(p.windowStart + y)[x])
                        : full[std::size_t(y) * kSourceWidth + std::size_t(x)];
  };
  const auto shown = [&](int x, int y) -> const ColorVector& {
    return p.pool.Vector(shownIds[std::size_t(y) * kSourceWidth + x]);
  };
  double total = 0;
  for (int y = 0; y < lines; ++y) {
    for (int x = 0; x < kSourceWidth; ++x) {
      total += std::sqrt(Distance(blurred(own, x, y), blurred(shown, x, y)));
    }
  }
  return total;
}

double ShownCost(const Problem& p, const SourcePicture& picture, const PreviewBitmap& preview) {
  std::vector<std::pair<ColorValue, ColourId>> ids;
  for (int id = 0; id < p.pool.size(); ++id) {
    ids.push_back({p.pool.Rgb(static_cast<ColourId>(id)), static_cast<ColourId>(id)});
  }
  std::sort(ids.begin(), ids.end());
  double total = 0;
  for (int y = p.windowStart; y < p.windowEnd; ++y) {
    const std::uint8_t* own = picture.RowAsRead(y);
    for (int x = 0; x < kSourceWidth; ++x) {
      const ColorValue c = preview.Pixel(x, y);
      const auto it = std::lower_bound(ids.begin(), ids.end(), std::make_pair(c, ColourId{0}));
      const ColorVector v = (it != ids.end() && it->first == c)
                                ? p.pool.Vector(it->second)
                                : VectorOf(c, p.settings.DistanceMode);
      total += std::sqrt(Distance(p.OwnVector(own[x]), v));
    }
  }
  return total;
}

}  // namespace chromaline::refine
