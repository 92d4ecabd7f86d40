#pragma once
// Decoders written for the tests: they show the picture that output.mch, or output.mic with
// output.rcl, describe, as Atari colour numbers, so that the files can be held against the
// window's preview.
//
// What the editor-file decoder models, for the 4-colour (2x1), 9-colour and 16-shade (4x1)
// pixel modes:
// - the nine colour tables give, line by line, the colour of pixel value 0 to 8 (the first
//   table the background, which is pixel value 0 in both modes);
// - a line program's first stores (after the three restart stores of PGR mode, which act before
//   the line) belong to change slots 0 to 5 in order; slot s takes effect at the left edge of
//   segment s of the 6502 layout at the file's timing offset (with the 4-pixel shift in GED+),
//   and every store of DLI mode before the line;
// - a store into register 18 + k sets pixel value k in the 9-colour mode; stores into 26, 22,
//   23, 24 set pixel values 0, 1, 2, 3 in the 4-colour mode; other stores change nothing seen;
// - in the 16-shade mode the first table and stores into 26 give the background register, and
//   a pixel shows the background's colour number ORed with its 4 bits (its luminance), as the
//   display's 16-shade mode does.

#include <cstdint>
#include <span>
#include <vector>

namespace chromaline::test {

enum class TableReading {
  kReloadedEveryLine,  // every line starts from its own entries of the nine tables
  kCarriedOver,        // line 0 starts from the tables, later lines from what the line before
                       // left, with the tables that the file marks for a reload every line
  kTablesOnly,         // every line shows its own entries of the nine tables and runs no line
                       // program: the reading of a display that reloads the registers from the
                       // tables before each line (DLI mode)
};

inline constexpr int kRenderWidth = 320;
inline constexpr int kRenderLines = 240;

// The 240 x 320 colour numbers of `mch` (30838 bytes), row by row.
// Throws std::invalid_argument for a file of another size or pixel mode.
std::vector<std::uint8_t> RenderEditorFile(std::span<const std::uint8_t> mch, TableReading reading);

// The 240 x 320 colour numbers that `mic` and `rcl` describe, row by row, for a run with
// `colours` (4, 9 or 16) in `targetMode` (1 GED+, 2 DLI, 3 GED--, 4 PGR); the CPU, the offset
// and the restart records are read from the raster list's header. Every source pixel shows the
// value its Atari pixel stores in the colours of the record of the segment the pixel lies in;
// in the 16-shade mode the record's colour number ORed with the stored 4 bits.
// Throws std::invalid_argument for files shorter than their header says.
std::vector<std::uint8_t> RenderIntermediateFiles(std::span<const std::uint8_t> mic,
                                                  std::span<const std::uint8_t> rcl, int colours,
                                                  int targetMode);

}  // namespace chromaline::test
