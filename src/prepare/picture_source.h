#pragma once
// Opening a picture with libvips: the bytes read once, the format told by our own code, the
// checks that come before the loader runs, and the loader's options that every load shares.
// Only src/prepare includes this file.

#include <cstdint>
#include <span>
#include <string>
#include <vector>
#include <vips/vips8>

#include "base/picture_bytes.h"
#include "prepare/decode_clock.h"
#include "prepare/picture_format.h"
#include "prepare/picture_header.h"

namespace chromaline {

// Throws FileError naming the picture with `problem`.
[[noreturn]] void ThrowPictureError(const PictureInput& input, const std::string& problem);

// The picture's orientation tag (1 to 8; 1, upright, when it has none).
int OrientationOf(const vips::VImage& image);

// A picture that can be read, its header and its loader.
class PictureSource {
 public:
  // Reads and checks the input as ReadPictureHeader does; throws FileError.
  explicit PictureSource(const PictureInput& input);
  PictureSource(const PictureSource&) = delete;
  PictureSource& operator=(const PictureSource&) = delete;

  const PictureHeader& header() const { return header_; }

  // Loads the picture for one pass from top to bottom, failing on damage rather than warning;
  // `options` adds the loader's own options (a shrink factor, say). Throws vips::VError.
  // Without options, the first call hands over the image whose header was read, so that its
  // header is not read a second time. The first call also refuses, with FileError, what the
  // header step lets through for its name's sake: a GIF or animated WebP too large to decode
  // whole, a PNG whose stream is damaged past its header.
  vips::VImage Load(vips::VOption* options = nullptr);

  // "cannot read TIFF: " and libvips' words for the failure `e`.
  [[noreturn]] void ThrowUnreadable(const vips::VError& e) const;

  // Throws FileError once decoding has taken more processor time than a picture may
  // (DecodeClock, counted from this object's making).
  void CheckTime() const;

 private:
  void CheckCost(std::uint64_t memory, const std::string& why) const;
  void CheckWholeDecode() const;
  // A PNG's damage past its header (CRCs, the compressed stream's checksum, the chunks after
  // the image data), which libvips' loader does not look at, refused as the plain loader does.
  void CheckPngStream() const;
  vips::VImage Open(vips::VOption* options) const;
  // Opens a file input: a regular file is left where it is and read as it is decoded (only a
  // BMP, which our reader takes from memory, is read whole); a stream is read whole, as it
  // can be read only once.
  void OpenFile();
  // A GIF, an animated WebP or a BMP is decoded from its whole file held in memory: its
  // decoding and its file together stay within the budget.
  void CheckHeldFile(std::uint64_t decoded) const;
  // A BMP, decoded by our own reader into decoded_, as an image libvips reads from there.
  void DecodeBmpPicture();
  vips::VImage BmpImage() const;

  PictureInput input_;
  std::vector<std::uint8_t> owned_;  // the bytes read from a stream, or a BMP file's
  PictureBytes bytes_;
  std::vector<std::uint8_t> decoded_;  // a BMP's pixels as R, G, B, which libvips reads from here
  int bmpWidth_ = 0;
  int bmpHeight_ = 0;
  PictureFormat format_ = PictureFormat::kPng;
  PictureHeader header_;
  vips::VImage opened_;  // from the header step, until Load hands it over
  bool loadedOnce_ = false;
  DecodeClock ownClock_{input_.decodeSeconds};
  const DecodeClock& clock_ = input_.decodeClock ? *input_.decodeClock : ownClock_;
};

}  // namespace chromaline
