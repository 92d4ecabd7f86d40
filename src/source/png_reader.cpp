#include "source/png_reader.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "base/checked_file.h"
#include "base/file_error.h"
#include "base/picture_bytes.h"

namespace chromaline {

namespace {

// What libpng's callbacks share with the code that called libpng. It lives in the caller's
// frame; a longjmp out of a callback skips every destructor between the callback and
// RunGuarded, so no callback leaves an object with a destructor on its way out.
struct IoState {
  const std::uint8_t* data = nullptr;  // the whole file in memory, or
  const PngPull* pull = nullptr;       // where the next bytes come from
  std::size_t size = 0;
  std::size_t pos = 0;
  std::exception_ptr failure;                 // what the pull threw (a read error, a cancel)
  std::vector<std::uint8_t>* sink = nullptr;  // where the writer appends its bytes
  png_uint_32 height = 0;                     // set once the rows are being decoded
  bool interlaced = false;
  std::size_t surplus = 0;  // IDAT bytes read after the last row
  char message[256] = {};   // libpng's last error message
};

IoState& StateOf(png_structp png) { return *static_cast<IoState*>(png_get_error_ptr(png)); }

void OnError(png_structp png, png_const_charp message) {
  std::snprintf(StateOf(png).message, sizeof StateOf(png).message, "%s", message);
  png_longjmp(png, 1);
}

// Benign problems (an ancillary chunk with a bad CRC, extra data after the image) do not
// stop the load, and the core has no place to show them.
void OnWarning(png_structp, png_const_charp) {}

// After the last row libpng inflates whatever compressed data is left, only to warn about it,
// and a small file can hold gigabytes of it. A sound stream has a few bytes left (the end of
// the last block and the checksum); more IDAT data than this after the last row is refused
// as a decompression bomb before it is inflated.
constexpr std::size_t kMaxSurplusIdat = 4096;
constexpr png_uint_32 kIdat = 0x49444154;  // "IDAT"

bool ReadingIdatData(png_structp png) {
  return (png_get_io_state(png) & PNG_IO_MASK_LOC) == PNG_IO_CHUNK_DATA &&
         png_get_io_chunk_type(png) == kIdat;
}

// libpng moves past the last row (or past the seventh pass) before it looks for the end of
// the compressed stream, so every pixel is in the caller's rows by then.
bool AllRowsDecoded(png_structp png, const IoState& io) {
  if (io.height == 0) return false;
  return io.interlaced ? png_get_current_pass_number(png) >= 7
                       : png_get_current_row_number(png) >= io.height;
}

// The pull's exception is caught here and carried past libpng, which it must not cross.
void PullBytes(png_structp png, IoState& io, png_bytep dest, std::size_t length) {
  std::size_t done = 0;
  bool failed = false;
  try {
    while (done < length) {
      const std::size_t got = (*io.pull)(dest + done, length - done);
      if (got == 0) break;
      done += got;
    }
  } catch (...) {
    io.failure = std::current_exception();
    failed = true;
  }
  if (failed) png_error(png, "read failed");
  if (done < length) png_error(png, "unexpected end of file");
  io.pos += length;
}

void ReadBytes(png_structp png, png_bytep dest, std::size_t length) {
  IoState& io = StateOf(png);
  if (ReadingIdatData(png) && AllRowsDecoded(png, io)) {
    io.surplus += length;
    if (io.surplus > kMaxSurplusIdat) png_error(png, "too much image data after the last row");
  }
  if (io.pull) {
    PullBytes(png, io, dest, length);
    return;
  }
  if (length > io.size - io.pos) png_error(png, "unexpected end of file");
  std::memcpy(dest, io.data + io.pos, length);
  io.pos += length;
}

void AppendBytes(png_structp png, png_bytep data, std::size_t length) {
  bool stored = true;
  try {
    StateOf(png).sink->insert(StateOf(png).sink->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    stored = false;
  }
  if (!stored) png_error(png, "out of memory");
}

void FlushNothing(png_structp) {}

using Step = void (*)(png_structp, png_infop, void*);

// The one place that catches libpng's longjmp. A step holds no object with a destructor while
// it calls libpng. Returns false when libpng reported an error (message in the IoState).
bool RunGuarded(png_structp png, png_infop info, Step step, void* arg) {
  if (setjmp(png_jmpbuf(png))) return false;
  step(png, info, arg);
  return true;
}

// Owns a read or write struct and its info struct.
class PngStructs {
 public:
  enum Kind { kRead, kWrite };
  PngStructs(Kind kind, IoState* state) : kind_(kind) {
    png_ = kind == kRead
               ? png_create_read_struct(PNG_LIBPNG_VER_STRING, state, OnError, OnWarning)
               : png_create_write_struct(PNG_LIBPNG_VER_STRING, state, OnError, OnWarning);
    if (png_) info_ = png_create_info_struct(png_);
    if (!info_) {
      Destroy();
      throw std::bad_alloc();
    }
  }
  ~PngStructs() { Destroy(); }
  PngStructs(const PngStructs&) = delete;
  PngStructs& operator=(const PngStructs&) = delete;
  png_structp png() const { return png_; }
  png_infop info() const { return info_; }

 private:
  void Destroy() {
    if (kind_ == kRead) {
      png_destroy_read_struct(&png_, &info_, nullptr);
    } else {
      png_destroy_write_struct(&png_, &info_);
    }
  }
  Kind kind_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

// What the header step learns; the palette pointer stays valid while the structs live.
struct HeaderData {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bitDepth = 0;
  int colorType = 0;
  int interlace = 0;
  png_colorp plte = nullptr;
  int plteCount = 0;
  png_fixed_point gamma = 0;
  bool hasGamma = false;
};

void ReadHeaderStep(png_structp png, png_infop info, void* arg) {
  auto& h = *static_cast<HeaderData*>(arg);
  png_read_info(png, info);
  png_get_IHDR(png, info, &h.width, &h.height, &h.bitDepth, &h.colorType, &h.interlace, nullptr,
               nullptr);
  if (png_get_PLTE(png, info, &h.plte, &h.plteCount) == 0) h.plteCount = 0;
  h.hasGamma = png_get_gAMA_fixed(png, info, &h.gamma) != 0;
}

struct RowsData {
  png_bytep* rows = nullptr;
  std::size_t rowBytes = 0;
};

void ReadRowsStep(png_structp png, png_infop info, void* arg) {
  auto& r = *static_cast<RowsData*>(arg);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != r.rowBytes) png_error(png, "unexpected row size");
  png_read_image(png, r.rows);
  // A damaged or cut-off end is an error too. Without the info struct libpng would skip every
  // chunk after the image data unchecked, an unknown critical one included.
  png_read_end(png, info);
}

// Every valid header must reach the header check, so that an oversized picture gets the size
// warning rather than a decode error: rows are decoded only after the check. Ancillary chunks
// other than gAMA are skipped unread, which also keeps compressed text and ICC profiles from
// costing memory.
void ConfigureReader(png_structp png, IoState* io) {
  png_set_read_fn(png, io, ReadBytes);
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_set_chunk_malloc_max(png, 1u << 20);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  static constexpr png_byte kGama[] = {'g', 'A', 'M', 'A', '\0'};
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, kGama, 1);
}

[[noreturn]] void ThrowReadError(const std::filesystem::path& name, const IoState& io) {
  if (io.failure) std::rethrow_exception(io.failure);
  throw FileError(name, "cannot decode PNG: " + std::string(io.message));
}

// Component c shown under the file's gamma g: round(255 * (c / 255) ^ (1 / (2.2 * g))).
std::array<std::uint8_t, 256> GammaTable(png_fixed_point rawGamma) {
  const double exponent = 1.0 / (2.2 * (rawGamma / 100000.0));
  std::array<std::uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    const long v = std::lround(255.0 * std::pow(c / 255.0, exponent));
    table[c] = static_cast<std::uint8_t>(std::clamp(v, 0L, 255L));
  }
  return table;
}

std::vector<ColorValue> DeliveredPalette(const HeaderData& h) {
  std::vector<ColorValue> palette;
  if (h.colorType == PNG_COLOR_TYPE_GRAY) {
    for (int i = 0; i < 256; ++i) palette.push_back(MakeColor(i, i, i));
    return palette;
  }
  std::array<std::uint8_t, 256> map{};
  if (h.hasGamma) {
    map = GammaTable(h.gamma);
  } else {
    for (int c = 0; c < 256; ++c) map[c] = static_cast<std::uint8_t>(c);
  }
  for (int i = 0; i < std::min(h.plteCount, 256); ++i) {
    palette.push_back(MakeColor(map[h.plte[i].red], map[h.plte[i].green], map[h.plte[i].blue]));
  }
  return palette;
}

bool Decodable(const PngHeader& header) {
  return BitsPerPixel(header.colorType, header.bitDepth) == 8 &&
         std::uint64_t{header.width} * header.height <= kMaxDecodedPixels;
}

bool Decode(IoState& io, const std::filesystem::path& name, HeaderCheck accept, PngPicture& out) {
  PngStructs s(PngStructs::kRead, &io);
  ConfigureReader(s.png(), &io);
  HeaderData h;
  if (!RunGuarded(s.png(), s.info(), ReadHeaderStep, &h)) ThrowReadError(name, io);

  PngPicture picture;
  picture.header = {h.width, h.height, h.colorType, h.bitDepth, h.interlace != PNG_INTERLACE_NONE};
  if (!accept(picture.header) || !Decodable(picture.header)) return false;
  picture.palette = DeliveredPalette(h);
  picture.pixels.resize(std::size_t{h.width} * h.height);
  std::vector<png_bytep> rows(h.height);
  for (png_uint_32 y = 0; y < h.height; ++y)
    rows[y] = picture.pixels.data() + std::size_t{y} * h.width;
  RowsData r{rows.data(), h.width};
  io.height = h.height;
  io.interlaced = picture.header.interlaced;
  if (!RunGuarded(s.png(), s.info(), ReadRowsStep, &r)) ThrowReadError(name, io);
  out = std::move(picture);
  return true;
}

// Reads every row into one row buffer and then the chunks after the image data, so that the
// whole file meets the checks a full decode meets, with no picture held.
struct ReadThroughData {
  std::vector<png_byte>* row = nullptr;
  const std::function<void()>* everyFewRows = nullptr;
};

void ReadThroughStep(png_structp png, png_infop info, void* arg) {
  const auto& d = *static_cast<ReadThroughData*>(arg);
  std::vector<png_byte>& row = *d.row;
  png_read_info(png, info);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  row.resize(png_get_rowbytes(png, info));  // freed by the caller, whichever way this ends
  const png_uint_32 height = png_get_image_height(png, info);
  StateOf(png).height = height;
  StateOf(png).interlaced = passes > 1;
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < height; ++y) {
      // The caller's check may throw: nothing here needs destroying, and libpng's structs are
      // the caller's.
      if (y % 64 == 0 && *d.everyFewRows) (*d.everyFewRows)();
      png_read_row(png, row.data(), nullptr);
    }
  }
  png_read_end(png, info);
}

struct WriteData {
  const std::uint8_t* rows = nullptr;
  std::size_t rowBytes = 0;
  png_uint_32 width = 0;
  png_uint_32 height = 0;
};

void WriteRgbStep(png_structp png, png_infop info, void* arg) {
  const auto& w = *static_cast<const WriteData*>(arg);
  png_set_IHDR(png, info, w.width, w.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_set_bgr(png);
  for (png_uint_32 y = 0; y < w.height; ++y) png_write_row(png, w.rows + y * w.rowBytes);
  png_write_end(png, info);
}

std::vector<std::uint8_t> EncodeRgb(const std::filesystem::path& file, const WriteData& w) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(w.rowBytes * w.height / 2 + 1024);
  IoState io;
  io.sink = &bytes;
  PngStructs s(PngStructs::kWrite, &io);
  png_set_write_fn(s.png(), &io, AppendBytes, FlushNothing);
  if (!RunGuarded(s.png(), s.info(), WriteRgbStep, const_cast<WriteData*>(&w))) {
    throw FileError(file, "cannot encode PNG: " + std::string(io.message));
  }
  return bytes;
}

struct IndexedData {
  const std::uint8_t* pixels = nullptr;
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  const png_color* palette = nullptr;
  int paletteSize = 0;
};

void WriteIndexedStep(png_structp png, png_infop info, void* arg) {
  const auto& w = *static_cast<const IndexedData*>(arg);
  png_set_IHDR(png, info, w.width, w.height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, w.palette, w.paletteSize);
  png_write_info(png, info);
  for (png_uint_32 y = 0; y < w.height; ++y) png_write_row(png, w.pixels + y * w.width);
  png_write_end(png, info);
}

// Reads a stream to its end in pieces, keeping nothing, so that its length is judged.
void DrainStream(PictureStream& stream) {
  std::array<std::uint8_t, 64 * 1024> piece{};
  while (stream.Read(piece.data(), piece.size()) > 0) {
  }
}

}  // namespace

int BitsPerPixel(int colorType, int bitDepth) {
  switch (colorType) {
    case 0:
      return bitDepth;
    case 2:
      return 3 * bitDepth;
    case 3:
      return bitDepth;
    case 4:
      return 2 * bitDepth;
    case 6:
      return 4 * bitDepth;
    default:
      return 0;
  }
}

bool ReadPng(const std::filesystem::path& file, HeaderCheck accept, PngPicture& out) {
  PictureStream stream(file);
  return ReadPngStream(stream, file, accept, out);
}

bool ReadPngStream(PictureStream& stream, const std::filesystem::path& name, HeaderCheck accept,
                   PngPicture& out) {
  // As when the whole input was read first: a regular file over the limit is refused unread,
  // and a stream over it once that much has come, even past the picture's end.
  if (stream.KnownSize() > kMaxPictureFileBytes) throw FileError(name, "too large");
  const PngPull pull = [&stream](std::uint8_t* buffer, std::size_t room) {
    return stream.Read(buffer, room);
  };
  IoState io;
  io.pull = &pull;
  const bool decoded = Decode(io, name, accept, out);
  if (stream.IsStream()) DrainStream(stream);
  return decoded;
}

bool ReadPngMemory(const std::uint8_t* data, std::size_t size, const std::filesystem::path& name,
                   HeaderCheck accept, PngPicture& out) {
  IoState io;
  io.data = data;
  io.size = size;
  return Decode(io, name, accept, out);
}

std::string PngDamage(const std::uint8_t* data, std::size_t size,
                      const std::function<void()>& everyFewRows) {
  IoState io;
  io.data = data;
  io.size = size;
  PngStructs s(PngStructs::kRead, &io);
  ConfigureReader(s.png(), &io);
  std::vector<png_byte> row;
  ReadThroughData d{&row, &everyFewRows};
  if (!RunGuarded(s.png(), s.info(), ReadThroughStep, &d)) return io.message;
  return {};
}

std::string PngDamage(const PngPull& pull, const std::function<void()>& everyFewRows) {
  IoState io;
  io.pull = &pull;
  PngStructs s(PngStructs::kRead, &io);
  ConfigureReader(s.png(), &io);
  std::vector<png_byte> row;
  ReadThroughData d{&row, &everyFewRows};
  if (RunGuarded(s.png(), s.info(), ReadThroughStep, &d)) return {};
  if (io.failure) std::rethrow_exception(io.failure);
  return io.message;
}

std::vector<std::uint8_t> EncodeIndexedPng(const std::filesystem::path& name, int width, int height,
                                           const std::vector<ColorValue>& palette,
                                           const std::vector<std::uint8_t>& pixels) {
  if (width <= 0 || height <= 0 || palette.empty() || palette.size() > 256 ||
      pixels.size() != std::size_t(width) * std::size_t(height)) {
    throw std::invalid_argument("EncodeIndexedPng: bad picture size or palette");
  }
  std::vector<png_color> plte;
  for (const ColorValue c : palette) plte.push_back({RedOf(c), GreenOf(c), BlueOf(c)});
  IndexedData w{pixels.data(), png_uint_32(width), png_uint_32(height), plte.data(),
                int(plte.size())};
  std::vector<std::uint8_t> bytes;
  bytes.reserve(pixels.size() / 2 + 2048);
  IoState io;
  io.sink = &bytes;
  PngStructs s(PngStructs::kWrite, &io);
  png_set_write_fn(s.png(), &io, AppendBytes, FlushNothing);
  if (!RunGuarded(s.png(), s.info(), WriteIndexedStep, &w)) {
    throw FileError(name, "cannot encode PNG: " + std::string(io.message));
  }
  return bytes;
}

void WriteRgbPng(const std::filesystem::path& file, int width, int height,
                 const std::uint8_t* bgrRows, std::size_t rowBytes) {
  if (width <= 0 || height <= 0 || rowBytes < std::size_t(width) * 3) {
    throw std::invalid_argument("WriteRgbPng: bad picture size");
  }
  const WriteData w{bgrRows, rowBytes, png_uint_32(width), png_uint_32(height)};
  WriteWholeFile(file, EncodeRgb(file, w));
}

}  // namespace chromaline
