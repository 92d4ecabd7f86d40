#pragma once
// The names of the files the program writes.

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <string_view>

namespace chromaline {

inline constexpr const char* kBitmapFileName = "output.mic";
inline constexpr const char* kRasterFileName = "output.rcl";
inline constexpr const char* kTargetFileName = "output.mch";
inline constexpr const char* kDifferenceFileName = "output_diff.bmp";
inline constexpr const char* kPaletteFileName = "atari.pal";

// The fixed names of the four files of one conversion run, in the order of OutputNames.
inline constexpr std::array<const char*, 4> kOutputFileNames = {
    kBitmapFileName, kRasterFileName, kTargetFileName, kDifferenceFileName};

// The four files of one conversion run.
struct OutputNames {
  std::filesystem::path bitmap;      // BASE.mic
  std::filesystem::path raster;      // BASE.rcl
  std::filesystem::path target;      // BASE.mch
  std::filesystem::path difference;  // BASE_diff.bmp

  std::array<std::filesystem::path, 4> all() const { return {bitmap, raster, target, difference}; }
};

// The four files named after `base` in `dir`; base "output" gives the fixed names above.
inline OutputNames OutputNamesFor(const std::filesystem::path& dir,
                                  std::string_view base = "output") {
  const std::string b(base);
  return {dir / (b + ".mic"), dir / (b + ".rcl"), dir / (b + ".mch"), dir / (b + "_diff.bmp")};
}

// The endings of the files written under a base name: the four, the preview, the executable
// and the palette.
inline constexpr std::array<std::string_view, 7> kBaseSuffixes{".mic", ".rcl", ".mch", "_diff.bmp",
                                                               ".png", ".xex", ".pal"};

// A base given with one of those endings (in any case) names the same files: "out.mic" is "out",
// so that no file is called out.mic.mic. A name that is only an ending stays as it is.
inline std::string_view BaseWithoutSuffix(std::string_view name) {
  const auto same = [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  };
  for (const std::string_view suffix : kBaseSuffixes) {
    if (name.size() > suffix.size() &&
        std::equal(suffix.begin(), suffix.end(), name.end() - suffix.size(), same)) {
      return name.substr(0, name.size() - suffix.size());
    }
  }
  return name;
}

}  // namespace chromaline
