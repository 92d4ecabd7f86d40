#pragma once
// libvips, started once for the whole process with only the loaders of the formats we read
// left usable, and with its warnings kept off stderr. Only src/prepare includes this file.

#include <filesystem>
#include <string>
#include <string_view>
#include <vips/vips8>

namespace chromaline {

inline constexpr std::string_view kReadableFormats = "PNG, JPEG, GIF, WebP, TIFF and BMP";

// Starts libvips on first use; later calls do nothing. Safe to call from any thread.
// Throws std::runtime_error when libvips cannot start.
void StartVips();

// Drops what libvips has logged so far, before a picture is read.
void ForgetVipsWarnings();

// The text of a libvips failure for "FILE: problem": the error's lines joined, with the first
// warning libvips logged since ForgetVipsWarnings in brackets (the cause, often). Clears
// libvips' error buffer.
std::string VipsProblem(const vips::VError& error);

}  // namespace chromaline
