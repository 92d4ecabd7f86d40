#pragma once
// The executable's screen for GED+ mode, whose segment borders lie one CPU cycle (4 source
// pixels) right of the bitmap screen's. GED+ pictures are drawn for a character-mode screen,
// where the screen data of a line is fetched one cycle later than a bitmap's; but the first line
// of every character row also fetches the row's character names and leaves the CPU no cycle in
// the whole width of the picture, so no register could change on 30 of the 240 lines. This
// screen gets the character line's fetch timing on every line from a bitmap instead: each line
// is fetched one cycle late by scrolling it 2 colour clocks to the right (its bytes are stored
// shifted 2 colour clocks to the left, so it shows where the preview has it).

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "output/display_program.h"

namespace chromaline {

inline constexpr std::uint16_t kHscrol = 0xD404;
// A scrolled line is fetched as a wide one: 48 bytes for the 40 shown.
inline constexpr std::size_t kScrolledLineBytes = 48;
// Colour clocks the screen scrolls each line to the right.
inline constexpr std::uint8_t kScrollClocks = 2;

// The 48 bytes ANTIC fetches for a line of 40 bitmap bytes so that the scrolled line shows
// the bitmap's pixels where the unscrolled line would (2 or 4 bits a pixel alike: the scroll
// is one nibble).
std::array<std::uint8_t, kScrolledLineBytes> ScrolledLine(std::span<const std::uint8_t> line);

// Machine code, to be loaded at `origin`, that sets up the scrolled screen with the display
// list at `displayList` and then, every frame, makes the stores of `lines` (240 of them) with
// the GED+ border timing of `offset` (0 to 5). Every line stores all its registers (at most 4)
// before it starts. Throws std::invalid_argument when a line has more.
std::vector<std::uint8_t> GedPlusDisplayProgram(std::uint16_t origin, std::uint16_t displayList,
                                                const ScreenMode& mode, int offset,
                                                const std::vector<LineStores>& lines);

// The most stores the start of a line in the GED+ layout of `offset` has room for after a line
// in that of `previousOffset`: 4, or 3 where the offset falls by 2 or more.
int GedPlusStartStoreCapacity(int previousOffset, int offset);

// The same with a layout of its own for every line ("Auto"): line n's border stores take the
// GED+ timing of `offsets[n]` (0 to 5; one per line). Where a line's start has no room for all
// its stores (GedPlusStartStoreCapacity), the stores of values the registers already hold are
// left out; throws std::invalid_argument when the others do not fit, or when an offset is out
// of range or missing.
std::vector<std::uint8_t> GedPlusDisplayProgram(std::uint16_t origin, std::uint16_t displayList,
                                                const ScreenMode& mode,
                                                std::span<const std::uint8_t> offsets,
                                                const std::vector<LineStores>& lines);

// The whole executable (binary load format) of a window in GED+ mode: its 240 bitmap lines of
// 40 bytes, scrolled, and the display program of `lines` in the layouts of `offsets`.
std::vector<std::uint8_t> GedPlusExecutable(const ScreenMode& mode,
                                            std::span<const std::uint8_t> offsets,
                                            std::span<const std::uint8_t> bitmap,
                                            const std::vector<LineStores>& lines);

}  // namespace chromaline
