#pragma once
// Opening a picture with libvips: the checks that come before the loader runs, and the
// loader's options that every load shares. Only src/prepare includes this file.

#include <string>
#include <vips/vips8>

#include "prepare/picture_header.h"

namespace chromaline {

// Throws FileError naming the picture with `problem`.
[[noreturn]] void ThrowPictureError(const PictureInput& input, const std::string& problem);

// The picture's orientation tag (1 to 8; 1, upright, when it has none).
int OrientationOf(const vips::VImage& image);

// A picture that can be read, its header and its loader.
class PictureSource {
 public:
  // Checks the input as ReadPictureHeader does; throws FileError.
  explicit PictureSource(const PictureInput& input);

  const PictureHeader& header() const { return header_; }

  // Loads the picture for one pass from top to bottom, failing on damage rather than warning;
  // `options` adds the loader's own options (a shrink factor, say). Throws vips::VError.
  vips::VImage Load(vips::VOption* options = nullptr) const;

 private:
  vips::VSource Open() const;

  PictureInput input_;
  PictureHeader header_;
};

}  // namespace chromaline
