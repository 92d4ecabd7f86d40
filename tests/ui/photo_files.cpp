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

}  // namespace chromaline::test
