#pragma once
// What a refused picture is, in one line, so that a refusal says why this file was not taken.

#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "source/png_reader.h"

namespace chromaline {

// The header of a PNG file read from its first bytes alone; nullopt when the file cannot be
// read or holds no PNG header.
std::optional<PngHeader> ReadPngHeader(const std::filesystem::path& file);
// The same from a file's bytes read already.
std::optional<PngHeader> ReadPngHeader(std::span<const std::uint8_t> bytes);

// "logo.png is 640 x 400, RGB, 8 bits a channel": `name` and what the header holds.
std::string PngDescription(const std::string& name, const PngHeader& header);

// "photo.jpg is a JPEG picture, 4000 x 3000".
std::string OtherPictureDescription(const std::string& name, const std::string& format, int width,
                                    int height);

// "big.gif is a GIF picture, 7500 x 7500; PROBLEM": a picture we read that is refused anyway,
// such as one too large to decode within the memory budget, with the refusal's own words.
std::string RefusedOtherPictureDescription(const std::string& name, const std::string& format,
                                           int width, int height, const std::string& problem);

// "notes.png is not a picture this program reads".
std::string NoPictureDescription(const std::string& name);

}  // namespace chromaline
