#pragma once
// 6502 machine code as the display programs emit it, and the blocks of an Atari binary load
// file that carry it: one opcode table and one emitter for every program the executable holds.

#include <cstdint>
#include <span>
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
