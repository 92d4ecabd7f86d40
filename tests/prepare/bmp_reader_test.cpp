// BMP pictures read by our own reader: the three kinds it reads give the same pixels, every
// other kind and every damaged file is refused with what is wrong.

#include "prepare/bmp_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace chromaline {
namespace {

using Bytes = std::vector<std::uint8_t>;

// 3 x 2 pixels, rows from the top, R G B.
const Bytes kPicture = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 40, 50, 60, 70, 80, 90};

// Low byte first, whatever the host's byte order: 300 is stored as 2C 01 00 00. The caller makes
// sure that four bytes exist from `at` on.
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}

struct BmpSpec {
  int bits = 24;
  bool topDown = false;
  std::uint32_t compression = 0;
  std::uint32_t infoSize = 40;
  std::uint32_t paletteColours = 0;  // 8-bit: 0 means 256
};

// kPicture as a BMP; an 8-bit one indexes a palette of its six colours.
Bytes MakeBmp(const BmpSpec& s) {
  constexpr int kWidth = 3, kHeight = 2;
  // A palette entry takes four bytes, so 256 colours take 1024 and six take 24.
  const std::size_t palette = s.bits == 8 ? 4 * (s.paletteColours ? s.paletteColours : 256) : 0;
  // Rows are padded to a multiple of four bytes: three 24-bit pixels take 9 bytes and get 12,
  // three 8-bit ones get 4.
  const std::size_t stride = (kWidth * std::size_t(s.bits) + 31) / 32 * 4;
  const std::size_t pixels = 14 + s.infoSize + palette;
  // Even a 12-byte header leaves room for the fields below: 26 + 24 = 50 bytes, and the last
  // write, at 46, ends exactly there.
  Bytes b(pixels + stride * kHeight, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, std::uint32_t(b.size()));
  Put32(b, 10, std::uint32_t(pixels));
  Put32(b, 14, s.infoSize);
  Put32(b, 18, kWidth);
  // A negative height marks rows stored from the top; -2 wraps to FFFFFFFE.
  Put32(b, 22, std::uint32_t(s.topDown ? -kHeight : kHeight));
  b[26] = 1;
  b[28] = std::uint8_t(s.bits);
  Put32(b, 30, s.compression);
  Put32(b, 46, s.paletteColours);
  // All six entries are written even when fewer are declared. With four, the last two land in the
  // pixel rows, so this loop must run before the pixels are written.
  for (int i = 0; i < 6 && s.bits == 8; ++i) {
    // `2 - c` turns R G B into the stored B G R; the entry's fourth byte stays 0.
    for (int c = 0; c < 3; ++c) b[14 + s.infoSize + 4 * i + c] = kPicture[3 * i + 2 - c];
  }
  for (int y = 0; y < kHeight; ++y) {
    const std::size_t row = pixels + stride * std::size_t(s.topDown ? y : kHeight - 1 - y);
    for (int x = 0; x < kWidth; ++x) {
      const int i = y * kWidth + x;
      if (s.bits == 8) {
        // The six pixels differ in colour, so a pixel's number is also its palette index.
        b[row + x] = std::uint8_t(i);
        continue;
      }
      const std::size_t at = row + std::size_t(x * s.bits / 8);
      for (int c = 0; c < 3; ++c) b[at + c] = kPicture[3 * i + 2 - c];
    }
  }
  return b;
}

TEST(BmpReaderTest, ReadKindsGiveThePicture) {
  const struct {
    const char* name;
    BmpSpec spec;
  } cases[] = {
      {"24-bit from the bottom", {}},
      {"24-bit from the top", {.topDown = true}},
      {"32-bit", {.bits = 32}},
      {"32-bit with a version 5 header", {.bits = 32, .infoSize = 124}},
      {"8-bit, 256 colours", {.bits = 8}},
      {"8-bit, 6 colours", {.bits = 8, .topDown = true, .paletteColours = 6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const BmpPicture picture = DecodeBmp(MakeBmp(c.spec));
    EXPECT_EQ(picture.size.width, 3);
    EXPECT_EQ(picture.size.height, 2);
    EXPECT_EQ(picture.rgb, kPicture);
  }
}

TEST(BmpReaderTest, OtherKindsAndDamageAreRefused) {
  // Takes its bytes by value, so the caller's picture keeps its length.
  const auto cut = [](Bytes b, std::size_t keep) {
    b.resize(keep);
    return b;
  };
  // Indices run to 5 but four colours are declared. The bottom row is stored first as 3, 4, 5, so
  // 4 is the first index out of range.
  Bytes badIndex = MakeBmp({.bits = 8, .paletteColours = 4});
  Bytes zeroWidth = MakeBmp({});
  Put32(zeroWidth, 18, 0);
  const struct {
    const char* name;
    Bytes bytes;
    std::string problem;
  } cases[] = {
      {"run-length coded", MakeBmp({.bits = 8, .compression = 1}),
       "the BMP is compressed (method 1); uncompressed 24-bit, 32-bit and 8-bit paletted BMPs "
       "are read"},
      {"16-bit", MakeBmp({.bits = 16}),
       "the BMP has 16 bits a pixel; uncompressed 24-bit, 32-bit and 8-bit paletted BMPs are "
       "read"},
      {"old 12-byte header", MakeBmp({.infoSize = 12}),
       "the BMP's header of 12 bytes is not one that is read (40 to 124 bytes)"},
      {"pixels cut short", cut(MakeBmp({}), 60), "the BMP is cut short in its pixels"},
      {"header cut short", cut(MakeBmp({}), 30), "the BMP is cut short in its header"},
      {"palette cut short", cut(MakeBmp({.bits = 8}), 300), "the BMP is cut short in its palette"},
      {"pixel beyond the palette", badIndex, "a pixel of the BMP is colour 4; its palette has 4"},
      {"zero width", zeroWidth, "the BMP says it is 0 x 2 pixels"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      DecodeBmp(c.bytes);
      // Reached when nothing was thrown; the failure is not fatal, so the remaining cases still
      // run.
      ADD_FAILURE() << "read";
    } catch (const BmpError& e) {
      EXPECT_EQ(std::string(e.what()), c.problem);
    }
  }
}

}  // namespace
}  // namespace chromaline
