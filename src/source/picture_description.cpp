/*
 * Recognises a PNG by its first 29 bytes and words one-line descriptions of pictures. The file
 * overload of ReadPngHeader only fetches those bytes; the span overload does the checking and
 * fills the header, which PngDescription turns into text with the help of KindOf. The remaining
 * descriptions are built from the caller's values alone and open no file.
 */
#include "source/picture_description.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>

namespace chromaline {

namespace {

constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// PNG stores integers most significant byte first, so 00 00 02 80 gives 640. Widening before the
// shift keeps a high first byte out of a signed int's sign bit.
std::uint32_t BigEndian(const std::uint8_t* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
         (std::uint32_t{bytes[2]} << 8) | bytes[3];
}

// The colour type's name and whether its depth counts a channel of several.
struct ColourKind {
  const char* name;
  bool channels;
};

ColourKind KindOf(int colorType) {
  switch (colorType) {
    case 0:
      return {"greyscale", false};
    case 2:
      return {"RGB", true};
    case 3:
      return {"indexed", false};
    case 4:
      return {"greyscale with alpha", true};
    case 6:
      return {"RGB with alpha", true};
    default:
      return {"of an unknown colour type", false};
  }
}

}  // namespace

std::optional<PngHeader> ReadPngHeader(const std::filesystem::path& file) {
  // Signature, then the IHDR chunk: length, type, width, height, depth, colour type, ...
  std::array<std::uint8_t, 29> bytes{};
  std::ifstream in(file, std::ios::binary);
  // A file shorter than 29 bytes fails here just as an unopened one does, and both give nullopt.
  if (!in.read(reinterpret_cast<char*>(bytes.data()), bytes.size())) return std::nullopt;
  return ReadPngHeader(std::span<const std::uint8_t>(bytes));
}

std::optional<PngHeader> ReadPngHeader(std::span<const std::uint8_t> bytes) {
  // 8 bytes of signature, 4 of chunk length, 4 of type and 13 of IHDR data make 29, which keeps
  // every fixed index below in range.
  if (bytes.size() < 29) return std::nullopt;
  if (!std::equal(kSignature.begin(), kSignature.end(), bytes.begin())) return std::nullopt;
  if (std::string(bytes.begin() + 12, bytes.begin() + 16) != "IHDR") return std::nullopt;
  PngHeader header;
  // The fields are passed on as found, without a range check, which is why KindOf needs an answer
  // for unknown colour types.
  header.width = BigEndian(&bytes[16]);
  header.height = BigEndian(&bytes[20]);
  header.bitDepth = bytes[24];
  header.colorType = bytes[25];
  return header;
}

std::string PngDescription(const std::string& name, const PngHeader& header) {
  const ColourKind kind = KindOf(header.colorType);
  const int depth = header.bitDepth;
  return name + " is " + std::to_string(header.width) + " x " + std::to_string(header.height) +
         ", " + kind.name + ", " + std::to_string(depth) + (depth == 1 ? " bit a " : " bits a ") +
         (kind.channels ? "channel" : "pixel");
}

std::string OtherPictureDescription(const std::string& name, const std::string& format, int width,
                                    int height) {
  return name + " is a " + format + " picture, " + std::to_string(width) + " x " +
         std::to_string(height);
}

std::string RefusedOtherPictureDescription(const std::string& name, const std::string& format,
                                           int width, int height, const std::string& problem) {
  return OtherPictureDescription(name, format, width, height) + "; " + problem;
}

std::string NoPictureDescription(const std::string& name) {
  return name + " is not a picture this program reads";
}

}  // namespace chromaline
