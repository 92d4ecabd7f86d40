#pragma once
// The first look at a picture of any format: its format and size from the header alone, and
// the refusals that come before a single pixel is decoded.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "base/cancel_flag.h"

namespace chromaline {

class DecodeClock;

// Pictures larger than this are refused from their header.
inline constexpr std::uint64_t kMaxPicturePixels = 100'000'000;
// A GIF or an animated WebP, which is decoded whole, at full size, before it can be resampled,
// may have at most this many: 4096 x 4096, which decodes in well under a second.
inline constexpr std::uint64_t kMaxWholeDecodePixels = std::uint64_t{4096} * 4096;

struct PictureHeader {
  std::string format;  // "PNG", "JPEG", "GIF", "WebP" or "TIFF"
  int width = 0;       // as stored in the file
  int height = 0;
  bool turned = false;  // the file's orientation tag turns it by 90 degrees: shown height x width
  int shownWidth() const { return turned ? height : width; }
  int shownHeight() const { return turned ? width : height; }
  bool operator==(const PictureHeader&) const = default;
};

// The memory a picture's decoder may take when one picture is prepared at a time: with what
// the program holds besides, the whole process stays below 256 MB.
inline constexpr std::uint64_t kDefaultDecodeBudget = std::uint64_t{192} << 20;
// The processor time, in seconds, one picture's decoding may take (see DecodeClock): with
// starting the program and writing the result, a run stays within 2 s.
inline constexpr double kDefaultDecodeSeconds = 1.5;
// The least each of several pictures prepared at once is given.
inline constexpr std::uint64_t kSmallestDecodeBudget = std::uint64_t{64} << 20;

// Where a picture comes from: a file (any file that can be read once: a named pipe, a device,
// "-" for standard input), or bytes in memory that `name` stands for in errors.
struct PictureInput {
  std::filesystem::path name;
  std::span<const std::uint8_t> bytes;  // the picture when inMemory; must outlive the reading
  bool inMemory = false;
  // A picture whose decoder would take more memory than this is refused from its headers;
  // lower it when several pictures are prepared at once.
  std::uint64_t decodeBudget = kDefaultDecodeBudget;
  // Set from another thread, stops the reading and decoding (StepCancelled); none: never.
  const CancelFlag* cancel = nullptr;
  // Decoding stops with an error once this much processor time was spent on it (DecodeClock);
  // raise it by as many times as pictures are decoded at once, as libvips' threads, whose time
  // it counts, serve them all.
  double decodeSeconds = kDefaultDecodeSeconds;
  // The clock the decoding is counted on (made on the thread that decodes), so that one
  // preparation that decodes its picture twice counts both; none: a clock started when the
  // picture is opened, allowing decodeSeconds.
  const DecodeClock* decodeClock = nullptr;

  static PictureInput File(const std::filesystem::path& file) {
    PictureInput input;
    input.name = file;
    return input;
  }
  static PictureInput Memory(std::span<const std::uint8_t> bytes,
                             const std::filesystem::path& name) {
    PictureInput input;
    input.name = name;
    input.bytes = bytes;
    input.inMemory = true;
    return input;
  }
};

// Reads the header of `input` and checks that it may be prepared: a file that can be read, of
// at most 256 MB, in a format we read (told from its first bytes), of at most kMaxPicturePixels
// pixels, whose decoder stays within the input's budget and does no absurd work (tens of
// thousands of TIFF tiles or strips, thousands of pages). Throws FileError ("FILE: problem")
// otherwise; no pixel is decoded.
PictureHeader ReadPictureHeader(const PictureInput& input);
inline PictureHeader ReadPictureHeader(const std::filesystem::path& file) {
  return ReadPictureHeader(PictureInput::File(file));
}

// The bytes of `file`, read once (see ReadPictureBytes), for a reader that takes them from
// memory later: all of them when the first bytes name a format we read, else those first bytes
// only, which every reader then refuses as a file of them would be refused. Throws FileError
// as reading the file would ("the file is empty", "too large", ...).
std::vector<std::uint8_t> ReadPreparableBytes(const std::filesystem::path& file,
                                              const CancelFlag* cancel = nullptr);

}  // namespace chromaline
