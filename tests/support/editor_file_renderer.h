#pragma once
// A decoder of output.mch written for the tests: it shows the picture the editor shows, as Atari
// colour numbers, so that the editor file can be held against the window's preview.
//
// What it models, for the 4-colour (2x1) and 9-colour (4x1) pixel modes:
// - the nine colour tables give, line by line, the colour of pixel value 0 to 8 (the first
//   table the background, which is pixel value 0 in both modes);
// - a line program's first stores (after the three restart stores of PGR mode, which act before
//   the line) belong to change slots 0 to 5 in order; slot s takes effect at the left edge of
//   segment s of the 6502 layout at the file's timing offset (with the 4-pixel shift in GED+),
//   and every store of DLI mode before the line;
// - a store into register 18 + k sets pixel value k in the 9-colour mode; stores into 26, 22,
//   23, 24 set pixel values 0, 1, 2, 3 in the 4-colour mode; other stores change nothing seen.

#include <cstdint>
#include <span>
#include <vector>

namespace chromaline::test {

enum class TableReading {
  kReloadedEveryLine,  // every line starts from its own entries of the nine tables
  kCarriedOver,        // line 0 starts from the tables, later lines from what the line before
                       // left, with the tables that the file marks for a reload every line
};

inline constexpr int kRenderWidth = 320;
inline constexpr int kRenderLines = 240;

// The 240 x 320 colour numbers of `mch` (30838 bytes, a 4- or 9-colour file), row by row.
// Throws std::invalid_argument for a file of another size or pixel mode.
std::vector<std::uint8_t> RenderEditorFile(std::span<const std::uint8_t> mch, TableReading reading);

}  // namespace chromaline::test
