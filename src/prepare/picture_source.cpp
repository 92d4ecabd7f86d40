#include "prepare/picture_source.h"

#include <algorithm>
#include <cstdio>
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

// A file that libvips reads as it decodes, through our reader (see PictureBytes): each source
// has its own place in the file and keeps the file open for as long as libvips keeps it.
struct FileSourceReader {
  PictureBytes bytes;
  std::uint64_t at = 0;
};

gint64 ReadFileSource(VipsSourceCustom*, void* buffer, gint64 length, gpointer data) {
  auto& reader = *static_cast<FileSourceReader*>(data);
  try {
    const std::size_t got =
        reader.bytes.ReadAt(reader.at, static_cast<std::uint8_t*>(buffer), std::size_t(length));
    reader.at += got;
    return gint64(got);
  } catch (const FileError&) {
    return -1;  // libvips reports a read error
  }
}

gint64 SeekFileSource(VipsSourceCustom*, gint64 offset, int whence, gpointer data) {
  auto& reader = *static_cast<FileSourceReader*>(data);
  const gint64 base = whence == SEEK_SET   ? 0
                      : whence == SEEK_CUR ? gint64(reader.at)
                                           : gint64(reader.bytes.size());
  if (base + offset < 0) return -1;
  reader.at = std::uint64_t(base + offset);
  return gint64(reader.at);
}

vips::VSource FileSource(const PictureBytes& bytes) {
  VipsSourceCustom* custom = vips_source_custom_new();
  auto* reader = new FileSourceReader{bytes};
  g_object_set_data_full(G_OBJECT(custom), "chromaline-file", reader,
                         [](gpointer p) { delete static_cast<FileSourceReader*>(p); });
  g_signal_connect(custom, "read", G_CALLBACK(ReadFileSource), reader);
  g_signal_connect(custom, "seek", G_CALLBACK(SeekFileSource), reader);
  return vips::VSource(VIPS_SOURCE(custom), vips::STEAL);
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
    bytes_ = PictureBytes(input.bytes);
  } else {
    OpenFile();
  }
  const std::optional<PictureFormat> format = SniffPictureFormat(bytes_.Head(kPictureHeadBytes));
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
  if (format_ == PictureFormat::kBmp) CheckHeldFile(cost.memory);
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
    const std::uint64_t whole = WholePictureBytes(header_.width, header_.height, 4.0);
    CheckCost(whole, "a " + header_.format + " is decoded whole");
    CheckHeldFile(whole);
  }
}

void PictureSource::OpenFile() {
  const auto stream =
      std::make_shared<PictureStream>(input_.name, kMaxPictureFileBytes, input_.cancel);
  if (stream->KnownSize() > kMaxPictureFileBytes) ThrowPictureError(input_, "too large");
  const std::span<const std::uint8_t> head = stream->Head(kPictureHeadBytes);
  if (head.empty()) ThrowPictureError(input_, "the file is empty");
  const std::span<const std::uint8_t> sniffed =
      head.first(std::min(head.size(), kPictureHeadBytes));
  const std::optional<PictureFormat> format = SniffPictureFormat(sniffed);
  if (!format) {
    // Not a picture: the head tells, and nothing more is read.
    owned_.assign(sniffed.begin(), sniffed.end());
  } else if (stream->IsStream() || *format == PictureFormat::kBmp) {
    if (*format == PictureFormat::kBmp && stream->KnownSize() > input_.decodeBudget) {
      CheckCost(stream->KnownSize(), "a BMP is decoded whole");
    }
    owned_ = stream->ReadAll();
  } else {
    bytes_ = PictureBytes(stream);
    return;
  }
  bytes_ = PictureBytes(std::span<const std::uint8_t>(owned_));
}

void PictureSource::CheckHeldFile(std::uint64_t decoded) const {
  CheckCost(decoded + bytes_.size(),
            "a " + header_.format + " is decoded whole, from its file held in memory");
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
  const auto check = [this] { CheckTime(); };
  const std::span<const std::uint8_t> memory = bytes_.memory();
  PictureBytesCursor cursor(bytes_);
  const std::string damage =
      !memory.empty() ? PngDamage(memory.data(), memory.size(), check)
                      : PngDamage([&cursor](std::uint8_t* buffer,
                                            std::size_t room) { return cursor.Read(buffer, room); },
                                  check);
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
    BmpPicture picture = DecodeBmp(bytes_.memory());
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
  const std::span<const std::uint8_t> memory = bytes_.memory();
  if (memory.empty()) return LoadWith(format_, FileSource(bytes_), options);
  // The bytes outlive every image loaded from them: the source and its images live no longer
  // than this object's caller keeps it.
  return LoadWith(format_, vips::VSource::new_from_memory(memory.data(), memory.size()), options);
}

PictureHeader ReadPictureHeader(const PictureInput& input) { return PictureSource(input).header(); }

}  // namespace chromaline
