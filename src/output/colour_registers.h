#pragma once
// The colour registers of the Atari's colour chip, numbered by the low byte of their address
// $D000 + number, and the register that takes each byte of a colour record. The editor file
// names a register by its number, the executable's display program by its address; both read
// them here.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace chromaline::reg {

inline constexpr std::uint16_t kChipBase = 0xD000;

inline constexpr std::uint8_t kColpm0 = 18;  // COLPM0 to COLPM3 are 18 to 21
inline constexpr std::uint8_t kColpf0 = 22;
inline constexpr std::uint8_t kColpf1 = 23;
inline constexpr std::uint8_t kColpf2 = 24;
inline constexpr std::uint8_t kColpf3 = 25;
inline constexpr std::uint8_t kColbk = 26;  // the background
inline constexpr std::uint8_t kPrior = 27;
inline constexpr std::uint8_t kNoColor = 30;  // holds no colour: a store here changes nothing
inline constexpr std::size_t kCount = 32;     // the chip's registers, 0 to 31

constexpr std::uint16_t Address(std::uint8_t number) {
  return static_cast<std::uint16_t>(kChipBase + number);
}

// The register of each byte of a colour record, in record order. 4 colours: registers 1, 2, 3,
// then the background (register index 0). 9 colours: COLPM0 to COLBK, colour k to 18 + k.
// 16 shades: the one byte is the background, whose hue GTIA gives every shade.
inline constexpr std::array<std::uint8_t, 4> kRecord4 = {kColpf0, kColpf1, kColpf2, kColbk};
inline constexpr std::array<std::uint8_t, 9> kRecord9 = {
    kColpm0, kColpm0 + 1, kColpm0 + 2, kColpm0 + 3, kColpf0, kColpf1, kColpf2, kColpf3, kColbk};
inline constexpr std::array<std::uint8_t, 1> kRecord16 = {kColbk};

// The registers of a record of `recordSize` bytes (4, 9 or 1).
constexpr std::span<const std::uint8_t> RecordRegisters(std::size_t recordSize) {
  if (recordSize == kRecord4.size()) return kRecord4;
  if (recordSize == kRecord9.size()) return kRecord9;
  return kRecord16;
}

}  // namespace chromaline::reg
