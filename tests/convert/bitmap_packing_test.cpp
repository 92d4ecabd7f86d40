/*
 * Checks how PackLine turns one row of colour indices into bitmap bytes, with four 2-bit fields or
 * two 4-bit fields to a byte. The tests fill a row through Pack and compare bytes at its start and
 * end with values worked out by hand.
 */
#include "convert/bitmap_packing.h"

#include <gtest/gtest.h>

#include <array>

namespace chromaline {
namespace {

using Bytes = std::array<std::uint8_t, kBytesPerLine>;

// Packed in the pixel mode of `colorCount` colours.
Bytes Pack(const LineIndexRow& indices, int colorCount) {
  Bytes out{};
  PackLine(indices, ChoiceOf(kPixelModes, &PixelModeChoice::colorCount, colorCount).value, out);
  return out;
}

TEST(BitmapPackingTest, TablesRepeatTheIndexInEveryField) {
  // 0x55 is 01010101, so index 2 gives 0xAA, the same two bits four times over.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(PackValues4[i], i * 0x55);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(PackValues16[i], i * 0x11);
}

TEST(BitmapPackingTest, FourColoursStoreTheEvenPixelsLeftmostHigh) {
  LineIndexRow indices{};
  indices.fill(3);  // the odd pixels must not show
  // Bits 00 01 10 11 make 0x1B; at the far end 10 00 01 00 make 0x84.
  indices[0] = 0, indices[2] = 1, indices[4] = 2, indices[6] = 3;
  indices[312] = 2, indices[314] = 0, indices[316] = 1, indices[318] = 0;
  const Bytes out = Pack(indices, 4);
  EXPECT_EQ(out[0], 0x1B);
  EXPECT_EQ(out[1], 0xFF);
  EXPECT_EQ(out[39], 0x84);
}

TEST(BitmapPackingTest, WholeLinesOfOneRegister) {
  LineIndexRow indices{};
  indices.fill(3);
  Bytes ff;
  ff.fill(0xFF);
  EXPECT_EQ(Pack(indices, 4), ff);
  indices.fill(0);
  EXPECT_EQ(Pack(indices, 4), Bytes{});
  indices.fill(15);
  EXPECT_EQ(Pack(indices, 16), ff);
}

TEST(BitmapPackingTest, NibbleModesStoreEveryFourthPixel) {
  for (int colorCount : {9, 16}) {
    LineIndexRow indices{};
    indices.fill(7);
    // Pixel 0 is the high nibble and pixel 4 the low one: 8 and 5 give 0x85.
    indices[0] = colorCount == 9 ? 8 : 15;
    indices[4] = colorCount == 9 ? 5 : 0;
    indices[312] = 1, indices[316] = 2;
    const Bytes out = Pack(indices, colorCount);
    EXPECT_EQ(out[0], colorCount == 9 ? 0x85 : 0xF0) << colorCount;
    EXPECT_EQ(out[1], 0x77) << colorCount;
    EXPECT_EQ(out[39], 0x12) << colorCount;
  }
}

}  // namespace
}  // namespace chromaline
