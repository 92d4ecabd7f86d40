#include "convert/refine_render.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "convert/bitmap_packing.h"
#include "convert/conversion_run.h"
#include "output/intermediate_files.h"

namespace chromaline::refine {

namespace {

// The colour id of every Atari colour number that a register's colour records as (the lowest
// id where two would record alike).
std::array<int, 256> IdsOfAtari(const Problem& p) {
  std::array<int, 256> ids;
  ids.fill(-1);
  const PaletteVectors atari(p.settings.CurrentPalette, p.settings.DistanceMode);
  for (int id = p.pool.size() - 1; id >= 0; --id) {
    ids[atari.Nearest(p.pool.Vector(static_cast<ColourId>(id)))] = id;
  }
  return ids;
}

ColourId IdOfAtari(const std::array<int, 256>& ids, std::uint8_t atari) {
  if (ids[atari] < 0) throw std::logic_error("refine: a recorded colour no source index shows");
  return static_cast<ColourId>(ids[atari]);
}

// The free registers' colours of one colour record.
StateSet StateOfRecord(const Problem& p, const std::array<int, 256>& ids,
                       const std::uint8_t* record) {
  StateSet s;
  std::array<std::uint8_t, 16> registers{};
  if (p.colorCount == 4) {
    registers[0] = record[3];
    for (int k = 1; k < 4; ++k) registers[k] = record[k - 1];
  } else {
    std::copy_n(record, p.colorCount, registers.begin());
  }
  const int first = p.fixedColour >= 0 ? 1 : 0;
  for (int i = 0; i < p.freeRegisters; ++i) s.colours[i] = IdOfAtari(ids, registers[first + i]);
  SortColours(s, p.freeRegisters);
  return s;
}

}  // namespace

std::vector<StateSet> StatesFromRaster(const Problem& p, std::span<const std::uint8_t> rcl) {
  const std::size_t record = static_cast<std::size_t>(ColorRecordSize(p.settings));
  const std::size_t restart = p.settings.raster_reload ? kRestartRecordSize : 0;
  const std::size_t group = restart + record * p.segmentsPerLine;
  const std::size_t lines = p.steps.empty() ? 0 : p.steps.back().line + 1;
  if (rcl.size() < kRasterHeaderSize + record + group * lines) {
    throw std::logic_error("refine: the raster colour list is shorter than the window");
  }
  // A 16-shade record holds register 0's colour: the hue whose first index shows it.
  std::array<int, 256> hueOf;
  hueOf.fill(-1);
  if (p.colorCount == 16) {
    const PaletteVectors atari(p.settings.CurrentPalette, p.settings.DistanceMode);
    for (int h = 15; h >= 0; --h) {
      hueOf[atari.Nearest(p.pool.Vector(HueColours(p, h)[0]))] = h;
    }
  }
  const std::array<int, 256> ids = IdsOfAtari(p);
  std::vector<StateSet> states;
  for (const Step& step : p.steps) {
    const std::size_t at = kRasterHeaderSize + record + group * step.line + restart +
                           record * static_cast<std::size_t>(step.segment);
    if (p.colorCount != 16) {
      states.push_back(StateOfRecord(p, ids, rcl.data() + at));
      continue;
    }
    // A colour no hue starts with (the ranked first set's background) leaves its hue nibble.
    const int hue = hueOf[rcl[at]] >= 0 ? hueOf[rcl[at]] : rcl[at] >> 4;
    StateSet s;
    s.colours[0] = static_cast<ColourId>(hue);
    states.push_back(s);
  }
  return states;
}

RegisterSchedule PlaceRegisters(const Problem& p, const std::vector<StateSet>& states,
                                std::uint8_t backgroundIndex) {
  RegisterSchedule schedule;
  const int first = p.fixedColour >= 0 ? 1 : 0;
  RegisterSet current{};
  current.fill(backgroundIndex);
  bool placed = false;
  for (const StateSet& state : states) {
    if (p.colorCount == 16) {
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
      : p_(p), picture_(picture), schedule_(schedule) {
    const PaletteVectors atari(p.settings.CurrentPalette, p.settings.DistanceMode);
    for (int id = 0; id < p.pool.size(); ++id) {
      atariOf_[id] = atari.Nearest(p.pool.Vector(static_cast<ColourId>(id)));
    }
  }

  Rendering Run() {
    const int lines = p_.windowEnd - p_.windowStart;
    out_.rows.assign(static_cast<std::size_t>(lines) * kLineWidth, 0);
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
  void Record(const RegisterSet& set) {
    const int n = ColorRecordSize(p_.settings);
    if (p_.colorCount == 4) {
      for (int k = 0; k < 3; ++k) last_[k] = AtariOf(set[k + 1]);
      last_[3] = AtariOf(set[0]);
    } else {
      for (int k = 0; k < n; ++k) last_[k] = AtariOf(set[k]);
    }
    out_.raster.insert(out_.raster.end(), last_.begin(), last_.begin() + n);
  }

  std::uint8_t AtariOf(std::uint8_t sourceIndex) const {
    return atariOf_[p_.pool.IdOfSource(sourceIndex)];
  }

  void RenderLine(int line, std::size_t firstStep) {
    const std::uint8_t* row = picture_.Row(p_.windowStart + line);
    ColorValue* shown = out_.rows.data() + static_cast<std::size_t>(line) * kLineWidth;
    LineIndexRow indices{};
    if (p_.settings.raster_reload) {
      const RegisterSet& start = schedule_.sets[firstStep];
      for (int k = 0; k < 3; ++k) out_.raster.push_back(AtariOf(start[k + 1]));
    }
    const int segments = p_.segmentsPerLine;
    int x = 0;
    for (int seg = 0; seg < p_.stepsPerLine; ++seg) {
      const RegisterSet& set = schedule_.sets[firstStep + static_cast<std::size_t>(seg)];
      const int width = p_.stepsPerLine == 1 ? kLineWidth : p_.layouts[line][seg];
      MapSegment(row, x, x + width, set, indices, shown);
      for (int copies = p_.stepsPerLine == 1 ? segments : 1; copies > 0; --copies) Record(set);
      x += width;
    }
    std::array<std::uint8_t, kBytesPerLine> bytes;
    PackLine(indices, p_.colorCount, bytes);
    out_.bitmap.insert(out_.bitmap.end(), bytes.begin(), bytes.end());
  }

  void MapSegment(const std::uint8_t* row, int from, int to, const RegisterSet& set,
                  LineIndexRow& indices, ColorValue* shown) {
    std::array<ColorVector, 16> vectors;
    for (int k = 0; k < p_.colorCount; ++k) vectors[k] = p_.pool.Vector(p_.pool.IdOfSource(set[k]));
    std::array<int, 256> nearest;
    nearest.fill(-1);
    for (int x = from; x < to; ++x) {
      const int group = x - x % p_.pixelWidth;
      std::uint8_t r;
      if (group < from) {
        r = indices[group];  // the group's stored pixel chose its register before the border
      } else {
        int& memo = nearest[row[x]];
        if (memo < 0) {
          memo = NearestRegisterVector(p_.pool.Vector(p_.pool.IdOfSource(row[x])), vectors.data(),
                                       p_.colorCount);
        }
        r = static_cast<std::uint8_t>(memo);
      }
      indices[x] = r;
      const ColourId own = p_.pool.IdOfSource(row[x]);
      const ColourId show = p_.pool.IdOfSource(set[r]);
      shown[x] = p_.pool.Rgb(show);
      out_.cost += p_.pool.Distance(own, show);
      if (p_.pool.Rgb(show) == p_.pool.Rgb(own)) ++out_.matchedPixels;
    }
  }

  void BlankLines(int count) {
    const int n = ColorRecordSize(p_.settings);
    for (int i = 0; i < count; ++i) {
      out_.bitmap.insert(out_.bitmap.end(), kBytesPerLine, std::uint8_t{0});
      if (p_.settings.raster_reload) {
        out_.raster.insert(out_.raster.end(), last_.begin(), last_.begin() + kRestartRecordSize);
      }
      for (int s = 0; s < p_.segmentsPerLine; ++s) {
        out_.raster.insert(out_.raster.end(), last_.begin(), last_.begin() + n);
      }
    }
  }

  const Problem& p_;
  const SourcePicture& picture_;
  const RegisterSchedule& schedule_;
  std::array<std::uint8_t, 256> atariOf_{};
  std::array<std::uint8_t, 16> last_{};
  Rendering out_;
};

}  // namespace

Rendering Render(const Problem& problem, const SourcePicture& picture,
                 const RegisterSchedule& schedule) {
  return Renderer(problem, picture, schedule).Run();
}

double ShownCost(const Problem& p, const SourcePicture& picture, const PreviewBitmap& preview) {
  std::vector<std::pair<ColorValue, ColourId>> ids;
  for (int id = 0; id < p.pool.size(); ++id) {
    ids.push_back({p.pool.Rgb(static_cast<ColourId>(id)), static_cast<ColourId>(id)});
  }
  std::sort(ids.begin(), ids.end());
  double total = 0;
  for (int y = p.windowStart; y < p.windowEnd; ++y) {
    const std::uint8_t* row = picture.Row(y);
    for (int x = 0; x < kLineWidth; ++x) {
      const ColorValue c = preview.Pixel(x, y);
      const auto it = std::lower_bound(ids.begin(), ids.end(), std::make_pair(c, ColourId{0}));
      const ColorVector v = (it != ids.end() && it->first == c)
                                ? p.pool.Vector(it->second)
                                : VectorOf(c, p.settings.DistanceMode);
      total += std::sqrt(Distance(p.pool.Vector(p.pool.IdOfSource(row[x])), v));
    }
  }
  return total;
}

}  // namespace chromaline::refine
