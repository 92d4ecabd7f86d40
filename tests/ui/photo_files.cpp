#include "photo_files.h"

#include "support/png_fixtures.h"
#include "support/vips_pictures.h"

namespace chromaline::test {

std::vector<unsigned char> EncodePhoto(int width, int height, const char* suffix) {
  return Encode(PhotoLike(width, height), suffix);
}

void WritePhoto(const std::filesystem::path& file, int width, int height) {
  WriteBytes(file, EncodePhoto(width, height, file.extension().string().c_str()));
}

void WriteDrawing(const std::filesystem::path& file, int width, int height) {
  using vips::VImage;
  const VImage xy = VImage::xyz(width, height);
  const VImage sky = Flat(width, height, 0xE0A040), sun = Flat(width, height, 0x20D0F0);
  const VImage ground = Flat(width, height, 0x208030), house = Flat(width, height, 0x2020C0);
  const VImage x = xy[0] - width / 2, y = xy[1] - height / 3;
  VImage drawing = (x * x + y * y < double(width * width / 64)).ifthenelse(sun, sky);
  drawing = (xy[1] > height * 2 / 3).ifthenelse(ground, drawing);
  drawing =
      ((xy[0] > width / 8) & (xy[0] < width / 3) & (xy[1] > height / 2)).ifthenelse(house, drawing);
  WriteBytes(file, Encode(drawing, file.extension().string()));
}

}  // namespace chromaline::test
