/*
 * Turns the bytes of an uncompressed BMP into packed R, G, B rows from the top. ReadLayout checks
 * the headers against the length of the file and fills a Layout with the size, row stride and
 * offsets. A size query stops there; decoding goes on to hand each stored row to DecodeRow, which
 * relies on those checks and tests just the palette indices itself.
 */
#include "prepare/bmp_reader.h"

#include <array>
#include <string>

namespace chromaline {

namespace {

constexpr std::size_t kFileHeaderBytes = 14;
// The info header and its later, longer versions, which add fields this reader does not need.
constexpr std::array<std::uint32_t, 5> kInfoHeaderSizes{40, 52, 56, 108, 124};
constexpr std::uint32_t kUncompressed = 0;
constexpr int kMaxSide = 1 << 16;

// Little-endian whatever the host. The caller makes sure that four bytes lie at `at`; the casts
// keep the shift by 24 out of signed int.
std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}

std::uint16_t U16(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint16_t(b[at] | b[at + 1] << 8);
}

struct Layout {
  BmpSize size;
  bool topDown = false;
  int bitsPerPixel = 0;
  std::size_t pixels = 0;  // where the first stored row starts
  std::size_t stride = 0;  // bytes a stored row, padded to 4
  std::size_t palette = 0;
  std::size_t colours = 0;  // palette entries, 8-bit pictures only
};

std::size_t PaletteColours(std::span<const std::uint8_t> b, std::size_t infoSize) {
  const std::uint32_t used = U32(b, kFileHeaderBytes + 32);
  if (used > 256) {
    throw BmpError("the BMP's palette says " + std::to_string(used) +
                   " colours; at most 256 are read");
  }
  // Zero stands for the full 256 entries. With a 40-byte info header the palette then ends at byte
  // 14 + 40 + 1024 = 1078.
  const std::size_t colours = used == 0 ? 256 : used;
  if (kFileHeaderBytes + infoSize + colours * 4 > b.size()) {
    throw BmpError("the BMP is cut short in its palette");
  }
  return colours;
}

Layout ReadLayout(std::span<const std::uint8_t> b) {
  // 18 bytes reach just past the info header's size field, which is read next.
  if (b.size() < kFileHeaderBytes + 4 || b[0] != 'B' || b[1] != 'M') {
    throw BmpError("the BMP is cut short in its header");
  }
  const std::uint32_t infoSize = U32(b, kFileHeaderBytes);
  bool known = false;
  for (const std::uint32_t size : kInfoHeaderSizes) known = known || size == infoSize;
  if (!known) {
    throw BmpError("the BMP's header of " + std::to_string(infoSize) +
                   " bytes is not one that is read (40 to 124 bytes)");
  }
  // The smallest accepted header is 40 bytes, so from here the fixed-offset reads, up to byte 50,
  // stay inside the file.
  if (kFileHeaderBytes + infoSize > b.size()) throw BmpError("the BMP is cut short in its header");
  Layout l;
  const auto width = std::int32_t(U32(b, kFileHeaderBytes + 4));
  const auto height = std::int32_t(U32(b, kFileHeaderBytes + 8));
  l.bitsPerPixel = U16(b, kFileHeaderBytes + 14);
  const std::uint32_t compression = U32(b, kFileHeaderBytes + 16);
  if (compression != kUncompressed) {
    throw BmpError("the BMP is compressed (method " + std::to_string(compression) +
                   "); uncompressed 24-bit, 32-bit and 8-bit paletted BMPs are read");
  }
  if (l.bitsPerPixel != 8 && l.bitsPerPixel != 24 && l.bitsPerPixel != 32) {
    throw BmpError("the BMP has " + std::to_string(l.bitsPerPixel) +
                   " bits a pixel; uncompressed 24-bit, 32-bit and 8-bit paletted BMPs are read");
  }
  // A negative height is allowed, as it marks rows stored from the top. The bound also keeps the
  // negation below from overflowing.
  if (width <= 0 || width > kMaxSide || height == 0 || height < -kMaxSide || height > kMaxSide) {
    throw BmpError("the BMP says it is " + std::to_string(width) + " x " + std::to_string(height) +
                   " pixels");
  }
  l.size = {width, height < 0 ? -height : height};
  l.topDown = height < 0;
  // Rounds the row's bits up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, so 151 / 32
  // * 4 = 16 bytes, one of them padding.
  l.stride = (std::size_t(width) * std::size_t(l.bitsPerPixel) + 31) / 32 * 4;
  l.pixels = U32(b, 10);
  if (l.bitsPerPixel == 8) {
    l.palette = kFileHeaderBytes + infoSize;
    l.colours = PaletteColours(b, infoSize);
  }
  // The offset is tested first so that the subtraction can't wrap. Dividing avoids a large
  // product, and the stride is at least 4 because the width is positive.
  if (l.pixels > b.size() || (b.size() - l.pixels) / l.stride < std::size_t(l.size.height)) {
    throw BmpError("the BMP is cut short in its pixels");
  }
  return l;
}

void DecodeRow(std::span<const std::uint8_t> b, const Layout& l, const std::uint8_t* in,
               std::uint8_t* out) {
  for (int x = 0; x < l.size.width; ++x, out += 3) {
    const std::uint8_t* bgr = in + std::size_t(x) * std::size_t(l.bitsPerPixel / 8);
    if (l.bitsPerPixel == 8) {
      // ReadLayout made sure of just `colours` entries, so a higher index could read beyond the
      // palette: with 16 colours, index 16 is refused.
      if (*bgr >= l.colours) {
        throw BmpError("a pixel of the BMP is colour " + std::to_string(*bgr) +
                       "; its palette has " + std::to_string(l.colours));
      }
      bgr = b.data() + l.palette + std::size_t(*bgr) * 4;
    }
    // Pixels and palette entries both store blue first, so one swap serves all depths; a fourth
    // byte is ignored.
    out[0] = bgr[2];
    out[1] = bgr[1];
    out[2] = bgr[0];
  }
}

}  // namespace

BmpSize ReadBmpSize(std::span<const std::uint8_t> bytes) { return ReadLayout(bytes).size; }

BmpPicture DecodeBmp(std::span<const std::uint8_t> bytes) {
  const Layout l = ReadLayout(bytes);
  BmpPicture picture{l.size, std::vector<std::uint8_t>(std::size_t(l.size.width) * 3 *
                                                       std::size_t(l.size.height))};
  const std::size_t rowBytes = std::size_t(l.size.width) * 3;
  for (int y = 0; y < l.size.height; ++y) {
    // Rows are stored from the bottom unless the height is negative.
    const int stored = l.topDown ? y : l.size.height - 1 - y;
    // For 3 rows stored from the bottom, y = 0 reads stored row 2. Input advances by the padded
    // stride, output by `rowBytes`, which has no padding.
    DecodeRow(bytes, l, bytes.data() + l.pixels + std::size_t(stored) * l.stride,
              picture.rgb.data() + std::size_t(y) * rowBytes);
  }
  return picture;
}

}  // namespace chromaline
