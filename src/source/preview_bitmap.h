#pragma once
// The 24-bit preview: 320 x 1600 pixels stored as blue, green, red bytes, black when made.
// The source preview is drawn into it at load and the converted rows over it during a run.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/picture_size.h"
#include "base/zeroed_pages.h"
#include "colour/colour_value.h"

namespace chromaline {

class PreviewBitmap {
 public:
  static constexpr int kHeight = kMaxSourceHeight;
  static constexpr std::size_t kRowBytes = kSourceWidth * 3;
  // Made once at its full size; rows a picture does not reach are never touched.
  using Bytes = std::vector<std::uint8_t, ZeroedPagesAllocator<std::uint8_t>>;

  PreviewBitmap() : bytes_(kRowBytes * kHeight) {}

  std::uint8_t* Row(int y) { return bytes_.data() + static_cast<std::size_t>(y) * kRowBytes; }
  const std::uint8_t* Row(int y) const {
    return bytes_.data() + static_cast<std::size_t>(y) * kRowBytes;
  }
  static void Put(std::uint8_t* row, int x, ColorValue c) {
    std::uint8_t* p = row + x * 3;
    p[0] = BlueOf(c);
    p[1] = GreenOf(c);
    p[2] = RedOf(c);
  }
  static ColorValue Get(const std::uint8_t* row, int x) {
    const std::uint8_t* p = row + x * 3;
    return MakeColor(p[2], p[1], p[0]);
  }
  void SetPixel(int x, int y, ColorValue c) { Put(Row(y), x, c); }
  ColorValue Pixel(int x, int y) const { return Get(Row(y), x); }
  void Clear() { std::fill(bytes_.begin(), bytes_.end(), std::uint8_t{0}); }
  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
};

}  // namespace chromaline
