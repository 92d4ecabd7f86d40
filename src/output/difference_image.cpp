#include "output/difference_image.h"

#include <algorithm>

#include "output/output_file.h"

namespace chromaline {

namespace {

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::size_t kInfoHeaderBytes = 40;
constexpr std::uint32_t kPixelsPerMetre = 2835;  // 72 dots per inch

void PutLe16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void PutLe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The BMP with its rows made one at a time, bottom row first, straight into the file's bytes:
// `makeRow(y, row)` fills the pixel bytes of top-down row y, which start black.
template <typename MakeRow>
std::vector<std::uint8_t> Bmp24FromRows(int width, int height, MakeRow makeRow) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  const std::size_t pixelBytes = static_cast<std::size_t>(width) * 3;
  const std::size_t stride = (pixelBytes + 3) / 4 * 4;
  const std::size_t imageBytes = stride * static_cast<std::size_t>(height);
  const std::size_t offset = kFileHeaderBytes + kInfoHeaderBytes;

  std::vector<std::uint8_t> out;
  out.reserve(offset + imageBytes);
  out.push_back('B');
  out.push_back('M');
  PutLe32(out, static_cast<std::uint32_t>(offset + imageBytes));
  PutLe32(out, 0);  // two reserved words
  PutLe32(out, static_cast<std::uint32_t>(offset));

  PutLe32(out, kInfoHeaderBytes);
  PutLe32(out, static_cast<std::uint32_t>(width));
  PutLe32(out, static_cast<std::uint32_t>(height));  // positive: bottom row first
  PutLe16(out, 1);                                   // planes
  PutLe16(out, 24);                                  // bits per pixel
  PutLe32(out, 0);                                   // no compression
  PutLe32(out, static_cast<std::uint32_t>(imageBytes));
  PutLe32(out, kPixelsPerMetre);
  PutLe32(out, kPixelsPerMetre);
  PutLe32(out, 0);  // no palette
  PutLe32(out, 0);

  std::vector<std::uint8_t> row(stride);
  for (int y = height - 1; y >= 0; --y) {
    std::fill(row.begin(), row.end(), std::uint8_t{0});
    makeRow(y, row.data());
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

}  // namespace

std::vector<std::uint8_t> EncodeBmp24(int width, int height, const std::uint8_t* bgrRows,
                                      std::size_t rowBytes) {
  const std::size_t pixelBytes = static_cast<std::size_t>(std::max(width, 0)) * 3;
  return Bmp24FromRows(width, height, [&](int y, std::uint8_t* row) {
    const std::uint8_t* in = bgrRows + static_cast<std::size_t>(y) * rowBytes;
    std::copy(in, in + pixelBytes, row);
  });
}

std::vector<std::uint8_t> DifferenceImageBmp(const SourcePicture& picture,
                                             const PreviewBitmap& preview) {
  const int height = std::max(picture.height, 0);
  // Rows the picture or the preview does not hold stay black.
  const int rows = static_cast<int>(std::min<std::size_t>(
      {static_cast<std::size_t>(height), static_cast<std::size_t>(PreviewBitmap::kHeight),
       picture.pixels.size() / kSourceWidth}));
  return Bmp24FromRows(kSourceWidth, height, [&](int y, std::uint8_t* out) {
    if (y >= rows) return;
    const std::uint8_t* source = picture.Row(y);
    const std::uint8_t* converted = preview.Row(y);
    for (int x = 0; x < kSourceWidth; ++x) {
      const ColorValue src = RgbOnly(picture.RemappedPalette[source[x]]);
      if (src != PreviewBitmap::Get(converted, x)) PreviewBitmap::Put(out, x, src);
    }
  });
}

void WriteDifferenceImage(const std::filesystem::path& file, const SourcePicture& picture,
                          const PreviewBitmap& preview) {
  WriteWholeFile(file, DifferenceImageBmp(picture, preview));
}

}  // namespace chromaline
