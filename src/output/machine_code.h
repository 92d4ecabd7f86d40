#pragma once
// 6502 machine code as the display programs emit it, and the blocks of an Atari binary load
// file that carry it: one opcode table and one emitter for every program the executable holds.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

#include "output/display_program.h"

namespace chromaline::m6502 {

// Opcodes used.
enum Op : std::uint8_t {
  kLdaImm = 0xA9,
  kLdxImm = 0xA2,
  kLdxZp = 0xA6,
  kLdyImm = 0xA0,
  kLdaAbs = 0xAD,
  kStaAbs = 0x8D,
  kStaZpX = 0x95,
  kStxAbs = 0x8E,
  kStyAbs = 0x8C,
  kCmpImm = 0xC9,
  kBne = 0xD0,
  kJmp = 0x4C,
  kNop = 0xEA,
  kBitZp = 0x24,
  kSei = 0x78,
  kTxa = 0x8A,
  kInx = 0xE8,
};

class Code {
 public:
  explicit Code(std::uint16_t origin) : origin_(origin) {}
  void Op1(Op op) { bytes_.push_back(op); }
  // One byte at a time: GCC 12 misreads an inserted list after a push_back as out of bounds.
  void Op2(Op op, std::uint8_t v) {
    bytes_.push_back(op);
    bytes_.push_back(v);
  }
  void Op3(Op op, std::uint16_t a) {
    Op2(op, static_cast<std::uint8_t>(a & 0xFF));
    bytes_.push_back(static_cast<std::uint8_t>(a >> 8));
  }
  // `cycles` (0 or at least 2) of instructions that change no register but the flags.
  void Delay(int cycles) {
    if (cycles % 2 == 1) {
      Op2(kBitZp, 0);  // 3 cycles, reads page zero only
      cycles -= 3;
    }
    for (; cycles > 0; cycles -= 2) Op1(kNop);
  }
  void Store(const RegisterStore& s) {
    Op2(kLdaImm, s.value);
    Op3(kStaAbs, s.address);
  }
  std::uint16_t Here() const { return static_cast<std::uint16_t>(origin_ + bytes_.size()); }
  std::vector<std::uint8_t> Take() { return std::move(bytes_); }

 private:
  std::uint16_t origin_;
  std::vector<std::uint8_t> bytes_;
};

// Refuses offsets that are not one a line, each 0 to 5.
inline void CheckLineOffsets(std::span<const std::uint8_t> offsets, std::size_t lines) {
  if (offsets.size() != lines) throw std::invalid_argument("one offset a line needed");
  for (const std::uint8_t o : offsets) {
    if (o > 5) throw std::invalid_argument("timing offset out of range");
  }
}

// The start of a display program: the machine is ours, so no interrupts (the operating system
// then leaves the hardware and page zero alone), and the screen stays off while the display list
// and the priority register are set.
inline void EmitScreenSetup(Code& code, std::uint16_t displayList, const ScreenMode& mode) {
  code.Op1(kSei);
  code.Op2(kLdaImm, 0);
  code.Op3(kStaAbs, hw::kNmien);
  code.Op3(kStaAbs, hw::kDmactl);
  code.Op2(kLdaImm, static_cast<std::uint8_t>(displayList & 0xFF));
  code.Op3(kStaAbs, hw::kDlistl);
  code.Op2(kLdaImm, static_cast<std::uint8_t>(displayList >> 8));
  code.Op3(kStaAbs, hw::kDlisth);
  code.Op2(kLdaImm, mode.prior);
  code.Op3(kStaAbs, hw::kPrior);
}

// Appends one block of a binary load file: its first and last address, then its bytes.
inline void AppendBlock(std::vector<std::uint8_t>& xex, std::uint16_t start,
                        std::span<const std::uint8_t> bytes) {
  const auto end = static_cast<std::uint16_t>(start + bytes.size() - 1);
  xex.insert(xex.end(),
             {static_cast<std::uint8_t>(start & 0xFF), static_cast<std::uint8_t>(start >> 8),
              static_cast<std::uint8_t>(end & 0xFF), static_cast<std::uint8_t>(end >> 8)});
  xex.insert(xex.end(), bytes.begin(), bytes.end());
}

}  // namespace chromaline::m6502
