#include "support/png_fixtures.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>

namespace chromaline::test {

namespace {

int ChannelsOf(int colorType) {
  switch (colorType) {
    case 2:
      return 3;
    case 4:
      return 2;
    case 6:
      return 4;
    default:
      return 1;
  }
}

// Packs the samples of row y, most significant bits first, 16-bit samples big-endian.
std::vector<std::uint8_t> PackRow(const PngSpec& spec, std::uint32_t y) {
  const int channels = ChannelsOf(spec.colorType);
  const std::size_t bits = std::size_t{spec.width} * channels * spec.bitDepth;
  std::vector<std::uint8_t> row((bits + 7) / 8, 0);
  const std::uint32_t mask = spec.bitDepth == 16 ? 0xFFFFu : (1u << spec.bitDepth) - 1;
  std::size_t bit = 0;
  for (std::uint32_t x = 0; x < spec.width; ++x) {
    for (int c = 0; c < channels; ++c, bit += spec.bitDepth) {
      const std::uint32_t v = (spec.sample ? spec.sample(x, y, c) : 0) & mask;
      if (spec.bitDepth == 16) {
        row[bit / 8] = static_cast<std::uint8_t>(v >> 8);
        row[bit / 8 + 1] = static_cast<std::uint8_t>(v);
      } else {
        const int shift = 8 - spec.bitDepth - static_cast<int>(bit % 8);
        row[bit / 8] |= static_cast<std::uint8_t>(v << shift);
      }
    }
  }
  return row;
}

struct WriteState {
  std::vector<std::uint8_t>* out;
  char message[256];
};

void OnError(png_structp png, png_const_charp message) {
  auto* state = static_cast<WriteState*>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "%s", message);
  png_longjmp(png, 1);
}
void OnWarning(png_structp, png_const_charp) {}

void Append(png_structp png, png_bytep data, std::size_t length) {
  auto* state = static_cast<WriteState*>(png_get_error_ptr(png));
  state->out->insert(state->out->end(), data, data + length);
}
void Flush(png_structp) {}

struct EncodeJob {
  const PngSpec* spec;
  const std::vector<png_color>* palette;
  png_bytep* rows;
};

// The only function that catches libpng's longjmp here.
bool EncodeGuarded(png_structp png, png_infop info, const EncodeJob& job) {
  if (setjmp(png_jmpbuf(png))) return false;
  const PngSpec& s = *job.spec;
  png_set_IHDR(png, info, s.width, s.height, s.bitDepth, s.colorType,
               s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!job.palette->empty()) {
    png_set_PLTE(png, info, job.palette->data(), static_cast<int>(job.palette->size()));
  }
  if (s.gamma) png_set_gAMA_fixed(png, info, static_cast<png_fixed_point>(*s.gamma));
  png_write_info(png, info);
  png_write_image(png, job.rows);
  png_write_end(png, info);
  return true;
}

std::uint32_t ChunkCrc(const std::vector<std::uint8_t>& png, std::size_t at, std::uint32_t len) {
  return static_cast<std::uint32_t>(crc32(0, png.data() + at + 4, len + 4));
}

std::uint32_t ChunkLength(const std::vector<std::uint8_t>& png, std::size_t at) {
  return std::uint32_t{png[at]} << 24 | std::uint32_t{png[at + 1]} << 16 |
         std::uint32_t{png[at + 2]} << 8 | png[at + 3];
}

void PutUint32(std::vector<std::uint8_t>& png, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) png[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// Triangle wave between 0 and 63 with the given period.
int Triangle(int p, int period) {
  const int t = p % period;
  const int half = period / 2;
  return (t < half ? t : period - t) * 63 / half;
}

std::uint32_t Hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
  std::uint32_t h = x * 0x9E3779B1u ^ y * 0x85EBCA77u ^ seed * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

}  // namespace

PngSpec IndexedSpec(std::uint32_t width, std::uint32_t height, std::vector<ColorValue> palette,
                    SampleFn sample) {
  PngSpec spec;
  spec.width = width;
  spec.height = height;
  spec.palette = std::move(palette);
  spec.sample = std::move(sample);
  return spec;
}

std::vector<ColorValue> GreyPalette(int count) {
  if (count < 2) return {MakeColor(0, 0, 0)};
  std::vector<ColorValue> palette;
  for (int i = 0; i < count; ++i) {
    const auto g = static_cast<std::uint8_t>(i * 255 / (count - 1));
    palette.push_back(MakeColor(g, g, g));
  }
  return palette;
}

PngSpec PhotoLikeSpec(std::uint32_t height, std::uint32_t seed) {
  // Four ramps of 64 entries, dark to light: sky, foliage, earth, skin.
  constexpr int kRamps[4][6] = {{10, 20, 60, 170, 210, 250},
                                {5, 30, 10, 150, 220, 120},
                                {30, 15, 5, 200, 160, 110},
                                {60, 30, 25, 250, 210, 180}};
  std::vector<ColorValue> palette;
  for (const auto& r : kRamps) {
    for (int t = 0; t < 64; ++t) {
      const auto mix = [&](int lo, int hi) {
        return static_cast<std::uint8_t>(lo + (hi - lo) * t / 63);
      };
      palette.push_back(MakeColor(mix(r[0], r[3]), mix(r[1], r[4]), mix(r[2], r[5])));
    }
  }
  SampleFn sample = [seed](std::uint32_t x, std::uint32_t y, int) -> std::uint32_t {
    const int xi = static_cast<int>(x), yi = static_cast<int>(y);
    const int ramp = (Triangle(xi + 2 * yi, 700) * 4 / 64 + (yi / 90)) % 4;
    const int shade = (Triangle(xi + yi / 2, 230) + Triangle(3 * yi / 2 + xi / 3, 170)) / 2;
    const int noise = static_cast<int>(Hash(x, y, seed) % 7) - 3;
    return static_cast<std::uint32_t>(ramp * 64 + std::clamp(shade + noise, 0, 63));
  };
  return IndexedSpec(320, height, std::move(palette), std::move(sample));
}

std::vector<std::uint8_t> EncodePng(const PngSpec& spec) {
  std::vector<std::vector<std::uint8_t>> rowData;
  std::vector<png_bytep> rows;
  for (std::uint32_t y = 0; y < spec.height; ++y) rowData.push_back(PackRow(spec, y));
  for (auto& r : rowData) rows.push_back(r.data());
  std::vector<png_color> palette;
  for (const ColorValue c : spec.palette) palette.push_back({RedOf(c), GreenOf(c), BlueOf(c)});

  std::vector<std::uint8_t> bytes;
  WriteState state{&bytes, {}};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  if (info) {
    png_set_write_fn(png, &state, Append, Flush);
    ok = EncodeGuarded(png, info, {&spec, &palette, rows.data()});
  }
  png_destroy_write_struct(&png, &info);
  if (!ok) throw std::runtime_error(std::string("EncodePng: ") + state.message);
  return bytes;
}

void WritePng(const std::filesystem::path& file, const PngSpec& spec) {
  WriteBytes(file, EncodePng(spec));
}

void WriteBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw std::runtime_error("WriteBytes: cannot write " + file.string());
}

std::size_t FindChunk(const std::vector<std::uint8_t>& png, std::string_view type) {
  std::size_t at = 8;
  while (at + 12 <= png.size()) {
    if (std::equal(type.begin(), type.end(), png.begin() + at + 4)) return at;
    at += 12 + std::size_t{ChunkLength(png, at)};
  }
  throw std::runtime_error("FindChunk: no " + std::string(type) + " chunk");
}

void FlipCrc(std::vector<std::uint8_t>& png, std::string_view type) {
  const std::size_t at = FindChunk(png, type);
  png[at + 8 + ChunkLength(png, at)] ^= 0x01;
}

void DamageChunkData(std::vector<std::uint8_t>& png, std::string_view type) {
  const std::size_t at = FindChunk(png, type);
  const std::uint32_t length = ChunkLength(png, at);
  if (length == 0) throw std::runtime_error("DamageChunkData: empty chunk");
  png[at + 8] ^= 0x40;
  PutUint32(png, at + 8 + length, ChunkCrc(png, at, length));
}

void RemoveChunk(std::vector<std::uint8_t>& png, std::string_view type) {
  const std::size_t at = FindChunk(png, type);
  const auto begin = png.begin() + static_cast<std::ptrdiff_t>(at);
  png.erase(begin, begin + 12 + ChunkLength(png, at));
}

void ReplaceChunkData(std::vector<std::uint8_t>& png, std::string_view type,
                      const std::vector<std::uint8_t>& data) {
  const std::size_t at = FindChunk(png, type);
  const auto begin = png.begin() + static_cast<std::ptrdiff_t>(at) + 8;
  png.erase(begin, begin + ChunkLength(png, at));
  png.insert(png.begin() + static_cast<std::ptrdiff_t>(at) + 8, data.begin(), data.end());
  const auto length = static_cast<std::uint32_t>(data.size());
  PutUint32(png, at, length);
  PutUint32(png, at + 8 + length, ChunkCrc(png, at, length));
}

std::vector<std::uint8_t> Truncated(const std::vector<std::uint8_t>& png, std::size_t size) {
  return {png.begin(), png.begin() + static_cast<std::ptrdiff_t>(std::min(size, png.size()))};
}

}  // namespace chromaline::test
