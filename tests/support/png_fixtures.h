#pragma once
// Test PNGs written with libpng on the fly, and byte-level damage for the reader's error paths.
//
//   PngSpec spec = IndexedSpec(320, 240, GreyPalette(16),
//                              [](std::uint32_t x, std::uint32_t, int) { return x % 16; });
//   spec.gamma = 45455;  // adds a gAMA chunk
//   WritePng(dir / "a.png", spec);
//
//   std::vector<std::uint8_t> bytes = EncodePng(spec);
//   FlipCrc(bytes, "IDAT");
//   WriteBytes(dir / "damaged.png", bytes);
//
// Every function throws std::runtime_error when libpng refuses the description or a chunk is
// missing.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "colour/colour_value.h"

namespace chromaline::test {

// Sample value of `channel` (0 .. channels-1) of pixel (x, y); only the low `bitDepth` bits
// are written. For an indexed picture it is the palette index, for greyscale the grey level.
using SampleFn = std::function<std::uint32_t(std::uint32_t x, std::uint32_t y, int channel)>;

struct PngSpec {
  std::uint32_t width = 320;
  std::uint32_t height = 1;
  int colorType = 3;                   // 0 grey, 2 RGB, 3 indexed, 4 grey + alpha, 6 RGB + alpha
  int bitDepth = 8;                    // 1, 2, 4, 8 or 16, as the colour type allows
  std::vector<ColorValue> palette;     // PLTE entries (1 to 256); required for colour type 3
  std::optional<std::uint32_t> gamma;  // raw gAMA value (gamma x 100000); none when empty
  bool interlaced = false;             // Adam7
  SampleFn sample;                     // all samples 0 when empty
};

// An indexed 8-bit picture of the given size.
PngSpec IndexedSpec(std::uint32_t width, std::uint32_t height, std::vector<ColorValue> palette,
                    SampleFn sample = {});

// `count` greys evenly spread from black to white (count >= 2), or one black entry.
std::vector<ColorValue> GreyPalette(int count);

// A 320 x `height` indexed picture that looks like a photograph: a 256-entry palette of smooth
// colour ramps, pixels from overlapping gradients plus a little noise, so every row uses many
// indices. Deterministic for a given seed.
PngSpec PhotoLikeSpec(std::uint32_t height, std::uint32_t seed = 1);

// The PNG file's bytes for `spec`.
std::vector<std::uint8_t> EncodePng(const PngSpec& spec);

// Writes `spec` as a PNG file.
void WritePng(const std::filesystem::path& file, const PngSpec& spec);

// Writes raw bytes (a damaged PNG, a text file, ...).
void WriteBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes);

// Offset of the length field of the first chunk of `type` ("IHDR", "PLTE", ...).
std::size_t FindChunk(const std::vector<std::uint8_t>& png, std::string_view type);

// Flips one bit of the CRC of the first chunk of `type`.
void FlipCrc(std::vector<std::uint8_t>& png, std::string_view type);

// Flips one bit of the first data byte of the first chunk of `type` and fixes its CRC, so
// the damage is seen only by whoever reads the data (zlib, for an IDAT).
void DamageChunkData(std::vector<std::uint8_t>& png, std::string_view type);

// Removes the first chunk of `type` entirely.
void RemoveChunk(std::vector<std::uint8_t>& png, std::string_view type);

// Replaces the data of the first chunk of `type` and writes a matching CRC (a PLTE of 300
// entries, an IHDR with a zero width, ...).
void ReplaceChunkData(std::vector<std::uint8_t>& png, std::string_view type,
                      const std::vector<std::uint8_t>& data);

// The first `size` bytes.
std::vector<std::uint8_t> Truncated(const std::vector<std::uint8_t>& png, std::size_t size);

}  // namespace chromaline::test
