#pragma once
// The names of the files the program writes.

#include <filesystem>
#include <string_view>

namespace chromaline {

inline constexpr const char* kBitmapFileName = "output.mic";
inline constexpr const char* kRasterFileName = "output.rcl";
inline constexpr const char* kTargetFileName = "output.mch";
inline constexpr const char* kDifferenceFileName = "output_diff.bmp";
inline constexpr const char* kPaletteFileName = "atari.pal";

// The four files of one conversion run.
struct OutputNames {
  std::filesystem::path bitmap;      // BASE.mic
  std::filesystem::path raster;      // BASE.rcl
  std::filesystem::path target;      // BASE.mch
  std::filesystem::path difference;  // BASE_diff.bmp
};

// The four files named after `base` in `dir`; base "output" gives the fixed names above.
inline OutputNames OutputNamesFor(const std::filesystem::path& dir,
                                  std::string_view base = "output") {
  const std::string b(base);
  return {dir / (b + ".mic"), dir / (b + ".rcl"), dir / (b + ".mch"), dir / (b + "_diff.bmp")};
}

}  // namespace chromaline
