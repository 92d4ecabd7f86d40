#pragma once
// The difference picture output_diff.bmp, and the 24-bit BMP encoding it uses.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "source/preview_bitmap.h"
#include "source/source_picture.h"

namespace chromaline {

// Encodes a bottom-up 24-bit uncompressed BMP from top-down rows of blue, green, red bytes.
std::vector<std::uint8_t> EncodeBmp24(int width, int height, const std::uint8_t* bgrRows,
                                      std::size_t rowBytes);

// Every pixel whose converted colour in `preview` differs from its remapped source colour is
// drawn in the remapped source colour; all others are black. 320 x picture height.
std::vector<std::uint8_t> DifferenceImageBmp(const SourcePicture& picture,
                                             const PreviewBitmap& preview);

// Writes the bytes of DifferenceImageBmp to `file` as they are made; throws FileError when it
// cannot, and removes what it wrote.
void WriteDifferenceImage(const std::filesystem::path& file, const SourcePicture& picture,
                          const PreviewBitmap& preview);

}  // namespace chromaline
