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

// A bottom-up 24-bit BMP handed to `put(bytes, size)` piece by piece, headers first, then its
// rows bottom row first: `makeRow(y, row)` fills the pixel bytes of top-down row y, which start
// black. No whole image is held, so a file receives it straight from a few rows' buffer.
template <typename MakeRow, typename Put>
void EmitBmp24(int width, int height, MakeRow makeRow, Put put) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  const std::size_t pixelBytes = static_cast<std::size_t>(width) * 3;
  const std::size_t stride = (pixelBytes + 3) / 4 * 4;
  const std::size_t imageBytes = stride * static_cast<std::size_t>(height);
  const std::size_t offset = kFileHeaderBytes + kInfoHeaderBytes;

  std::vector<std::uint8_t> headers;
  headers.reserve(offset);
  headers.push_back('B');
  headers.push_back('M');
  PutLe32(headers, static_cast<std::uint32_t>(offset + imageBytes));
  PutLe32(headers, 0);  // two reserved words
  PutLe32(headers, static_cast<std::uint32_t>(offset));

  PutLe32(headers, kInfoHeaderBytes);
  PutLe32(headers, static_cast<std::uint32_t>(width));
  PutLe32(headers, static_cast<std::uint32_t>(height));  // positive: bottom row first
  PutLe16(headers, 1);                                   // planes
  PutLe16(headers, 24);                                  // bits per pixel
  PutLe32(headers, 0);                                   // no compression
  PutLe32(headers, static_cast<std::uint32_t>(imageBytes));
  PutLe32(headers, kPixelsPerMetre);
  PutLe32(headers, kPixelsPerMetre);
  PutLe32(headers, 0);  // no palette
  PutLe32(headers, 0);
  put(headers.data(), headers.size());

  // Rows go out a few dozen at a time: few writes, and a buffer small enough to stay warm.
  constexpr int kRowsAPut = 32;
  std::vector<std::uint8_t> rows(stride * kRowsAPut);
  for (int y = height - 1; y >= 0;) {
    const int count = std::min(kRowsAPut, y + 1);
    std::fill(rows.begin(), rows.end(), std::uint8_t{0});
    for (int i = 0; i < count; ++i, --y) makeRow(y, rows.data() + stride * i);
    put(rows.data(), stride * count);
  }
}

template <typename MakeRow>
std::vector<std::uint8_t> Bmp24Bytes(int width, int height, MakeRow makeRow) {
  std::vector<std::uint8_t> out;
  EmitBmp24(width, height, makeRow, [&](const std::uint8_t* bytes, std::size_t size) {
    out.insert(out.end(), bytes, bytes + size);
  });
  return out;
}

// Every pixel whose converted colour differs from its remapped source colour, in that colour.
auto DifferenceRows(const SourcePicture& picture, const PreviewBitmap& preview) {
  // Rows the picture or the preview does not hold stay black.
  const int rows = static_cast<int>(std::min<std::size_t>(
      {static_cast<std::size_t>(std::max(picture.height, 0)),
       static_cast<std::size_t>(PreviewBitmap::kHeight), picture.pixels.size() / kSourceWidth}));
  return [&picture, &preview, rows](int y, std::uint8_t* out) {
    if (y >= rows) return;
    const std::uint8_t* source = picture.Row(y);
    const std::uint8_t* converted = preview.Row(y);
    for (int x = 0; x < kSourceWidth; ++x) {
      const ColorValue src = RgbOnly(picture.RemappedPalette[source[x]]);
      if (src != PreviewBitmap::Get(converted, x)) PreviewBitmap::Put(out, x, src);
    }
  };
}

}  // namespace

std::vector<std::uint8_t> EncodeBmp24(int width, int height, const std::uint8_t* bgrRows,
                                      std::size_t rowBytes) {
  const std::size_t pixelBytes = static_cast<std::size_t>(std::max(width, 0)) * 3;
  return Bmp24Bytes(width, height, [&](int y, std::uint8_t* row) {
    const std::uint8_t* in = bgrRows + static_cast<std::size_t>(y) * rowBytes;
    std::copy(in, in + pixelBytes, row);
  });
}

std::vector<std::uint8_t> DifferenceImageBmp(const SourcePicture& picture,
                                             const PreviewBitmap& preview) {
  return Bmp24Bytes(kSourceWidth, picture.height, DifferenceRows(picture, preview));
}

void WriteDifferenceImage(const std::filesystem::path& file, const SourcePicture& picture,
                          const PreviewBitmap& preview) {
  OutputFile out(file);
  EmitBmp24(kSourceWidth, picture.height, DifferenceRows(picture, preview),
            [&](const std::uint8_t* bytes, std::size_t size) { out.Write(bytes, size); });
  out.Close();
}

}  // namespace chromaline
