#pragma once
// Hostile pictures made byte by byte, for the tests and the benchmark of hostile inputs:
// header bombs whose decoder would hold far more memory than a picture may, a TIFF of 390,625
// tiles that all point at one tile, TIFFs of many pages.

#include <cstdint>
#include <vector>

#include "support/png_chunks.h"
#include "support/tiff_builder.h"

namespace chromaline::test {

inline constexpr std::uint16_t kShort = 3, kLong = 4;

// A 16-bit RGBA interlaced PNG header of 10000 x 10000 over one tiny row: decoded whole, it
// would take 800 MB.
inline Bytes InterlacedSixteenBitBomb() {
  return PngFile({Chunk("IHDR", Ihdr(10000, 10000, 16, 6, true)),
                  Chunk("IDAT", Deflate(Bytes(1 + 8, 0))), Chunk("IEND")});
}

// A progressive JPEG's headers for 10000 x 10000 pixels sampled 4:2:0: its decoder would keep
// 300 MB of coefficients.
inline Bytes ProgressiveJpegBomb() {
  return {0xFF, 0xD8,                                            // start
          0xFF, 0xC2, 0,   17, 8,    0x27, 0x10, 0x27, 0x10, 3,  // progressive frame
          1,    0x22, 0,   2,  0x11, 0,    3,    0x11, 0,        // Y 2x2, Cb and Cr 1x1
          0xFF, 0xDA, 0,   8,  1,    1,    0,    0,    0,    0,  // first scan: DC of Y
          0x00, 0xFF, 0xD9};
}

// The fields of a one-page 8-bit RGB TIFF of width x height, deflated.
inline std::vector<TiffField> RgbFields(std::uint32_t width, std::uint32_t height) {
  return {{256, kLong, {width}}, {257, kLong, {height}}, {258, kShort, {8, 8, 8}},
          {259, kShort, {8}},    {262, kShort, {2}},     {277, kShort, {3}}};
}

// width x height pixels in tiles of `tile` x `tile` that all point at one deflated tile; the
// default is 10000 x 10000 in 390,625 tiles of 16 x 16.
inline Bytes TiledBomb(std::uint32_t width = 10000, std::uint32_t height = 10000,
                       std::uint32_t tile = 16) {
  const Bytes data = Deflate(Bytes(std::size_t{tile} * tile * 3, 0x80));
  std::vector<TiffField> fields = RgbFields(width, height);
  const std::size_t tiles = std::size_t{(width + tile - 1) / tile} * ((height + tile - 1) / tile);
  fields.push_back({322, kShort, {tile}});
  fields.push_back({323, kShort, {tile}});
  fields.push_back({324, kLong, std::vector<std::uint32_t>(tiles, 8)});
  fields.push_back({325, kLong, std::vector<std::uint32_t>(tiles, std::uint32_t(data.size()))});
  return TiffFile({fields}, data);
}

// width x height pixels in strips of one row that all point at one deflated row.
inline Bytes StripBomb(std::uint32_t width, std::uint32_t height) {
  const Bytes data = Deflate(Bytes(std::size_t{width} * 3, 0x80));
  std::vector<TiffField> fields = RgbFields(width, height);
  fields.insert(fields.begin() + 5, {273, kLong, std::vector<std::uint32_t>(height, 8)});
  fields.push_back({278, kLong, {1}});
  fields.push_back({279, kLong, std::vector<std::uint32_t>(height, std::uint32_t(data.size()))});
  return TiffFile({fields}, data);
}

// A one-row strip of `width` grey pixels, with RowsPerStrip `rows`.
inline std::vector<TiffField> GreyStrip(std::uint32_t width, std::uint32_t rows,
                                        std::uint32_t dataSize) {
  return {{256, kLong, {width}}, {257, kLong, {1}},    {258, kShort, {8}},
          {259, kShort, {1}},    {262, kShort, {1}},   {273, kLong, {8}},
          {277, kShort, {1}},    {278, kLong, {rows}}, {279, kLong, {dataSize}}};
}

inline Bytes ManyPages(int pages) {
  return TiffFile(std::vector<std::vector<TiffField>>(std::size_t(pages), GreyStrip(4, 1, 4)),
                  Bytes(4, 0x40));
}

}  // namespace chromaline::test
