#pragma once
// The editor file output.mch, built from the bytes of output.mic and output.rcl.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/picture_size.h"
#include "output/colour_registers.h"
#include "output/intermediate_files.h"
#include "settings/settings.h"

namespace chromaline {

// Where each part of output.mch lies, in file order; the editor file's builder, and every test
// that reads the file, take the offsets from here.
namespace mch {
inline constexpr std::size_t kLines = kWindowLines;
// 1200 cells of 9 bytes: a lead byte, then one byte column of 8 bitmap lines.
inline constexpr std::size_t kCells = 0;
inline constexpr std::size_t kCellBytes = 9;
inline constexpr std::size_t kColourTables = kCells + kLines / 8 * kBitmapLineBytes * kCellBytes;
inline constexpr std::size_t kColourTableCount = 9;  // 240 bytes each, in kTableRegisters order
inline constexpr std::size_t kZeros = kColourTables + kColourTableCount * kLines;
inline constexpr std::size_t kZeroBytes = 1920 + 480;
inline constexpr std::size_t kPriorTable = kZeros + kZeroBytes;  // 240 bytes of register 27
inline constexpr std::size_t kLinePrograms = kPriorTable + kLines + 1280;
inline constexpr std::size_t kProgramBytes = 56;  // a line: 2 zero bytes, then its program
inline constexpr std::size_t kProgramStride = 2 + kProgramBytes;
inline constexpr std::size_t kTimingByte = kLinePrograms + kLines * kProgramStride;
inline constexpr std::size_t kRegisterImage = kTimingByte + 1;  // registers 0 to 31
inline constexpr std::size_t kTail = kRegisterImage + reg::kCount;
inline constexpr std::size_t kTailBytes = 5;
inline constexpr std::size_t kSize = kTail + kTailBytes;

// The register numbers of the nine per-line colour tables, in file order: colours 0 to 8 of a
// 9-colour record.
inline constexpr std::array<std::uint8_t, kColourTableCount> kTableRegisters = {
    reg::kColbk,  reg::kColpf0,     reg::kColpf1,     reg::kColpf2,    reg::kColpf3,
    reg::kColpm0, reg::kColpm0 + 1, reg::kColpm0 + 2, reg::kColpm0 + 3};

// Where entry `line` of colour table `table` (0 to 8) lies.
constexpr std::size_t ColourTableEntry(std::size_t table, std::size_t line) {
  return kColourTables + table * kLines + line;
}
// Where the program of line `line` starts, after its two zero bytes.
constexpr std::size_t LineProgram(std::size_t line) {
  return kLinePrograms + line * kProgramStride + 2;
}
}  // namespace mch

inline constexpr std::size_t kTargetFileSize = mch::kSize;

// Builds the 30838 bytes of output.mch from the bitmap and raster colour list that the run
// just wrote with `settings`. A shorter bitmap reads as zeros; a shorter raster list reads
// as zeros past its end.
std::vector<std::uint8_t> BuildTargetFile(std::span<const std::uint8_t> mic,
                                          std::span<const std::uint8_t> rcl,
                                          const Settings& settings);

}  // namespace chromaline
