/*
 * Checks the 24-bit BMP encoder and the picture built on it, which is black where the preview
 * matches the source and shows the source colour where it differs. The encoder is tested byte by
 * byte on a tiny image. The fixture tests then start from a matching picture and preview, alter a
 * few pixels in one or both, and read the resulting BMP back through the little-endian helpers.
 * The last test compares a written file with the in-memory result and checks the error for a path
 * that cannot be written.
 */
#include "output/difference_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/file_error.h"
#include "support/temp_dir.h"

namespace chromaline {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t Le32(const Bytes& b, std::size_t at) {
  // The top byte is widened to unsigned before its shift, since a value of 0x80 or more shifted by
  // 24 would not fit in a signed int.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}
std::uint16_t Le16(const Bytes& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

constexpr std::size_t kPixels = 54;  // both headers
// 320 pixels of 3 bytes make 960, already a multiple of 4, so these rows carry no padding.
constexpr std::size_t kRow320 = 960;

// Colour of pixel (x, y) of a 320-wide 24-bit BMP, y counted from the top.
ColorValue BmpPixel(const Bytes& bmp, int x, int y) {
  const int height = static_cast<int>(Le32(bmp, 22));
  // Rows are stored bottom first: with height 4, pixel (7, 2) is in stored row 1, at 54 + 960 + 21
  // = 1035. Bytes there run blue, green, red.
  const std::size_t at = kPixels + static_cast<std::size_t>(height - 1 - y) * kRow320 + 3 * x;
  return MakeColor(bmp[at + 2], bmp[at + 1], bmp[at]);
}

TEST(EncodeBmp24, HeadersAndBottomUpPaddedRows) {
  // 3 x 2 pixels: 9 bytes a row, padded to 12; the input rows are 10 bytes apart.
  const Bytes rows = {1, 2, 3, 4, 5, 6, 7, 8, 9, 99, 11, 12, 13, 14, 15, 16, 17, 18, 19, 99};
  // The 99s are the gap between input rows; one turning up in the output would mean the stride was
  // copied as pixels.
  const Bytes bmp = EncodeBmp24(3, 2, rows.data(), 10);
  ASSERT_EQ(bmp.size(), 54u + 24);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  EXPECT_EQ(Le32(bmp, 2), bmp.size());
  EXPECT_EQ(Le32(bmp, 6), 0u);
  EXPECT_EQ(Le32(bmp, 10), 54u);  // pixel data offset
  EXPECT_EQ(Le32(bmp, 14), 40u);  // BITMAPINFOHEADER
  EXPECT_EQ(Le32(bmp, 18), 3u);
  EXPECT_EQ(Le32(bmp, 22), 2u);  // positive height: bottom-up
  EXPECT_EQ(Le16(bmp, 26), 1);
  EXPECT_EQ(Le16(bmp, 28), 24);
  EXPECT_EQ(Le32(bmp, 30), 0u);  // uncompressed
  EXPECT_EQ(Le32(bmp, 34), 24u);
  EXPECT_EQ(Le32(bmp, 46), 0u);  // no palette
  EXPECT_EQ(
      Bytes(bmp.begin() + 54, bmp.end()),
      (Bytes{11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0}));
}

class DifferenceImageTest : public testing::Test {
 protected:
  // A picture of `height` rows, all source index 0, whose preview matches it.
  void MakePicture(int height) {
    picture_.height = height;
    picture_.pixels.assign(static_cast<std::size_t>(kSourceWidth) * height, 0);
    picture_.RemappedPalette[0] = MakeColor(10, 20, 30);
    picture_.RemappedPalette[1] = MakeColor(200, 100, 50);
    picture_.RemappedPalette[2] = MakeColor(0, 0, 0);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < kSourceWidth; ++x) preview_.SetPixel(x, y, MakeColor(10, 20, 30));
    }
  }

  SourcePicture picture_;
  PreviewBitmap preview_;
};

TEST_F(DifferenceImageTest, AllBlackWhenEveryPixelMatches) {
  MakePicture(3);
  picture_.Row(1)[5] = 1;
  // Source and preview change together, so this pixel still matches although its index is no
  // longer 0.
  preview_.SetPixel(5, 1, MakeColor(200, 100, 50));
  const Bytes bmp = DifferenceImageBmp(picture_, preview_);
  EXPECT_EQ(Le32(bmp, 18), 320u);
  EXPECT_EQ(Le32(bmp, 22), 3u);
  ASSERT_EQ(bmp.size(), kPixels + 3 * kRow320);
  EXPECT_EQ(Bytes(bmp.begin() + kPixels, bmp.end()), Bytes(3 * kRow320, 0));
}

TEST_F(DifferenceImageTest, DifferingPixelIsDrawnInItsSourceColour) {
  MakePicture(4);
  picture_.Row(2)[7] = 1;                            // converted still shows index 0's colour
  preview_.SetPixel(100, 3, MakeColor(10, 20, 31));  // one byte off
  picture_.Row(0)[319] = 2;                          // black source, converted not black
  const Bytes bmp = DifferenceImageBmp(picture_, preview_);
  EXPECT_EQ(BmpPixel(bmp, 7, 2), MakeColor(200, 100, 50));
  EXPECT_EQ(BmpPixel(bmp, 100, 3), MakeColor(10, 20, 30));
  EXPECT_EQ(BmpPixel(bmp, 319, 0), MakeColor(0, 0, 0));
  int coloured = 0;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < kSourceWidth; ++x) coloured += BmpPixel(bmp, x, y) != 0;
  }
  // Three pixels differ, but the one with a black source is drawn black and cannot be told from a
  // match, so only two count.
  EXPECT_EQ(coloured, 2);
}

TEST_F(DifferenceImageTest, TallPictureKeepsItsSizeAndOnlyTheWindowDiffers) {
  MakePicture(1600);
  for (int y = 100; y < 340; ++y) preview_.SetPixel(0, y, MakeColor(1, 2, 3));
  const Bytes bmp = DifferenceImageBmp(picture_, preview_);
  EXPECT_EQ(Le32(bmp, 18), 320u);
  EXPECT_EQ(Le32(bmp, 22), 1600u);
  ASSERT_EQ(bmp.size(), kPixels + 1600 * kRow320);
  for (int y = 0; y < 1600; ++y) {
    // ASSERT stops at the first wrong row instead of reporting up to 1600.
    ASSERT_EQ(BmpPixel(bmp, 0, y), y >= 100 && y < 340 ? MakeColor(10, 20, 30) : 0) << y;
  }
}

TEST_F(DifferenceImageTest, WritesTheFileOrThrowsNamingIt) {
  MakePicture(2);
  picture_.Row(1)[1] = 1;
  test::TempDir dir;
  WriteDifferenceImage(dir / "output_diff.bmp", picture_, preview_);
  const Bytes expected = DifferenceImageBmp(picture_, preview_);
  EXPECT_EQ(test::ReadFileBytes(dir / "output_diff.bmp"), expected);

  const auto missing = dir / "no such folder" / "output_diff.bmp";
  try {
    WriteDifferenceImage(missing, picture_, preview_);
    FAIL() << "no error";
  } catch (const FileError& e) {
    EXPECT_EQ(e.file(), missing);
  }
}

}  // namespace
}  // namespace chromaline
