#include "prepare/picture_format.h"

#include <algorithm>
#include <array>

namespace chromaline {

namespace {

bool StartsWith(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> prefix,
                std::size_t at = 0) {
  return bytes.size() >= at + prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

template <std::size_t N>
constexpr std::array<std::uint8_t, N - 1> Sig(const char (&text)[N]) {
  std::array<std::uint8_t, N - 1> bytes{};
  for (std::size_t i = 0; i + 1 < N; ++i) bytes[i] = static_cast<std::uint8_t>(text[i]);
  return bytes;
}

constexpr std::array<std::uint8_t, 8> kPng{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::array<std::uint8_t, 3> kJpeg{0xFF, 0xD8, 0xFF};
constexpr auto kGif87 = Sig("GIF87a");
constexpr auto kGif89 = Sig("GIF89a");
constexpr auto kRiff = Sig("RIFF");
constexpr auto kBmp = Sig("BM");
constexpr auto kWebP = Sig("WEBP");
constexpr std::array<std::uint8_t, 4> kTiffLittle{'I', 'I', 42, 0};
constexpr std::array<std::uint8_t, 4> kTiffBig{'M', 'M', 0, 42};
constexpr std::array<std::uint8_t, 4> kBigTiffLittle{'I', 'I', 43, 0};
constexpr std::array<std::uint8_t, 4> kBigTiffBig{'M', 'M', 0, 43};

}  // namespace

std::optional<PictureFormat> SniffPictureFormat(std::span<const std::uint8_t> head) {
  if (StartsWith(head, kPng)) return PictureFormat::kPng;
  if (StartsWith(head, kJpeg)) return PictureFormat::kJpeg;
  if (StartsWith(head, kGif87) || StartsWith(head, kGif89)) return PictureFormat::kGif;
  if (StartsWith(head, kRiff) && StartsWith(head, kWebP, 8)) return PictureFormat::kWebP;
  if (StartsWith(head, kTiffLittle) || StartsWith(head, kTiffBig) ||
      StartsWith(head, kBigTiffLittle) || StartsWith(head, kBigTiffBig)) {
    return PictureFormat::kTiff;
  }
  if (StartsWith(head, kBmp)) return PictureFormat::kBmp;
  return std::nullopt;
}

std::string_view FormatName(PictureFormat format) {
  switch (format) {
    case PictureFormat::kPng:
      return "PNG";
    case PictureFormat::kJpeg:
      return "JPEG";
    case PictureFormat::kGif:
      return "GIF";
    case PictureFormat::kWebP:
      return "WebP";
    case PictureFormat::kBmp:
      return "BMP";
    case PictureFormat::kTiff:
      break;
  }
  return "TIFF";
}

}  // namespace chromaline
