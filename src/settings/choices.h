#pragma once
// The choices of each setting, one table per concept: the value the settings hold, the text of
// its menu item, its word on the command line and its text in the status line. The window's
// actions, the command-line tool and the status texts all read these tables. The palettes'
// table is kPaletteNames (colour/palettes.h): a palette's name serves in all three places.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "colour/distance.h"

namespace chromaline {

inline constexpr std::uint16_t kMask2x1 = 0xFFFE;  // Atari pixel 2 source pixels wide
inline constexpr std::uint16_t kMask4x1 = 0xFFFC;  // Atari pixel 4 source pixels wide

enum TargetModes : std::uint8_t { kGedPlus = 1, kDli = 2, kGedMinus = 3, kPgr = 4 };

inline constexpr std::uint8_t kChangesPerLine6502 = 5;
inline constexpr std::uint8_t kChangesPerLine65816 = 30;

struct PixelModeChoice {
  std::uint8_t colorCount;
  std::uint16_t pixelMask;
  std::string_view menu;
  std::string_view word;
  std::string_view status;
  std::string_view gedPlusStatus;  // the status text in GED+ mode
};

inline constexpr std::array<PixelModeChoice, 3> kPixelModes{{
    {4, kMask2x1, "Pixel 2x1", "4", "2x1 - GRAPHICS 15 / ANTIC 14", "2x1 - GRAPHICS 12 / ANTIC 4"},
    {9, kMask4x1, "Pixel 4x1- 9C", "9", "4x1 - GRAPHICS 10 / ANTIC 15 + GTIA 128",
     "4x1 - GRAPHICS 10 / ANTIC 15 + GTIA 128"},
    {16, kMask4x1, "Pixel 4x1 - 16G", "16", "4x1 - GRAPHICS 9 / ANTIC 15 + GTIA 64",
     "4x1 - GRAPHICS 9 / ANTIC 15 + GTIA 64"},
}};

// A choice that is one value of the settings.
template <typename Value>
struct ValueChoice {
  Value value;
  std::string_view menu;
  std::string_view word;
  std::string_view status;
};

using TargetModeChoice = ValueChoice<TargetModes>;
using DistanceChoice = ValueChoice<DistanceModes>;

inline constexpr std::array<TargetModeChoice, 4> kTargetModes{{
    {kGedPlus, "GED+", "ged+", "GED+ chars mode"},
    {kDli, "DLI", "dli", "DLI chars mode"},
    {kGedMinus, "GED--", "ged--", "GED-- bitmap mode"},
    {kPgr, "PGR", "pgr", "PGR bitmap mode"},
}};

struct CpuChoice {
  bool cpu6502;
  std::uint8_t changesPerLine;
  std::string_view menu;
  std::string_view word;
  std::string_view status;
};

inline constexpr std::array<CpuChoice, 2> kCpus{{
    {true, kChangesPerLine6502, "6502 Classic", "6502", "6502 Classic"},
    {false, kChangesPerLine65816, "65816 Rapidus", "65816", "65816 Rapidus"},
}};

inline constexpr std::array<DistanceChoice, 3> kDistances{{
    {kDistanceYuv, "YUV", "yuv", "YUV"},
    {kDistanceCie76, "CIE76", "cie76", "CIE76"},
    {kDistanceEuclid, "Euclid", "euclid", "Euclid"},
}};

// How the pixels of a segment choose among its registers: the nearest, or dithered (the dither
// within the registers; the preparation's dither into the palette is prepare's kDitherWords).
enum DitherModes : std::uint8_t {
  kDitherNone = 0,
  kDitherFloyd = 1,
  kDitherAtkinson = 2,
  kDitherBayer4 = 3
};

using RegisterDitherChoice = ValueChoice<DitherModes>;

inline constexpr std::array<RegisterDitherChoice, 4> kRegisterDithers{{
    {kDitherNone, "None", "none", ""},
    {kDitherFloyd, "Floyd-Steinberg", "floyd", ""},
    {kDitherAtkinson, "Atkinson", "atkinson", ""},
    {kDitherBayer4, "Ordered 4x4", "bayer4", ""},
}};

// The entry of `table` whose `field` equals `value`, or entry `fallback` when none does.
template <typename Choice, std::size_t N, typename Field, typename Value>
constexpr const Choice& ChoiceOf(const std::array<Choice, N>& table, Field Choice::*field,
                                 Value value, std::size_t fallback = 0) {
  for (const Choice& choice : table) {
    if (choice.*field == value) return choice;
  }
  return table[fallback];
}

}  // namespace chromaline
