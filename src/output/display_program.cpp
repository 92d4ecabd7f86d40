#include "output/display_program.h"

#include <stdexcept>
#include <string>

#include "output/machine_code.h"

namespace chromaline {

namespace {

// Line timing of the display program, measured on the emulated PAL machine with the screen this
// program sets up (ANTIC mode E or F, normal playfield width, a load-memory-scan instruction on
// every line, no player/missile DMA, no interrupts) and the same on every line:
//
// - STA WSYNC stops the CPU until the end of the line; it runs on from a fixed cycle there.
// - ANTIC takes the bus for its display list, memory refresh and screen fetches, so the CPU
//   gets one cycle in four early in the line and one in two in its middle. One CPU cycle is
//   two colour clocks, four source pixels; every store therefore lands on an x that leaves 2
//   when divided by 4, and one free cycle moves it 16 pixels up to x = 142 and 8 pixels
//   after.
// - Counting the CPU's own cycles from the release of WSYNC, a store instruction that starts
//   at cycle 26 + offset changes the colour from x = 14 + 16 * offset on. Four cycles later
//   (STX then STY) the next store lands 64 pixels on (56 at offset 5, whose second border
//   lies past x = 142); every further store is a LDA # and a STA, six cycles, 48 pixels on.
//
// That is where the segment widths of the 6502 layouts come from: the first segment is
// 14 + 16 * offset wide, the second the 4-cycle step, the third the 6-cycle step that crosses
// x = 142, the fourth and fifth 6 cycles (48 pixels) each, and the last what is left of 320.
//
// Between the last border store of a line and the STA WSYNC of the next there is room for
// only so many cycles before WSYNC would be too late for the line: the loads of X and Y for the
// next line's first two borders go before the WSYNC where they fit, after it where not. How
// many fit depends on the layout of the line they end, so where lines have layouts of their own
// ("Auto"), a line after one with a late layout has less time at its start. Every line's
// stores are timed from its own WSYNC, so a line's border timing does not depend on the line
// before; checked on the emulated machine with every offset after every other.
constexpr int kFirstBorderCycle = 26;  // + offset, counted from the release of WSYNC
// Indexed by the offset of the line whose end takes them.
constexpr int kLoadsBeforeSync[6] = {2, 2, 2, 1, 0, 0};
constexpr int kStartStoreCycles = 6;  // LDA #value, STA register
constexpr int kLoadCycles = 2;

using namespace m6502;

// Cycles between the release of WSYNC and the first border store of a line with the layout of
// `offset` that the line's start has for its own stores, after a line with the layout of
// `previousOffset`: the loads that did not fit before WSYNC there are taken off.
int StartCycles(int previousOffset, int offset) {
  return kFirstBorderCycle + offset - kLoadCycles * (2 - kLoadsBeforeSync[previousOffset]);
}

// Padding for `count` start stores; -1 when they do not fit (a single spare cycle cannot be
// filled).
int StartPadding(int previousOffset, int offset, int count) {
  const int spare = StartCycles(previousOffset, offset) - kStartStoreCycles * count;
  return spare < 0 || spare == 1 ? -1 : spare;
}

// The loads of X and Y for the line's first two borders go into the end of the line before, as
// many as its layout leaves room for, and the rest after WSYNC.
void EmitLine(Code& code, int previousOffset, int offset, std::span<const RegisterStore> atStart,
              const LineStores& line) {
  const RegisterStore& first = line.atBorders[0];
  const RegisterStore& second = line.atBorders[1];
  const int before = kLoadsBeforeSync[previousOffset];
  auto load = [&](int i) {
    if (i == 0) code.Op2(kLdxImm, first.value);
    if (i == 1) code.Op2(kLdyImm, second.value);
  };
  for (int i = 0; i < before; ++i) load(i);
  code.Op3(kStaAbs, hw::kWsync);
  for (int i = before; i < 2; ++i) load(i);
  for (const RegisterStore& s : atStart) {
    code.Op2(kLdaImm, s.value);
    code.Op3(kStaAbs, s.address);
  }
  code.Delay(StartPadding(previousOffset, offset, static_cast<int>(atStart.size())));
  code.Op3(kStxAbs, first.address);
  code.Op3(kStyAbs, second.address);
  for (std::size_t b = 2; b < line.atBorders.size(); ++b) {
    code.Op2(kLdaImm, line.atBorders[b].value);
    code.Op3(kStaAbs, line.atBorders[b].address);
  }
}

}  // namespace

std::vector<RegisterStore> StartStores(std::size_t n, const LineStores& line,
                                       const RegisterValues& before, int capacity) {
  if (line.atStart.size() <= static_cast<std::size_t>(capacity)) return line.atStart;
  std::vector<RegisterStore> changing;
  RegisterValues now = before;
  for (const RegisterStore& s : line.atStart) {
    if (now.Holds(s)) continue;
    changing.push_back(s);
    now.Store(s);
  }
  if (changing.size() > static_cast<std::size_t>(capacity)) {
    throw std::invalid_argument(
        "line " + std::to_string(n) + " changes " + std::to_string(changing.size()) +
        " colours before it starts; the 6502 has time for " + std::to_string(capacity));
  }
  return changing;
}

int StartStoreCapacity(int offset) { return StartStoreCapacity(offset, offset); }

int StartStoreCapacity(int previousOffset, int offset) {
  for (const int o : {previousOffset, offset}) {
    if (o < 0 || o > 5) throw std::invalid_argument("timing offset out of range");
  }
  int count = StartCycles(previousOffset, offset) / kStartStoreCycles;
  while (count > 0 && StartPadding(previousOffset, offset, count) < 0) --count;
  return count;
}

std::vector<std::uint8_t> DisplayProgram(std::uint16_t origin, std::uint16_t displayList,
                                         const ScreenMode& mode, int offset,
                                         const std::vector<LineStores>& lines) {
  if (offset < 0 || offset > 5) throw std::invalid_argument("timing offset out of range");
  const std::vector<std::uint8_t> offsets(lines.size(), static_cast<std::uint8_t>(offset));
  return DisplayProgram(origin, displayList, mode, offsets, lines);
}

std::vector<std::uint8_t> DisplayProgram(std::uint16_t origin, std::uint16_t displayList,
                                         const ScreenMode& mode,
                                         std::span<const std::uint8_t> offsets,
                                         const std::vector<LineStores>& lines) {
  CheckLineOffsets(offsets, lines.size());
  Code code(origin);
  EmitScreenSetup(code, displayList, mode);
  code.Op2(kLdaImm, 0x22);  // display list DMA, normal playfield width
  code.Op3(kStaAbs, hw::kDmactl);
  // Every frame: wait for scan line 6, two lines before the display list's first line.
  const std::uint16_t frame = code.Here();
  code.Op3(kLdaAbs, hw::kVcount);
  code.Op2(kCmpImm, 3);
  code.Op2(kBne, static_cast<std::uint8_t>(-7));
  code.Op3(kStaAbs, hw::kWsync);
  RegisterValues registers;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    // The frame's first line follows the wait, which leaves it all the time its layout has.
    const int previous = offsets[n == 0 ? 0 : n - 1];
    const std::vector<RegisterStore> atStart =
        StartStores(n, lines[n], registers, StartStoreCapacity(previous, offsets[n]));
    EmitLine(code, previous, offsets[n], atStart, lines[n]);
    for (const RegisterStore& s : atStart) registers.Store(s);
    for (const RegisterStore& s : lines[n].atBorders) registers.Store(s);
  }
  code.Op3(kJmp, frame);
  return code.Take();
}

}  // namespace chromaline
