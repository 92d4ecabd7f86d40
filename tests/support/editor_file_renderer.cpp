/*
 * Works out the colour of each pixel from a picture's output files, in two separate ways.
 * RenderEditorFile decodes the mode and slot edges once, then for each line loads the colour
 * tables, takes the register writes from LineStores and applies them as x moves along.
 * RenderIntermediateFiles reads a bitmap and a raster list whose records hold full colour sets, so
 * it only picks the record that covers x. Both return one byte a pixel, row by row, and throw
 * std::invalid_argument on input that does not fit.
 */
#include "support/editor_file_renderer.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <stdexcept>

#include "convert/line_timing.h"
#include "output/target_file.h"

namespace chromaline::test {

namespace {

// Offsets in output.mch, from the builder's table.
constexpr std::size_t kFileSize = mch::kSize;
constexpr std::size_t kTimingByte = mch::kTimingByte;
constexpr std::size_t kReloadFlags = mch::kTail;

constexpr int kTableCount = static_cast<int>(mch::kColourTableCount);
constexpr int kSlots = 6;
constexpr int kSteps = 28;
constexpr int kNoPixel = -1;

struct FileMode {
  bool nineColours = false;
  bool shades = false;
  int targetMode = 0;  // 1 GED+, 2 DLI, 3 GED--, 4 PGR
};

// The low two bits select the target and the range selects the kind of picture: 9 gives 16 shades
// with target 2, and 26 gives nine colours with target 3.
FileMode ModeOf(std::uint8_t modeByte) {
  const int target = (modeByte & 3) + 1;
  if (modeByte >= 4 && modeByte <= 7) return {false, false, target};
  if (modeByte >= 8 && modeByte <= 11) return {false, true, target};
  if (modeByte >= 24 && modeByte <= 27) return {true, false, target};
  throw std::invalid_argument("editor file: not a 4-colour, 9-colour or 16-shade mode byte");
}

int PixelValueOfRegister(const FileMode& mode, std::uint8_t number) {
  if (mode.shades) return number == reg::kColbk ? 0 : kNoPixel;
  if (mode.nineColours) {
    return number >= reg::kColpm0 && number <= reg::kColbk ? number - reg::kColpm0 : kNoPixel;
  }
  switch (number) {
    case reg::kColbk:
      return 0;
    case reg::kColpf0:
      return 1;
    case reg::kColpf1:
      return 2;
    case reg::kColpf2:
      return 3;
    default:
      return kNoPixel;
  }
}

// Left edge of each slot's segment in source pixels; all 0 in DLI mode.
std::array<int, kSlots> SlotEdges(const FileMode& mode, std::uint8_t timingByte) {
  std::array<int, kSlots> edges{};
  if (mode.targetMode == 2) return edges;
  // The timing byte counts from 6 in mode 4 and from 17 in the others, so 17 means offset 0 in
  // mode 1 but 11 in mode 4.
  const int offset = timingByte - (mode.targetMode == 4 ? 6 : 17);
  if (offset < 0 || offset >= kOffsetCount) {
    throw std::invalid_argument("editor file: timing byte out of range");
  }
  // In mode 1 the first segment is 4 pixels wider, which moves the later edges right; slot 0 still
  // starts at 0.
  const int shift = mode.targetMode == 1 ? 4 : 0;
  int x = 0;
  for (int s = 0; s < kSlots; ++s) {
    edges[s] = x;
    x += Segments6502[offset][s] + (s == 0 ? shift : 0);
  }
  return edges;
}

struct Store {
  int x = 0;
  int pixel = kNoPixel;
  std::uint8_t colour = 0;
};

// The visible stores of line `line`'s program, in order, with the pixel where each acts.
std::vector<Store> LineStores(std::span<const std::uint8_t> mch, int line, const FileMode& mode,
                              const std::array<int, kSlots>& edges) {
  const std::size_t start = mch::LineProgram(std::size_t(line));
  std::array<std::uint8_t, 3> cpu{};  // A, X, Y
  std::vector<Store> stores;
  int count = 0;
  // In mode 4 the first three stores act at x = 0 and take no slot, so the fourth store gets slot
  // 0 and the fifth slot 1.
  const int lineStartStores = mode.targetMode == 4 ? 3 : 0;
  for (int step = 0; step < kSteps; ++step) {
    const std::uint8_t code = mch[start + 2 * step];
    const std::uint8_t value = mch[start + 2 * step + 1];
    // Codes 1 to 3 load A, X or Y with the value; 129 to 131 store that register, and the value
    // then names the colour register. Stores that no pixel shows are counted too, since they use
    // up a slot.
    if (code >= 1 && code <= 3) {
      cpu[code - 1] = value;
    } else if (code >= 129 && code <= 131) {
      const int slot = count - lineStartStores;
      const int x = slot < 0 ? 0 : edges[std::min(slot, kSlots - 1)];
      stores.push_back({x, PixelValueOfRegister(mode, value), cpu[code - 129]});
      ++count;
    }
  }
  return stores;
}

std::uint8_t PixelValue(std::span<const std::uint8_t> mch, const FileMode& mode, int line, int x) {
  const int column = x / 8;
  const std::size_t cell = 9 * std::size_t(40 * (line / 8) + column);
  const std::uint8_t byte = mch[cell + 1 + line % 8];
  if (mode.nineColours || mode.shades) return (x % 8) < 4 ? byte >> 4 : byte & 15;
  return (byte >> (6 - 2 * ((x % 8) / 2))) & 3;
}

}  // namespace

std::vector<std::uint8_t> RenderEditorFile(std::span<const std::uint8_t> mch,
                                           TableReading reading) {
  if (mch.size() != kFileSize) throw std::invalid_argument("editor file: wrong size");
  const FileMode mode = ModeOf(mch[0]);
  const auto edges = SlotEdges(mode, mch[kTimingByte]);
  std::vector<std::uint8_t> out(std::size_t(kRenderLines) * kRenderWidth);
  std::array<std::uint8_t, 16> colours{};  // by pixel value; 9 to 15 never set
  for (int line = 0; line < kRenderLines; ++line) {
    for (int t = 0; t < kTableCount; ++t) {
      const bool reload = line == 0 || reading != TableReading::kCarriedOver ||
                          (t < 5 && mch[kReloadFlags + t] == 1);
      if (reload) colours[t] = mch[mch::ColourTableEntry(std::size_t(t), std::size_t(line))];
    }
    const std::vector<Store> stores = reading == TableReading::kTablesOnly
                                          ? std::vector<Store>{}
                                          : LineStores(mch, line, mode, edges);
    std::size_t next = 0;
    for (int x = 0; x < kRenderWidth; ++x) {
      for (; next < stores.size() && stores[next].x <= x; ++next) {
        if (stores[next].pixel != kNoPixel) colours[stores[next].pixel] = stores[next].colour;
      }
      const std::uint8_t value = PixelValue(mch, mode, line, x);
      out[std::size_t(line) * kRenderWidth + x] =
          mode.shades ? static_cast<std::uint8_t>(colours[0] | value) : colours[value];
    }
    // Stores placed beyond the right edge show nowhere on this line, but a following line that
    // does not reload the table starts with their colours.
    for (; next < stores.size(); ++next) {
      if (stores[next].pixel != kNoPixel) colours[stores[next].pixel] = stores[next].colour;
    }
  }
  return out;
}

namespace {

// The x where each record of a line starts to show, and how many records a line holds.
std::vector<int> RecordEdges(bool cpu6502, int offset, int targetMode) {
  std::vector<int> edges;
  int x = 0;
  if (!cpu6502) {
    for (std::uint8_t w : Segments65816) edges.push_back(x), x += w;
    return edges;
  }
  if (offset < 0 || offset >= kOffsetCount) {
    throw std::invalid_argument("raster list: offset out of range");
  }
  for (int s = 0; s < kSlots; ++s) {
    edges.push_back(targetMode == 2 ? 0 : x);
    x += Segments6502[offset][s] + (s == 0 && targetMode == 1 ? 4 : 0);
  }
  return edges;
}

}  // namespace

std::vector<std::uint8_t> RenderIntermediateFiles(std::span<const std::uint8_t> mic,
                                                  std::span<const std::uint8_t> rcl, int colours,
                                                  int targetMode) {
  if (rcl.size() < 5) throw std::invalid_argument("raster list: no header");
  const bool restart = rcl[0] == 1;
  const bool cpu6502 = rcl[4] == 1;
  const std::size_t size = colours == 4 ? 4 : colours == 9 ? 9 : 1;
  const std::vector<int> edges = RecordEdges(cpu6502, rcl[1], targetMode);
  const std::size_t group = (restart ? 3 : 0) + edges.size() * size;
  if (rcl.size() < 5 + size + group * kRenderLines || mic.size() < 40u * kRenderLines) {
    throw std::invalid_argument("raster list or bitmap: too short");
  }
  std::vector<std::uint8_t> out(std::size_t(kRenderLines) * kRenderWidth);
  for (int line = 0; line < kRenderLines; ++line) {
    const std::size_t records = 5 + size + group * std::size_t(line) + (restart ? 3 : 0);
    std::size_t record = 0;
    for (int x = 0; x < kRenderWidth; ++x) {
      // DLI's records all start at 0: the line shows the last, as the display would.
      while (record + 1 < edges.size() && edges[record + 1] <= x) ++record;
      const std::uint8_t* colour = rcl.data() + records + record * size;
      const std::uint8_t byte = mic[std::size_t(line) * 40 + std::size_t(x) / 8];
      std::uint8_t shown = 0;
      if (colours == 4) {
        const int value = (byte >> (6 - 2 * ((x % 8) / 2))) & 3;
        // A four-colour record holds the colours of values 1, 2 and 3 first and that of value 0
        // last.
        shown = value == 0 ? colour[3] : colour[value - 1];
      } else {
        const int value = (x % 8) < 4 ? byte >> 4 : byte & 15;
        shown = colours == 9 ? colour[value] : static_cast<std::uint8_t>(colour[0] | value);
      }
      out[std::size_t(line) * kRenderWidth + x] = shown;
    }
  }
  return out;
}

}  // namespace chromaline::test
