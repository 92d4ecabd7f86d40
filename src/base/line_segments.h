#pragma once
// The segment layouts of a scan line: where the colour registers may change, in source pixels,
// for each CPU. The conversion cuts its lines by them and the editor-file builder maps the
// 65816's records onto the 6502's change slots by them.

#include <cstdint>

namespace chromaline {

inline constexpr int kMaxSegments = 31;
inline constexpr int kOffsetCount = 6;
inline constexpr int kSegments6502 = 6;

// One row per timing offset 0 to 5; each step makes the first segment 16 pixels wider.
inline constexpr std::uint8_t Segments6502[kOffsetCount][kSegments6502] = {
    {14, 64, 80, 48, 48, 66}, {30, 64, 72, 48, 48, 58}, {46, 64, 64, 48, 48, 50},
    {62, 64, 56, 48, 48, 42}, {78, 64, 48, 48, 48, 34}, {94, 56, 48, 48, 48, 26},
};

inline constexpr std::uint8_t Segments65816[kMaxSegments] = {
    14, 16, 16, 16, 16, 16, 16, 16, 16, 8, 8, 8, 8, 8, 8,  8,
    8,  8,  8,  8,  8,  8,  8,  8,  8,  8, 8, 8, 8, 8, 10,
};

}  // namespace chromaline
