/*
 * Draws test pictures with libvips and writes them to disk. Photos and drawings are encoded in
 * memory first, while the big TIFF is saved straight to its file.
 */
#include "photo_files.h"

#include "support/png_fixtures.h"
#include "support/vips_pictures.h"

namespace chromaline::test {

std::vector<unsigned char> EncodePhoto(int width, int height, const char* suffix) {
  return Encode(PhotoLike(width, height), suffix);
}

void WritePhoto(const std::filesystem::path& file, int width, int height) {
  // extension() keeps the dot, giving the ".jpg" form of suffix that EncodePhoto takes.
  WriteBytes(file, EncodePhoto(width, height, file.extension().string().c_str()));
}

void WriteDrawing(const std::filesystem::path& file, int width, int height) {
  using vips::VImage;
  const VImage xy = VImage::xyz(width, height);
  const VImage sky = Flat(width, height, 0xE0A040), sun = Flat(width, height, 0x20D0F0);
  const VImage ground = Flat(width, height, 0x208030), house = Flat(width, height, 0x2020C0);
  const VImage x = xy[0] - width / 2, y = xy[1] - height / 3;
  // Later layers cover earlier ones. At 400 x 300 the sun's centre is (200, 100) and its radius
  // 50, from 160000 / 64 = 2500.
  VImage drawing = (x * x + y * y < double(width * width / 64)).ifthenelse(sun, sky);
  drawing = (xy[1] > height * 2 / 3).ifthenelse(ground, drawing);
  drawing =
      ((xy[0] > width / 8) & (xy[0] < width / 3) & (xy[1] > height / 2)).ifthenelse(house, drawing);
  WriteBytes(file, Encode(drawing, file.extension().string()));
}

}  // namespace chromaline::test

namespace chromaline::test {

void WriteBigLzwTiff(const std::filesystem::path& file, int side) {
  using vips::VImage;
  StartVips();
  // Soft bands of colour, which LZW keeps small while the decoder has every pixel to make.
  const VImage xy = VImage::xyz(side, side);
  // The cast drops fractions, making steps 400 pixels wide. Side 10000 gives 0 to 24, so the
  // largest sample is 24 * 9 = 216; step 29 would exceed a byte with 261.
  const VImage a = (xy[0] / 400).cast(VIPS_FORMAT_UCHAR), b = (xy[1] / 400).cast(VIPS_FORMAT_UCHAR);
  (a * 9)
      .bandjoin(b * 9)
      .bandjoin(a * 4 + b * 4)
      .cast(VIPS_FORMAT_UCHAR)
      .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB))
      .tiffsave(file.c_str(),
                VImage::option()->set("compression", VIPS_FOREIGN_TIFF_COMPRESSION_LZW));
}

}  // namespace chromaline::test
