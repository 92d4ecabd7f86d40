#pragma once
// The only place that talks to libpng. libpng's errors are turned into FileError inside
// png_reader.cpp, so setjmp/longjmp never crosses another C++ frame.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/picture_bytes.h"
#include "colour/colour_value.h"

namespace chromaline {

struct PngHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int colorType = 0;
  int bitDepth = 0;
  bool interlaced = false;
};

// A decoded 8-bit picture: one byte per pixel (a palette index, or a grey level for greyscale)
// and the palette as the reader delivers it (gAMA applied; the grey ramp for greyscale).
struct PngPicture {
  PngHeader header;
  std::vector<ColorValue> palette;
  std::vector<std::uint8_t> pixels;  // width * height bytes, row after row
  // What each pixel stood for before it was reduced to the palette (a prepared picture held in
  // memory): width * height colours, or empty. A file never carries it.
  std::vector<ColorValue> fullColour;
};

// Bound on the pixels the reader ever decodes, whatever the header check approves.
inline constexpr std::uint64_t kMaxDecodedPixels = std::uint64_t{1} << 24;

// Bits per pixel of a PNG header: bit depth times the channels of the colour type; 0 for an
// unknown colour type.
int BitsPerPixel(int colorType, int bitDepth);

// Decides from the header alone whether the picture is to be decoded.
using HeaderCheck = bool (*)(const PngHeader&);

// Reads the file in one pass (so a named pipe works too; see PictureStream), decoding as it
// reads, so that the file is never held whole: its header and, when `accept` approves it, its
// palette and pixel rows.
// Returns false (no row decoded, `out` untouched) when `accept` refuses the header, and also
// for a picture that is not 8 bits per pixel of one channel or has more than kMaxDecodedPixels.
// Throws FileError when the file cannot be read or libpng cannot decode it.
bool ReadPng(const std::filesystem::path& file, HeaderCheck accept, PngPicture& out);

// ReadPng over an opened input, from the next byte on (the PNG signature's first byte: what
// Head read is read again); errors name `name`. A stream is read to its end after the picture,
// so that one over the limit is "too large" as before.
bool ReadPngStream(PictureStream& stream, const std::filesystem::path& name, HeaderCheck accept,
                   PngPicture& out);

// ReadPng over a PNG held in memory; errors name `name`.
bool ReadPngMemory(const std::uint8_t* data, std::size_t size, const std::filesystem::path& name,
                   HeaderCheck accept, PngPicture& out);

// What damage a full decode of the PNG in memory would meet, in libpng's words as ReadPng gives
// them after "cannot decode PNG: " ("IDAT: CRC error", "unexpected end of file", ...); empty
// for a sound file. Any size, depth and colour type; every row is decoded, one at a time, and
// `everyFewRows` (which may throw to stop the decoding) is called every 64 rows.
std::string PngDamage(const std::uint8_t* data, std::size_t size,
                      const std::function<void()>& everyFewRows = {});

// The next bytes of a PNG in order, up to `room`; 0 at its end. May throw (a read error, a
// cancel): the exception is carried past libpng and rethrown.
using PngPull = std::function<std::size_t(std::uint8_t* buffer, std::size_t room)>;

// PngDamage over bytes pulled in order, so that a file need not be held.
std::string PngDamage(const PngPull& pull, const std::function<void()>& everyFewRows = {});

// Writes an 8-bit RGB PNG of `width` x `height` from rows of blue, green, red bytes.
// The picture is encoded before the file is touched; a failed write removes the partial file.
// Throws FileError when the file cannot be written.
void WriteRgbPng(const std::filesystem::path& file, int width, int height,
                 const std::uint8_t* bgrRows, std::size_t rowBytes);

// The bytes of an 8-bit indexed PNG of `width` x `height` with all of `palette` in its PLTE
// chunk and `pixels` (width * height indices, row after row). No other chunk is written, so
// ReadPng delivers exactly this palette and these pixels. Throws FileError naming `name`
// when libpng cannot encode it.
std::vector<std::uint8_t> EncodeIndexedPng(const std::filesystem::path& name, int width, int height,
                                           const std::vector<ColorValue>& palette,
                                           const std::vector<std::uint8_t>& pixels);

}  // namespace chromaline
