#pragma once
// The 6502 display program of an Atari executable: machine code that shows a 240-line bitmap
// and rewrites the colour registers at the segment borders of every line, with the timing
// that puts each change on the border's pixel.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "output/colour_registers.h"

namespace chromaline {

// Hardware addresses the program writes.
namespace hw {
inline constexpr std::uint16_t kColbk = reg::Address(reg::kColbk);
inline constexpr std::uint16_t kPrior = reg::Address(reg::kPrior);
inline constexpr std::uint16_t kDmactl = 0xD400;
inline constexpr std::uint16_t kDlistl = 0xD402;
inline constexpr std::uint16_t kDlisth = 0xD403;
inline constexpr std::uint16_t kWsync = 0xD40A;
inline constexpr std::uint16_t kVcount = 0xD40B;
inline constexpr std::uint16_t kNmien = 0xD40E;
}  // namespace hw

// One register store: `value` into the colour register at `address`.
struct RegisterStore {
  std::uint16_t address = hw::kColbk;
  std::uint8_t value = 0;
};

// The stores of one screen line: those made in the horizontal blank before it (any number the
// blank has room for) and one store at each of the line's five segment borders (a border that
// changes nothing stores a register's current value again, so every line keeps one timing).
struct LineStores {
  std::vector<RegisterStore> atStart;
  std::array<RegisterStore, 5> atBorders{};
};

// How the screen is set up: the display list's mode byte and GTIA's priority register.
struct ScreenMode {
  std::uint8_t anticMode = 0x0E;  // 0x0E: 160 pixels of 4 colours; 0x0F for the GTIA modes
  std::uint8_t prior = 0x00;      // 0x40 GTIA 16 shades, 0x80 GTIA 9 colours
};

// What the colour registers hold after the stores made so far (on the first line of a frame,
// nothing known).
class RegisterValues {
 public:
  bool Holds(const RegisterStore& s) const {
    const auto it = values_.find(s.address);
    return it != values_.end() && it->second == s.value;
  }
  void Store(const RegisterStore& s) { values_[s.address] = s.value; }

 private:
  std::map<std::uint16_t, std::uint8_t> values_;
};

// The stores line `n` makes at its start when its start has room for `capacity`: all of them
// where they fit, else those that change a register that holds `before`. Throws
// std::invalid_argument, naming the line, when those do not fit either.
std::vector<RegisterStore> StartStores(std::size_t n, const LineStores& line,
                                       const RegisterValues& before, int capacity);

// The most stores the horizontal blank before a line has room for with the layout of `offset`.
int StartStoreCapacity(int offset);

// The same for a line with the layout of `offset` after one with that of `previousOffset`: a
// late layout leaves the line before it no time for the next line's loads, which then take
// time from its start.
int StartStoreCapacity(int previousOffset, int offset);

// Machine code, to be loaded at `origin`, that sets up the screen with the display list at
// `displayList` and then, every frame, makes the stores of `lines` (240 of them) with the
// border timing of `offset` (0 to 5). Throws std::invalid_argument when a line has more
// stores at its start than StartStoreCapacity allows.
std::vector<std::uint8_t> DisplayProgram(std::uint16_t origin, std::uint16_t displayList,
                                         const ScreenMode& mode, int offset,
                                         const std::vector<LineStores>& lines);

// The same with a layout of its own for every line: line n's border stores take the timing of
// `offsets[n]` (0 to 5; one per line). Where a line's start has no room for all its stores
// after the line before (StartStoreCapacity of the two offsets), the stores that put into a
// register the value it already holds are left out; throws std::invalid_argument when the
// others do not fit, or when an offset is out of range or missing.
std::vector<std::uint8_t> DisplayProgram(std::uint16_t origin, std::uint16_t displayList,
                                         const ScreenMode& mode,
                                         std::span<const std::uint8_t> offsets,
                                         const std::vector<LineStores>& lines);

}  // namespace chromaline
