#pragma once
// Windows BMP pictures, read by our own code: libvips reads BMP only through a library this
// program does not use. Uncompressed 24-bit and 32-bit pictures and 8-bit pictures with a
// palette are read; anything else is refused with what it is.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace chromaline {

// What is wrong with a BMP, in words for the user ("the BMP is cut short").
class BmpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct BmpSize {
  int width = 0;
  int height = 0;
};

// A BMP's pixels as R, G, B bytes, rows from the top.
struct BmpPicture {
  BmpSize size;
  std::vector<std::uint8_t> rgb;
};

// The size the headers give, after checking that the picture is one we read and that the
// file holds all its rows. Throws BmpError.
BmpSize ReadBmpSize(std::span<const std::uint8_t> bytes);

// The whole picture. Throws BmpError.
BmpPicture DecodeBmp(std::span<const std::uint8_t> bytes);

}  // namespace chromaline
