#include "prepare/picture_source.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/file_error.h"
#include "prepare/vips_runtime.h"

namespace chromaline {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// A clear message for a missing, unreadable or empty file, before libvips sees it.
void CheckReadable(const PictureInput& input) {
  if (input.inMemory) {
    if (input.bytes.empty()) ThrowPictureError(input, "the picture is empty");
    return;
  }
  const std::unique_ptr<std::FILE, FileCloser> f(std::fopen(input.name.c_str(), "rb"));
  if (!f) ThrowPictureError(input, "cannot open file: " + std::string(std::strerror(errno)));
  if (std::fgetc(f.get()) == EOF) {
    if (std::ferror(f.get())) {
      ThrowPictureError(input, "cannot read file: " + std::string(std::strerror(errno)));
    }
    ThrowPictureError(input, "the file is empty");
  }
}

}  // namespace

int OrientationOf(const vips::VImage& image) {
  if (image.get_typeof(VIPS_META_ORIENTATION) == 0) return 1;
  return image.get_int(VIPS_META_ORIENTATION);
}

void ThrowPictureError(const PictureInput& input, const std::string& problem) {
  throw FileError(input.name, problem);
}

PictureSource::PictureSource(const PictureInput& input) : input_(input) {
  CheckReadable(input);
  StartVips();
  ForgetVipsWarnings();
  try {
    const vips::VSource source = Open();
    const char* loader = vips_foreign_find_load_source(source.get_source());
    header_.format = std::string(ReadableFormatOf(loader ? loader : ""));
    vips_error_clear();  // a failed search leaves its text behind
    if (header_.format.empty()) {
      ThrowPictureError(input, "unsupported picture format; the formats read are " +
                                   std::string(kReadableFormats));
    }
    // Opening runs the loader's header step only; pixels are decoded when they are asked for.
    const vips::VImage image = Load();
    header_.width = image.width();
    header_.height = image.height();
    const int orientation = OrientationOf(image);
    header_.turned = orientation >= 5 && orientation <= 8;
  } catch (const vips::VError& e) {
    ThrowPictureError(input, "cannot read picture: " + VipsProblem(e));
  }
  const std::uint64_t pixels = std::uint64_t(header_.width) * std::uint64_t(header_.height);
  if (pixels > kMaxPicturePixels) {
    ThrowPictureError(input, "the picture is " + std::to_string(header_.width) + " x " +
                                 std::to_string(header_.height) +
                                 " pixels; at most 100 million pixels are read");
  }
}

vips::VSource PictureSource::Open() const {
  if (input_.inMemory) {
    return vips::VSource::new_from_memory(input_.bytes.data(), input_.bytes.size());
  }
  return vips::VSource::new_from_file(input_.name.c_str());
}

vips::VImage PictureSource::Load(vips::VOption* options) const {
  if (!options) options = vips::VImage::option();
  options->set("access", VIPS_ACCESS_SEQUENTIAL)->set("fail_on", VIPS_FAIL_ON_ERROR);
  return vips::VImage::new_from_source(Open(), "", options);
}

PictureHeader ReadPictureHeader(const PictureInput& input) { return PictureSource(input).header(); }

}  // namespace chromaline
