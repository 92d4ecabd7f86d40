#pragma once
// Small files that decode to very large pictures, made byte by byte and cheaply, for the tests
// and the benchmark of hostile inputs: a 16-bit RGBA PNG of 10000 x 10000 zeros, a uniform GIF,
// a G4 fax TIFF of white rows, an animated WebP of many small frames on a large canvas. Each
// is a sound file: only its size once decoded is hostile.

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "support/hostile_pictures.h"
#include "support/png_chunks.h"
#include "support/tiff_builder.h"

namespace chromaline::test {

// A non-interlaced 16-bit RGBA PNG of width x height transparent black pixels: every scan line
// (filter byte and 8 bytes a pixel) is zero, so the stream is one long run of zeros. 10000 x
// 10000 is about 780 KB on disk and 800 MB decoded.
inline Bytes SixteenBitRgbaBomb(std::uint32_t width = 10000, std::uint32_t height = 10000) {
  const std::uint64_t raw = std::uint64_t{height} * (1 + std::uint64_t{width} * 8);
  constexpr std::uint64_t kMb = std::uint64_t{1} << 20;
  return PngFile({Chunk("IHDR", Ihdr(width, height, 16, 6)),
                  Chunk("IDAT", DeflateBomb(Bytes(raw % kMb, 0), std::uint32_t(raw / kMb))),
                  Chunk("IEND")});
}

// The LZW codes of `pixels` copies of colour 0 with a minimum code size of 2, packed for a GIF
// image: each code stands for the longest run of zeros the table holds, and once the table is
// full it is used as it is (a deferred clear), as encoders do for uniform pictures.
inline Bytes UniformLzw(std::uint64_t pixels) {
  constexpr int kClear = 4, kEnd = 5, kFirstFree = 6, kMaxCodes = 4096;
  Bytes packed;
  std::uint32_t bits = 0;
  int pending = 0;
  const auto put = [&](int code, int width) {
    bits |= std::uint32_t(code) << pending;
    for (pending += width; pending >= 8; pending -= 8, bits >>= 8) {
      packed.push_back(std::uint8_t(bits));
    }
  };
  // The width the decoder reads the next code with: it adds a table entry on every code after
  // the first and widens its codes when the next free entry reaches the width's limit.
  int width = 3, decoderNext = kFirstFree, longest = 1;
  put(kClear, width);
  for (std::uint64_t left = pixels, emitted = 0; left > 0; ++emitted) {
    const int run = int(std::min<std::uint64_t>(left, std::uint64_t(longest)));
    put(run == 1 ? 0 : kFirstFree + run - 2, width);
    left -= std::uint64_t(run);
    if (kFirstFree + longest - 1 < kMaxCodes) ++longest;  // the run one longer is added
    if (emitted > 0 && decoderNext < kMaxCodes) {
      ++decoderNext;
      if (decoderNext == (1 << width) && width < 12) ++width;
    }
  }
  put(kEnd, width);
  if (pending > 0) packed.push_back(std::uint8_t(bits));
  return packed;
}

// A GIF of width x height pixels of one colour, in one frame filling its screen.
inline Bytes UniformGif(std::uint16_t width, std::uint16_t height) {
  const auto le = [](std::uint16_t v) { return Bytes{std::uint8_t(v), std::uint8_t(v >> 8)}; };
  Bytes gif = {'G', 'I', 'F', '8', '9', 'a'};
  const auto append = [&gif](const Bytes& b) { gif.insert(gif.end(), b.begin(), b.end()); };
  append(le(width));
  append(le(height));
  append({0x80, 0, 0, 90, 140, 200, 255, 255, 255});  // a global table of two colours
  append({','});
  append(le(0));
  append(le(0));
  append(le(width));
  append(le(height));
  append({0, 2});  // no local table; minimum code size 2
  const Bytes lzw = UniformLzw(std::uint64_t{width} * height);
  for (std::size_t at = 0; at < lzw.size(); at += 255) {
    const std::size_t n = std::min<std::size_t>(255, lzw.size() - at);
    gif.push_back(std::uint8_t(n));
    gif.insert(gif.end(), lzw.begin() + std::ptrdiff_t(at), lzw.begin() + std::ptrdiff_t(at + n));
  }
  append({0, ';'});
  return gif;
}

// A bilevel TIFF of width x height white pixels in one strip of CCITT G4: each white row under
// a white row is one "vertical 0" code, one bit, so 10000 rows take 1250 bytes.
inline Bytes WhiteFaxTiff(std::uint32_t width, std::uint32_t height) {
  Bytes data((height + 7) / 8, 0xFF);
  data.insert(data.end(), {0x00, 0x10, 0x01});  // the end of the facsimile block (two EOLs)
  const std::vector<TiffField> fields = {
      {256, kLong, {width}}, {257, kLong, {height}}, {258, kShort, {1}},
      {259, kShort, {4}},    {262, kShort, {0}},     {273, kLong, {8}},
      {277, kShort, {1}},    {278, kLong, {height}}, {279, kLong, {std::uint32_t(data.size())}}};
  return TiffFile({fields}, data);
}

// The chunk of `type` ("VP8L", say) in a WebP file, with its header; empty if there is none.
inline Bytes WebPChunk(std::span<const std::uint8_t> webp, std::string_view type) {
  for (std::size_t at = 12; at + 8 <= webp.size();) {
    const std::size_t n = std::size_t(webp[at + 4]) | std::size_t(webp[at + 5]) << 8 |
                          std::size_t(webp[at + 6]) << 16 | std::size_t(webp[at + 7]) << 24;
    const std::size_t end = std::min(webp.size(), at + 8 + n + n % 2);
    if (std::string_view(reinterpret_cast<const char*>(&webp[at]), 4) == type) {
      return Bytes(webp.begin() + std::ptrdiff_t(at), webp.begin() + std::ptrdiff_t(end));
    }
    at = end;
  }
  return {};
}

// An animated WebP: a canvas of width x height and `frames` frames, each the picture of the
// lossless WebP `frameFile` (frameSide x frameSide pixels) placed along the canvas's diagonal.
inline Bytes AnimatedWebP(std::uint32_t width, std::uint32_t height, int frames,
                          std::span<const std::uint8_t> frameFile, std::uint32_t frameSide) {
  const Bytes frameChunk = WebPChunk(frameFile, "VP8L");
  const auto put24 = [](Bytes& b, std::uint32_t v) {
    b.insert(b.end(), {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16)});
  };
  const auto chunk = [](const char* type, const Bytes& data) {
    Bytes c(type, type + 4);
    const std::uint32_t n = std::uint32_t(data.size());
    c.insert(c.end(),
             {std::uint8_t(n), std::uint8_t(n >> 8), std::uint8_t(n >> 16), std::uint8_t(n >> 24)});
    c.insert(c.end(), data.begin(), data.end());
    if (data.size() % 2 != 0) c.push_back(0);
    return c;
  };
  Bytes vp8x = {0x12, 0, 0, 0};  // animation and alpha
  put24(vp8x, width - 1);
  put24(vp8x, height - 1);
  Bytes body = {'W', 'E', 'B', 'P'};
  const auto append = [&body](const Bytes& b) { body.insert(body.end(), b.begin(), b.end()); };
  append(chunk("VP8X", vp8x));
  append(chunk("ANIM", Bytes{0, 0, 0, 0, 0, 0}));
  const std::uint32_t steps = std::max<std::uint32_t>(1, std::min(width, height) / 2 / frameSide);
  for (int f = 0; f < frames; ++f) {
    Bytes frame;
    const std::uint32_t at = (std::uint32_t(f) % steps) * frameSide;  // in units of 2 pixels
    put24(frame, at);
    put24(frame, at);
    put24(frame, frameSide - 1);
    put24(frame, frameSide - 1);
    put24(frame, 100);   // milliseconds shown
    frame.push_back(0);  // blend, keep the canvas
    frame.insert(frame.end(), frameChunk.begin(), frameChunk.end());
    append(chunk("ANMF", frame));
  }
  Bytes riff = {'R', 'I', 'F', 'F'};
  const std::uint32_t n = std::uint32_t(body.size());
  riff.insert(riff.end(), {std::uint8_t(n), std::uint8_t(n >> 8), std::uint8_t(n >> 16),
                           std::uint8_t(n >> 24)});
  riff.insert(riff.end(), body.begin(), body.end());
  return riff;
}

}  // namespace chromaline::test
