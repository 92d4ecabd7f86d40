#include "output/gedplus_screen.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "base/picture_size.h"
#include "output/intermediate_files.h"
#include "output/machine_code.h"

namespace chromaline {

namespace {

// Line timing of the scrolled screen, measured on the emulated PAL machine with the screen this
// program sets up (ANTIC mode E or F, normal width scrolled 2 colour clocks, so 48 bytes are
// fetched, one cycle later than a bitmap line's, as a character line's data is; a
// load-memory-scan instruction on every line; no player/missile DMA, no interrupts):
//
// - Every line leaves the CPU exactly 55 cycles, so the program needs no WSYNC inside the
//   picture: it waits once, in scan line 6, and from there counts cycles. From a line's first
//   border store to the next line's the code takes 55 cycles plus the difference of their
//   offsets, so with "Auto" every line keeps its own layout's timing.
// - Line n's cycle c is the CPU's cycle kLeadCycles + 55 * n + c after the release of that
//   WSYNC. A store instruction that starts at line cycle c changes the colour from
//   x = kStoreX[c - kFirstShownCycle] on. Early in the line the CPU gets one cycle in four, so
//   each cycle later moves a store 16 pixels (x = 2 + 16k); from x = 146 on one in two, 8.
// - A store that starts before kFirstShownCycle lands before the line's first pixel; one that
//   starts after kLastShownCycle, and before kFirstShownCycle + 55, after its last pixel and
//   before the next line's first: that is where the stores of a line's start go.
//
// The GED+ layouts follow: a line's first border store starts at cycle 18 + offset (x = 18 +
// 16 * offset), the second 4 cycles later (STX then STY: 64 pixels on, or 56 at offset 5, whose
// second border lies past x = 146), every further one 6 cycles after the one before (LDA #,
// STA: 48 pixels on, 80 across x = 146).
constexpr int kLineCycles = 55;
constexpr int kFirstShownCycle = 17;
constexpr int kStoreX[] = {2,   18,  34,  50,  66,  82,  98,  114, 130, 146, 154,
                           162, 170, 178, 186, 194, 202, 210, 218, 226, 234, 242,
                           250, 258, 266, 274, 282, 290, 298, 306, 314};
constexpr int kLastShownCycle = kFirstShownCycle + static_cast<int>(std::size(kStoreX)) - 1;
constexpr int kFirstBorderCycle = 18;  // + offset
// Cycles from the release of the WSYNC in scan line 6 to line 0's cycle 0 (measured too).
constexpr int kLeadCycles = 2 * kLineCycles;

// The code of one line, cycle by cycle from its first border store: STX, STY and three LDA #,
// STA for the borders (26 cycles); LDY # for the next line's second border, four LDA #, STA
// for the next line's start, and LDX from page zero (which the program fills with 0 to 255)
// for its first border: 3 cycles, which make the line's 55. A line of a later layout than the
// one before gets up to 5 cycles more (padding, and LDX # where the parity needs it), one of an
// earlier layout up to 5 fewer: then there is room for 3 stores, not 4, and the line stores
// only the registers that change.
constexpr int kBorderCycles = 4 + 4 + 3 * 6;
constexpr int kStartStores = 4;
constexpr int kStartCycles = 2 + kStartStores * 6 + 3;
static_assert(kBorderCycles + kStartCycles == kLineCycles);
// The start stores (STA after LDY and LDA) land between the lines at every offset.
static_assert(kFirstBorderCycle + 0 + kBorderCycles + 2 + 2 > kLastShownCycle);
static_assert(kFirstBorderCycle + 5 + kBorderCycles + 2 + (kStartStores - 1) * 6 + 2 <
              kFirstShownCycle + kLineCycles);
static_assert(kStoreX[kFirstBorderCycle - kFirstShownCycle] == 18);

// Memory map. ANTIC's screen address counter does not carry across a 4 KB boundary: the lines
// lie in blocks of 85 whole lines, and every line of the display list loads its own address.
constexpr std::uint16_t kBitmapStart = 0x2000;
constexpr int kLinesPerBlock = 4096 / static_cast<int>(kScrolledLineBytes);  // 85
constexpr std::uint16_t kDisplayList = 0x5000;  // 723 bytes within one 1 KB page
constexpr std::uint16_t kProgramStart = 0x5400;
constexpr std::uint16_t kProgramEnd = 0xA000;  // below the cartridge area
constexpr std::uint16_t kRunAddressVector = 0x02E0;

using namespace m6502;

// Cycles from the end of a line's border stores, in the layout of `previousOffset`, to the
// next line's first border store, in the layout of `offset`: a later layout after an earlier
// one has more, an earlier one after a later one up to 5 fewer.
int StartGap(int previousOffset, int offset) { return kStartCycles + offset - previousOffset; }

// The stores that fit into that gap besides the loads of Y and X (2 cycles each); at most
// kStartStores, which the window between the lines' last and first pixels holds at every offset.
int GedPlusCapacity(int previousOffset, int offset) {
  return std::min(kStartStores, (StartGap(previousOffset, offset) - 2 - 2) / 6);
}

// The start of a line: Y and X for its first two borders, and its registers stored, as many as
// the gap has room for (a set of fewer registers stores its last one again; a line whose
// registers all hold their values already stores none), then what is left of the gap.
void EmitStart(Code& code, int previousOffset, int offset, std::span<const RegisterStore> stores,
               const LineStores& line) {
  code.Op2(kLdyImm, line.atBorders[1].value);
  const int count = stores.empty() ? 0 : GedPlusCapacity(previousOffset, offset);
  for (int k = 0; k < count; ++k) {
    code.Store(stores[std::min<std::size_t>(static_cast<std::size_t>(k), stores.size() - 1)]);
  }
  // LDX from page zero takes 3 cycles, LDX # 2: whichever leaves an even remainder to fill.
  const int rest = StartGap(previousOffset, offset) - 2 - 6 * count;
  if (rest % 2 == 1) {
    code.Delay(rest - 3);
    code.Op2(kLdxZp, line.atBorders[0].value);
  } else {
    code.Delay(rest - 2);
    code.Op2(kLdxImm, line.atBorders[0].value);
  }
}

void EmitBorders(Code& code, const LineStores& line) {
  code.Op3(kStxAbs, line.atBorders[0].address);
  code.Op3(kStyAbs, line.atBorders[1].address);
  for (std::size_t b = 2; b < line.atBorders.size(); ++b) code.Store(line.atBorders[b]);
}

std::uint16_t LineAddress(int line) {
  return static_cast<std::uint16_t>(kBitmapStart + (line / kLinesPerBlock) * 0x1000 +
                                    (line % kLinesPerBlock) * kScrolledLineBytes);
}

std::vector<std::uint8_t> DisplayList(std::uint8_t anticMode) {
  std::vector<std::uint8_t> list;
  for (int line = 0; line < kWindowLines; ++line) {
    const std::uint16_t a = LineAddress(line);
    // Load memory scan, horizontal scroll.
    list.insert(list.end(),
                {static_cast<std::uint8_t>(0x50 | anticMode), static_cast<std::uint8_t>(a & 0xFF),
                 static_cast<std::uint8_t>(a >> 8)});
  }
  list.insert(list.end(), {0x41, kDisplayList & 0xFF, kDisplayList >> 8});
  return list;
}

}  // namespace

std::array<std::uint8_t, kScrolledLineBytes> ScrolledLine(std::span<const std::uint8_t> line) {
  // The scrolled line shows its bytes from 16 colour clocks (4 bytes) left of the normal width,
  // moved 2 colour clocks right: the shown line starts in the low nibble of byte 3.
  std::array<std::uint8_t, kScrolledLineBytes> out{};
  auto at = [&](int k) { return k >= 0 && k < static_cast<int>(line.size()) ? line[k] : 0; };
  for (int k = 0; k < static_cast<int>(out.size()); ++k) {
    out[k] = static_cast<std::uint8_t>((at(k - 4) & 0x0F) << 4 | at(k - 3) >> 4);
  }
  return out;
}

std::vector<std::uint8_t> GedPlusDisplayProgram(std::uint16_t origin, std::uint16_t displayList,
                                                const ScreenMode& mode, int offset,
                                                const std::vector<LineStores>& lines) {
  if (offset < 0 || offset > 5) throw std::invalid_argument("timing offset out of range");
  for (std::size_t n = 0; n < lines.size(); ++n) {
    if (lines[n].atStart.empty() || lines[n].atStart.size() > kStartStores) {
      throw std::invalid_argument(
          "line " + std::to_string(n) + " starts with " + std::to_string(lines[n].atStart.size()) +
          " colours; the 6502 has time for " + std::to_string(kStartStores));
    }
  }
  const std::vector<std::uint8_t> offsets(lines.size(), static_cast<std::uint8_t>(offset));
  return GedPlusDisplayProgram(origin, displayList, mode, offsets, lines);
}

int GedPlusStartStoreCapacity(int previousOffset, int offset) {
  for (const int o : {previousOffset, offset}) {
    if (o < 0 || o > 5) throw std::invalid_argument("timing offset out of range");
  }
  return GedPlusCapacity(previousOffset, offset);
}

std::vector<std::uint8_t> GedPlusDisplayProgram(std::uint16_t origin, std::uint16_t displayList,
                                                const ScreenMode& mode,
                                                std::span<const std::uint8_t> offsets,
                                                const std::vector<LineStores>& lines) {
  CheckLineOffsets(offsets, lines.size());
  Code code(origin);
  EmitScreenSetup(code, displayList, mode);
  code.Op2(kLdaImm, kScrollClocks);
  code.Op3(kStaAbs, kHscrol);
  // Page zero byte n holds n: LDX from it takes 3 cycles where LDX # takes 2.
  code.Op2(kLdxImm, 0);
  const std::uint16_t fill = code.Here();
  code.Op1(kTxa);
  code.Op2(kStaZpX, 0);
  code.Op1(kInx);
  code.Op2(kBne, static_cast<std::uint8_t>(fill - (code.Here() + 2)));
  code.Op2(kLdaImm, 0x22);  // display list DMA, normal playfield width
  code.Op3(kStaAbs, hw::kDmactl);
  // Every frame: wait for scan line 6 and the end of the line, then count cycles: line 0's
  // start goes into the lines above the picture.
  const std::uint16_t frame = code.Here();
  code.Op3(kLdaAbs, hw::kVcount);
  code.Op2(kCmpImm, 3);
  code.Op2(kBne, static_cast<std::uint8_t>(-7));
  code.Op3(kStaAbs, hw::kWsync);
  // The frame's first line follows the wait, which leaves it all the time its layout has.
  RegisterValues registers;
  auto start = [&](std::size_t n, int previous) {
    const std::vector<RegisterStore> stores =
        StartStores(n, lines[n], registers, GedPlusCapacity(previous, offsets[n]));
    EmitStart(code, previous, offsets[n], stores, lines[n]);
    for (const RegisterStore& s : stores) registers.Store(s);
  };
  if (!lines.empty()) start(0, offsets[0]);
  if (!lines.empty()) code.Delay(kFirstBorderCycle + offsets[0] + kLeadCycles - kStartCycles);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    EmitBorders(code, lines[n]);
    for (const RegisterStore& s : lines[n].atBorders) registers.Store(s);
    if (n + 1 < lines.size()) start(n + 1, offsets[n]);
  }
  code.Op3(kJmp, frame);
  return code.Take();
}

std::vector<std::uint8_t> GedPlusExecutable(const ScreenMode& mode,
                                            std::span<const std::uint8_t> offsets,
                                            std::span<const std::uint8_t> bitmap,
                                            const std::vector<LineStores>& lines) {
  if (bitmap.size() != kBitmapFileSize) throw std::invalid_argument("bitmap of the wrong size");
  const std::vector<std::uint8_t> program =
      GedPlusDisplayProgram(kProgramStart, kDisplayList, mode, offsets, lines);
  if (kProgramStart + program.size() > kProgramEnd) {
    throw std::invalid_argument("display program too long");
  }
  std::vector<std::uint8_t> xex = {0xFF, 0xFF};
  for (int first = 0; first < kWindowLines; first += kLinesPerBlock) {
    const int count = std::min(kLinesPerBlock, kWindowLines - first);
    std::vector<std::uint8_t> block;
    for (int n = first; n < first + count; ++n) {
      const auto scrolled = ScrolledLine(
          bitmap.subspan(static_cast<std::size_t>(n) * kBitmapLineBytes, kBitmapLineBytes));
      block.insert(block.end(), scrolled.begin(), scrolled.end());
    }
    AppendBlock(xex, LineAddress(first), block);
  }
  AppendBlock(xex, kDisplayList, DisplayList(mode.anticMode));
  AppendBlock(xex, kProgramStart, program);
  const std::array<std::uint8_t, 2> run = {kProgramStart & 0xFF, kProgramStart >> 8};
  AppendBlock(xex, kRunAddressVector, run);
  return xex;
}

}  // namespace chromaline
