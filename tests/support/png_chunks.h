#pragma once
// PNG files put together chunk by chunk with zlib alone, for inputs that libpng's writer will
// not produce: pixels beyond the palette, misplaced or repeated chunks, lying lengths,
// compressed streams that end early or expand far past the picture.
//
//   std::vector<std::uint8_t> png = PngFile({Chunk("IHDR", Ihdr(320, 1)), Chunk("PLTE", rgb),
//                                            Chunk("IDAT", Deflate(ScanLines(320, 1, pixels))),
//                                            Chunk("IEND")});

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace chromaline::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes BigEndian32(std::uint32_t v) {
  return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
}

// One chunk: length, type, data and the CRC of type and data.
inline Bytes Chunk(std::string_view type, std::span<const std::uint8_t> data = {}) {
  Bytes out;
  out.reserve(12 + data.size());
  const auto put32 = [&out](std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(v >> shift));
  };
  put32(static_cast<std::uint32_t>(data.size()));
  for (const char c : type) out.push_back(static_cast<std::uint8_t>(c));
  out.insert(out.end(), data.begin(), data.end());
  put32(static_cast<std::uint32_t>(
      crc32(0, out.data() + 4, static_cast<uInt>(type.size() + data.size()))));
  return out;
}

// The PNG signature followed by `chunks`.
inline Bytes PngFile(const std::vector<Bytes>& chunks) {
  Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  for (const Bytes& c : chunks) out.insert(out.end(), c.begin(), c.end());
  return out;
}

// IHDR data; colour type 3 is indexed, 0 greyscale.
inline Bytes Ihdr(std::uint32_t width, std::uint32_t height, int bitDepth = 8, int colorType = 3,
                  bool interlaced = false) {
  Bytes out = BigEndian32(width);
  const Bytes h = BigEndian32(height);
  out.insert(out.end(), h.begin(), h.end());
  out.insert(out.end(), {std::uint8_t(bitDepth), std::uint8_t(colorType), 0, 0,
                         std::uint8_t(interlaced ? 1 : 0)});
  return out;
}

// The scan lines of a picture of one byte per pixel, each led by filter type 0, in Adam7
// pass order when interlaced.
inline Bytes ScanLines(std::uint32_t width, std::uint32_t height, const Bytes& pixels,
                       bool interlaced = false) {
  struct Pass {
    std::uint32_t x0, y0, dx, dy;
  };
  constexpr Pass kAdam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                             {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  constexpr Pass kWhole[] = {{0, 0, 1, 1}};
  Bytes raw;
  for (const Pass& p : interlaced ? std::span<const Pass>(kAdam7) : std::span<const Pass>(kWhole)) {
    if (p.x0 >= width) continue;
    for (std::uint32_t y = p.y0; y < height; y += p.dy) {
      raw.push_back(0);
      for (std::uint32_t x = p.x0; x < width; x += p.dx) {
        raw.push_back(pixels[std::size_t{y} * width + x]);
      }
    }
  }
  return raw;
}

// A complete zlib stream of `raw`.
inline Bytes Deflate(const Bytes& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes packed(size);
  if (compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) {
    throw std::runtime_error("compress2 failed");
  }
  packed.resize(size);
  return packed;
}

// A complete zlib stream of `raw` in stored blocks: nothing compressed, so making it costs
// little more than a copy (a case run by the thousand needs no deflater's tables).
inline Bytes Store(std::span<const std::uint8_t> raw) {
  constexpr std::size_t kBlock = 65535;
  Bytes out = {0x78, 0x01};
  std::size_t at = 0;
  do {
    const std::size_t n = std::min(kBlock, raw.size() - at);
    const bool last = at + n == raw.size();
    out.insert(out.end(), {std::uint8_t(last ? 1 : 0), std::uint8_t(n), std::uint8_t(n >> 8),
                           std::uint8_t(~n), std::uint8_t(~n >> 8)});
    out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
               raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  } while (at < raw.size());
  const uLong adler = adler32(adler32(0, nullptr, 0), raw.data(), static_cast<uInt>(raw.size()));
  const Bytes check = BigEndian32(static_cast<std::uint32_t>(adler));
  out.insert(out.end(), check.begin(), check.end());
  return out;
}

// A complete zlib stream of `raw` followed by `zeroMegabytes` MiB of zero bytes: a stream that
// expands far beyond what it starts with, though it stays small (about 1 KiB a MiB). The
// checksum is the true one, so only the size is hostile.
inline Bytes DeflateBomb(const Bytes& raw, std::uint32_t zeroMegabytes) {
  const auto segment = [](const Bytes& in, int flush) {
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
      throw std::runtime_error("deflateInit2 failed");
    }
    Bytes out(deflateBound(&z, static_cast<uLong>(in.size())) + 16);
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, flush);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return out;
  };
  // Each full flush ends byte-aligned with the history reset, so one megabyte of zeros
  // compresses to the same bytes every time and can simply be repeated.
  const Bytes zeros(1 << 20, 0);
  const Bytes head = segment(raw, Z_FULL_FLUSH);
  const Bytes mega = segment(zeros, Z_FULL_FLUSH);
  const Bytes tail = segment({}, Z_FINISH);
  // Sized first and filled in place (an insert after a short list trips GCC 12's bounds check).
  Bytes out(2 + head.size());
  out[0] = 0x78;
  out[1] = 0xDA;
  std::copy(head.begin(), head.end(), out.begin() + 2);
  uLong adler = adler32(adler32(0, nullptr, 0), raw.data(), static_cast<uInt>(raw.size()));
  const uLong zerosAdler = adler32(adler32(0, nullptr, 0), zeros.data(), zeros.size());
  for (std::uint32_t i = 0; i < zeroMegabytes; ++i) {
    out.insert(out.end(), mega.begin(), mega.end());
    adler = adler32_combine(adler, zerosAdler, static_cast<z_off_t>(zeros.size()));
  }
  out.insert(out.end(), tail.begin(), tail.end());
  const Bytes check = BigEndian32(static_cast<std::uint32_t>(adler));
  out.insert(out.end(), check.begin(), check.end());
  return out;
}

}  // namespace chromaline::test
