#pragma once
// The formats we prepare, told from a file's first bytes by our own code, so that each file
// goes to the one loader its signature names and no other loader ever looks at it.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace chromaline {

enum class PictureFormat { kPng, kJpeg, kGif, kWebP, kTiff, kBmp };

// The format whose signature `head` starts with (TIFF and BigTIFF in either byte order;
// a BMP by its two letters, which its own reader then checks with its headers).
std::optional<PictureFormat> SniffPictureFormat(std::span<const std::uint8_t> head);

// "PNG", "JPEG", "GIF", "WebP", "TIFF" or "BMP".
std::string_view FormatName(PictureFormat format);

}  // namespace chromaline
