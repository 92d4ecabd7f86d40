// The look of real pictures: photos and drawings from Debian packages, some scaled, greyed,
// tinted or made JPEG, each with the kind a person would name it, classified as the preparation
// does (the picture read by the preparation, resampled to the columns of 4 colours). Prints the
// table with the statistics the classifier reads and fails when one picture is taken for the
// other kind; the benchmark times the classification of each.
//
// The pictures come from scripts/install-bench-data.sh; without them the benchmark says so.
// Run: ./build/bench/chromaline_look_bench

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "prepare/look.h"
#include "prepare/picture_scaler.h"
#include "settings/settings.h"
#include "support/vips_pictures.h"

namespace chromaline::bench {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFolder = "/usr/share/doc/opencv-doc/examples/data";

// What is done to the file before it is classified.
enum class Change { None, Grey, Sepia, Half, FewColoursJpeg, PixelArt, Jpeg };

struct Picture {
  const char* file;
  Change change;
  Look kind;  // as a person would name it
  const char* what;
};

// Photos: colour and grey, at their size and smaller, tinted, and with few colours after JPEG.
// Drawings: logos, cartoons (JPEG too), shapes, text, pixel art. A smooth gradient is continuous
// tone: like a photo, it wants the resize and the dither that keep it smooth.
constexpr std::array<Picture, 32> kPictures{{
    {"baboon.jpg", Change::None, Look::Photo, "colour photo"},
    {"fruits.jpg", Change::None, Look::Photo, "colour photo"},
    {"building.jpg", Change::None, Look::Photo, "colour photo"},
    {"aero1.jpg", Change::None, Look::Photo, "aerial photo"},
    {"board.jpg", Change::None, Look::Photo, "colour photo"},
    {"stuff.jpg", Change::None, Look::Photo, "colour photo, plain ground"},
    {"pca_test1.jpg", Change::None, Look::Photo, "colour photo, plain ground"},
    {"smarties.png", Change::None, Look::Photo, "colour photo, white ground"},
    {"chicky_512.png", Change::None, Look::Photo, "colour photo"},
    {"licenseplate_motion.jpg", Change::None, Look::Photo, "blurred photo"},
    {"basketball1.png", Change::None, Look::Photo, "grey photo"},
    {"box_in_scene.png", Change::None, Look::Photo, "grey photo"},
    {"box.png", Change::None, Look::Photo, "grey photo"},
    {"left01.jpg", Change::None, Look::Photo, "grey photo"},
    {"blox.jpg", Change::None, Look::Photo, "grey photo"},
    {"sudoku.png", Change::None, Look::Photo, "grey photo of print"},
    {"text_defocus.jpg", Change::None, Look::Photo, "grey photo of text"},
    {"fruits.jpg", Change::Grey, Look::Photo, "colour photo made grey"},
    {"messi5.jpg", Change::Sepia, Look::Photo, "sepia photo"},
    {"basketball1.png", Change::Half, Look::Photo, "grey photo, half size"},
    {"orange.jpg", Change::FewColoursJpeg, Look::Photo, "photo of 16 colours, JPEG"},
    {"gradient.png", Change::None, Look::Photo, "smooth gradient"},
    {"HappyFish.jpg", Change::None, Look::Drawing, "cartoon, JPEG"},
    {"LinuxLogo.jpg", Change::None, Look::Drawing, "logo, JPEG"},
    {"opencv-logo.png", Change::None, Look::Drawing, "logo"},
    {"cards.png", Change::None, Look::Drawing, "drawing"},
    {"pic1.png", Change::None, Look::Drawing, "shapes"},
    {"pic5.png", Change::None, Look::Drawing, "shapes"},
    {"notes.png", Change::None, Look::Drawing, "music notation"},
    {"imageTextN.png", Change::None, Look::Drawing, "text"},
    {"HappyFish.jpg", Change::PixelArt, Look::Drawing, "pixel art"},
    {"opencv-logo.png", Change::Jpeg, Look::Drawing, "logo, JPEG"},
}};

const char* ChangeName(Change change) {
  constexpr std::array<const char*, 7> kNames{
      "", "grey", "sepia", "half", "16 colours, JPEG", "pixel art", "JPEG"};
  return kNames[static_cast<std::size_t>(change)];
}

vips::VImage Decoded(const std::vector<std::uint8_t>& bytes) {
  return vips::VImage::new_from_buffer(bytes.data(), bytes.size(), "").copy_memory();
}

vips::VImage Changed(vips::VImage image, Change change) {
  using vips::VImage;
  if (image.bands() == 4 || image.bands() == 2) image = image.flatten();
  if (image.bands() == 1) image = image.colourspace(VIPS_INTERPRETATION_sRGB);
  switch (change) {
    case Change::None:
      return image;
    case Change::Grey:
      return image.colourspace(VIPS_INTERPRETATION_B_W);
    case Change::Sepia: {
      const VImage grey = image.colourspace(VIPS_INTERPRETATION_B_W).cast(VIPS_FORMAT_FLOAT);
      return (grey * 1.0)
          .bandjoin(grey * 0.86)
          .bandjoin(grey * 0.67)
          .cast(VIPS_FORMAT_UCHAR)
          .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    }
    case Change::Half:
      return image.resize(0.5);
    case Change::FewColoursJpeg: {
      // 16 levels a channel, as a cheap camera or an old scan gives them, then JPEG.
      const VImage posterised = ((image / 16).cast(VIPS_FORMAT_UCHAR) * 16).cast(VIPS_FORMAT_UCHAR);
      return Decoded(test::Encode(posterised, ".jpg"));
    }
    case Change::PixelArt: {
      // Small and of few colours, then enlarged three times without smoothing.
      const VImage small =
          image.resize(64.0 / image.width(), VImage::option()->set("kernel", VIPS_KERNEL_NEAREST));
      const VImage few = ((small / 64).cast(VIPS_FORMAT_UCHAR) * 85).cast(VIPS_FORMAT_UCHAR);
      return few.resize(3, VImage::option()->set("kernel", VIPS_KERNEL_NEAREST));
    }
    case Change::Jpeg:
      return Decoded(test::Encode(image, ".jpg"));
  }
  return image;
}

struct Classified {
  LookStatistics statistics;
  Look look = Look::Photo;
};

std::vector<std::uint8_t> PictureBytes(const Picture& p) {
  StartVips();
  const vips::VImage image = vips::VImage::new_from_file((fs::path(kFolder) / p.file).c_str());
  return test::Encode(Changed(image, p.change).copy_memory(), ".png");
}

Classified Classify(const std::vector<std::uint8_t>& bytes, const char* name) {
  PrepareSettings nearest;
  nearest.filter = ResampleFilter::Nearest;
  Settings settings;  // 4 colours
  const ScaledPicture scaled =
      ScalePicture(PictureInput::Memory(bytes, name), nearest, settings.PixelMask());
  Classified c;
  c.statistics = MeasureLook(scaled);
  c.look = ClassifyLook(c.statistics);
  return c;
}

void PrintTable(const std::vector<std::vector<std::uint8_t>>& pictures) {
  std::printf("%-24s %-17s %-27s %-8s %-8s %6s %6s %6s %7s\n", "picture", "change", "a person says",
              "kind", "found", "flat", "smooth", "lines", "colours");
  int wrong = 0;
  for (std::size_t i = 0; i < kPictures.size(); ++i) {
    const Picture& p = kPictures[i];
    const Classified c = Classify(pictures[i], p.file);
    wrong += c.look != p.kind;
    const LookStatistics& s = c.statistics;
    std::printf("%-24s %-17s %-27s %-8s %-8s %6.3f %6.3f %6.3f %7.3f%s\n", p.file,
                ChangeName(p.change), p.what, WordOf(kLookWords, p.kind).data(),
                WordOf(kLookWords, c.look).data(), s.flatShare, s.smoothShare, s.lineShare,
                s.distinctShare, c.look != p.kind ? "  WRONG" : "");
  }
  std::printf("%d of %zu classified as a person would\n", int(kPictures.size()) - wrong,
              kPictures.size());
  if (wrong) std::exit(1);
}

}  // namespace
}  // namespace chromaline::bench

int main(int argc, char** argv) {
  using namespace chromaline::bench;
  if (!fs::is_directory(kFolder)) {
    std::printf("%s is missing: bash scripts/install-bench-data.sh\n", kFolder);
    return 0;
  }
  std::vector<std::vector<std::uint8_t>> pictures;
  for (const Picture& p : kPictures) pictures.push_back(PictureBytes(p));
  PrintTable(pictures);
  for (std::size_t i = 0; i < kPictures.size(); ++i) {
    const std::string name = std::string(kPictures[i].file) + "/" + ChangeName(kPictures[i].change);
    benchmark::RegisterBenchmark(name.c_str(), [&pictures, i](benchmark::State& state) {
      for (auto _ : state) benchmark::DoNotOptimize(Classify(pictures[i], kPictures[i].file));
    })->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
