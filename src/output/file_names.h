#pragma once
// The fixed names of the files the program writes.

namespace chromaline {

inline constexpr const char* kBitmapFileName = "output.mic";
inline constexpr const char* kRasterFileName = "output.rcl";
inline constexpr const char* kTargetFileName = "output.mch";
inline constexpr const char* kDifferenceFileName = "output_diff.bmp";
inline constexpr const char* kPaletteFileName = "atari.pal";

}  // namespace chromaline
