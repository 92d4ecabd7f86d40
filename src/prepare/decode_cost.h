#pragma once
// What decoding a picture would cost, judged from its headers by our own code before any
// decoder runs: the memory its decoder holds at once, and whether the work is out of all
// proportion (tens of thousands of tiles, thousands of pages). A picture over budget is
// refused with the reason instead of being decoded.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "base/picture_bytes.h"
#include "prepare/picture_format.h"

namespace chromaline {

// A TIFF with more tiles, or more strips, than this is refused: each costs the decoder a call
// of its own, and no sensible picture needs so many (100 million pixels in tiles of 256 x 256
// are 1526 tiles; a strip of one row for each of 16384 rows is the most a strip layout needs).
inline constexpr std::uint64_t kMaxTiffTiles = 8192;
inline constexpr std::uint64_t kMaxTiffStrips = 16384;
// From this many tiles or strips on, most of them sharing their data is refused.
inline constexpr std::uint64_t kMinSharedTiffPieces = 64;
// A TIFF with more pages than this is refused: its pages are counted before the first is read.
inline constexpr int kMaxTiffPages = 1000;

struct DecodeCost {
  int width = 0;  // 0 when the headers do not tell; the decoder's header step then does
  int height = 0;
  std::uint64_t memory = 0;  // bytes the decoder holds at once, roughly
  std::string why;           // what makes it that large: "an interlaced PNG is decoded whole"
  std::string refusal;       // not empty: the work is out of proportion, and why
};

// The cost of decoding the first picture of `bytes`, a file of `format`. Headers that cannot
// be read leave the cost unknown (0); the decoder then reports the damage in its own words.
// A BMP is judged only from bytes in memory.
DecodeCost EstimateDecodeCost(PictureFormat format, const PictureBytes& bytes);
DecodeCost EstimateDecodeCost(PictureFormat format, std::span<const std::uint8_t> bytes);

// The memory a decoder that holds a whole width x height picture of `bytesPerPixel` takes.
std::uint64_t WholePictureBytes(std::uint64_t width, std::uint64_t height, double bytesPerPixel);

// "the picture would take about 800 MB to decode (WHY); at most 256 MB are used for one"
std::string OverBudgetProblem(const DecodeCost& cost, std::uint64_t budget);

}  // namespace chromaline
