#pragma once
// Pictures of every format that the preparation reads, drawn and encoded with libvips itself,
// so the tests and the benchmark need no committed binaries. Header-only: only the targets
// that include it link libvips.
//
//   std::vector<std::uint8_t> jpeg = test::Encode(test::Flat(640, 400, colour), ".jpg");
//   test::WriteBytes(dir / "photo.jpg", test::Encode(test::PhotoLike(4000, 3000), ".jpg"));

#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include <vips/vips8>

#include "colour/colour_value.h"
#include "prepare/vips_runtime.h"

namespace chromaline::test {

// `width` x `height` of one colour, 8 bits a component; with `alpha` a fourth band of it.
inline vips::VImage Flat(int width, int height, ColorValue colour, int alpha = -1) {
  StartVips();
  std::vector<double> bands = {double(RedOf(colour)), double(GreenOf(colour)),
                               double(BlueOf(colour))};
  if (alpha >= 0) bands.push_back(alpha);
  return vips::VImage::black(width, height, vips::VImage::option()->set("bands", int(bands.size())))
      .linear(std::vector<double>(bands.size(), 1.0), bands)
      .cast(VIPS_FORMAT_UCHAR)
      .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

// Something like a photograph: smooth colour waves over the whole picture, soft discs, and
// a little grain. The same `seed` gives the same picture.
inline vips::VImage PhotoLike(int width, int height, int seed = 1) {
  StartVips();
  using vips::VImage;
  const VImage xy = VImage::xyz(width, height).cast(VIPS_FORMAT_FLOAT);
  const VImage u = xy[0] / double(width), v = xy[1] / double(height);
  const VImage r = (u * 5.0 + v * 2.0).sin() * 80.0 + 120.0;
  const VImage g = (v * 6.0 - u * 3.0).sin() * 70.0 + 130.0;
  const VImage b = (u * 4.0 * v + 1.0).cos() * 90.0 + 110.0;
  const VImage distance = ((u - 0.6) * (u - 0.6) + (v - 0.4) * (v - 0.4)).pow(0.5);
  const VImage disc = (distance < 0.2).ifthenelse(60.0, 0.0).gaussblur(2.0);
  const VImage grain = VImage::gaussnoise(
      width, height, VImage::option()->set("sigma", 6.0)->set("mean", 0.0)->set("seed", seed));
  const VImage rgb = (r + disc + grain).bandjoin(g + grain).bandjoin(b - disc + grain);
  return (rgb > 255.0)
      .ifthenelse(255.0, (rgb < 0.0).ifthenelse(0.0, rgb))
      .cast(VIPS_FORMAT_UCHAR)
      .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

// The file bytes of `image` in the format of `suffix` (".png", ".jpg", ".gif", ".webp",
// ".tif", ".ppm", ...), with the saver's `options`.
inline std::vector<std::uint8_t> Encode(const vips::VImage& image, const std::string& suffix,
                                        vips::VOption* options = nullptr) {
  void* data = nullptr;
  std::size_t size = 0;
  image.write_to_buffer(suffix.c_str(), &data, &size, options);
  const std::unique_ptr<void, void (*)(void*)> owned(data, g_free);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  return std::vector<std::uint8_t>(bytes, bytes + size);
}

}  // namespace chromaline::test
