#include "prepare/picture_source.h"

#include <memory>
#include <utility>

#include "base/file_error.h"
#include "base/picture_bytes.h"
#include "prepare/bmp_reader.h"
#include "prepare/decode_cost.h"
#include "prepare/vips_runtime.h"
#include "source/png_reader.h"

namespace chromaline {

namespace {

// The decoders of these formats hold the whole picture, 4 bytes a pixel at most.
bool DecodedWhole(PictureFormat format) {
  return format == PictureFormat::kGif || format == PictureFormat::kWebP;
}

vips::VImage LoadWith(PictureFormat format, const vips::VSource& source, vips::VOption* options) {
  switch (format) {
    case PictureFormat::kPng:
      return vips::VImage::pngload_source(source, options);
    case PictureFormat::kJpeg:
      return vips::VImage::jpegload_source(source, options);
    case PictureFormat::kGif:
      return vips::VImage::gifload_source(source, options);
    case PictureFormat::kWebP:
      return vips::VImage::webpload_source(source, options);
    case PictureFormat::kTiff:
    case PictureFormat::kBmp:  // read by OpenBmp
      break;
  }
  return vips::VImage::tiffload_source(source, options);
}

void CheckPixelCount(const PictureInput& input, int width, int height) {
  const std::uint64_t pixels = std::uint64_t(width) * std::uint64_t(height);
  if (pixels > kMaxPicturePixels) {
    ThrowPictureError(input, "the picture is " + std::to_string(width) + " x " +
                                 std::to_string(height) +
                                 " pixels; at most 100 million pixels are read");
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

std::vector<std::uint8_t> ReadPreparableBytes(const std::filesystem::path& file,
                                              const CancelFlag* cancel) {
  return ReadPictureBytes(
      file, [](std::span<const std::uint8_t> head) { return SniffPictureFormat(head).has_value(); },
      kMaxPictureFileBytes, cancel);
}

PictureSource::PictureSource(const PictureInput& input) : input_(input) {
  if (input.inMemory) {
    if (input.bytes.empty()) ThrowPictureError(input, "the picture is empty");
    bytes_ = input.bytes;
  } else {
    owned_ = ReadPreparableBytes(input.name, input.cancel);
    bytes_ = owned_;
  }
  const std::optional<PictureFormat> format = SniffPictureFormat(bytes_);
  if (!format) {
    ThrowPictureError(
        input, "unsupported picture format; the formats read are " + std::string(kReadableFormats));
  }
  format_ = *format;
  header_.format = std::string(FormatName(format_));
  // Our own look at the headers decides before the decoder's header step runs at all: a
  // TIFF's decoder counts every page first.
  const DecodeCost cost = EstimateDecodeCost(format_, bytes_);
  if (!cost.refusal.empty()) ThrowPictureError(input, cost.refusal);
  if (cost.width > 0 && cost.height > 0) CheckPixelCount(input, cost.width, cost.height);
  CheckCost(cost.memory, cost.why);
  StartVips();
  ForgetVipsWarnings();
  if (format_ == PictureFormat::kBmp) DecodeBmpPicture();
  try {
    // Opening runs the loader's header step only; pixels are decoded when they are asked for.
    opened_ = Open(nullptr);
    header_.width = opened_.width();
    header_.height = opened_.height();
    const int orientation = OrientationOf(opened_);
    header_.turned = orientation >= 5 && orientation <= 8;
  } catch (const vips::VError& e) {
    ThrowUnreadable(e);
  }
  CheckPixelCount(input, header_.width, header_.height);
  if (DecodedWhole(format_)) {
    CheckCost(WholePictureBytes(header_.width, header_.height, 4.0),
              "a " + header_.format + " is decoded whole");
  }
}

void PictureSource::CheckWholeDecode() const {
  // libvips shrinks a still WebP while decoding it; a GIF, and an animated WebP's canvas, it
  // decodes whole at four bytes a pixel before a single row can be resampled.
  const bool animated = opened_.get_typeof("n-pages") != 0 && opened_.get_int("n-pages") > 1;
  if (format_ == PictureFormat::kWebP && !animated) return;
  const std::uint64_t pixels = std::uint64_t(header_.width) * std::uint64_t(header_.height);
  if (pixels <= kMaxWholeDecodePixels) return;
  ThrowPictureError(input_,
                    "the picture is " + std::to_string(header_.width) + " x " +
                        std::to_string(header_.height) +
                        " pixels; at most 16.7 million pixels (4096 x 4096) are read from " +
                        (animated ? "an animated WebP" : "a GIF") + ", which is decoded whole");
}

void PictureSource::CheckTime() const {
  const std::string overrun = clock_.Overrun(header_.width, header_.height);
  if (!overrun.empty()) ThrowPictureError(input_, overrun);
}

void PictureSource::CheckPngStream() const {
  const std::string damage = PngDamage(bytes_.data(), bytes_.size(), [this] { CheckTime(); });
  if (!damage.empty()) ThrowPictureError(input_, "cannot read PNG: " + damage);
}

void PictureSource::CheckCost(std::uint64_t memory, const std::string& why) const {
  if (memory <= input_.decodeBudget) return;
  DecodeCost cost;
  cost.memory = memory;
  cost.why = why;
  ThrowPictureError(input_, OverBudgetProblem(cost, input_.decodeBudget));
}

void PictureSource::ThrowUnreadable(const vips::VError& e) const {
  ThrowPictureError(input_, "cannot read " + header_.format + ": " + VipsProblem(e));
}

vips::VImage PictureSource::Load(vips::VOption* options) {
  // The options are ours until libvips takes them: a refusal below must not leak them.
  std::unique_ptr<vips::VOption> owned(options);
  // Checked when the pixels are first wanted, so that the header alone still names a picture
  // refused for its work.
  if (!std::exchange(loadedOnce_, true)) {
    if (DecodedWhole(format_)) CheckWholeDecode();
    if (format_ == PictureFormat::kPng) CheckPngStream();
  }
  if (!owned && opened_.get_image()) return std::exchange(opened_, vips::VImage());
  return Open(owned.release());
}

void PictureSource::DecodeBmpPicture() {
  try {
    BmpPicture picture = DecodeBmp(bytes_);
    decoded_ = std::move(picture.rgb);
    bmpWidth_ = picture.size.width;
    bmpHeight_ = picture.size.height;
  } catch (const BmpError& e) {
    ThrowPictureError(input_, e.what());
  }
}

vips::VImage PictureSource::BmpImage() const {
  // libvips only reads the pixels; its interface takes them without const.
  void* pixels = const_cast<std::uint8_t*>(decoded_.data());
  return vips::VImage::new_from_memory(pixels, decoded_.size(), bmpWidth_, bmpHeight_, 3,
                                       VIPS_FORMAT_UCHAR)
      .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

vips::VImage PictureSource::Open(vips::VOption* options) const {
  // Our reader's image takes no loader options; only JPEG and WebP are given any.
  if (format_ == PictureFormat::kBmp) return BmpImage();
  if (!options) options = vips::VImage::option();
  options->set("access", VIPS_ACCESS_SEQUENTIAL)->set("fail_on", VIPS_FAIL_ON_ERROR);
  // The bytes outlive every image loaded from them: the source and its images live no longer
  // than this object's caller keeps it.
  return LoadWith(format_, vips::VSource::new_from_memory(bytes_.data(), bytes_.size()), options);
}

PictureHeader ReadPictureHeader(const PictureInput& input) { return PictureSource(input).header(); }

}  // namespace chromaline
