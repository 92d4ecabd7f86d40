#include "prepare/decode_cost.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <vector>

#include "prepare/bmp_reader.h"

namespace chromaline {

namespace {

using Bytes = PictureBytes;

// Reads numbers of either byte order at given offsets; past the end it yields nothing. A file's
// bytes are read a block at a time, the last block kept: headers are read in runs.
class Reader {
 public:
  Reader(const Bytes& bytes, bool bigEndian) : bytes_(&bytes), big_(bigEndian) {}
  std::optional<std::uint64_t> Get(std::uint64_t at, int size) const {
    if (at > bytes_->size() || std::uint64_t(size) > bytes_->size() - at) return std::nullopt;
    std::uint64_t v = 0;
    for (int i = 0; i < size; ++i) {
      const auto b = Byte(at + std::uint64_t(big_ ? i : size - 1 - i));
      if (!b) return std::nullopt;  // a file cut short since it was opened
      v = (v << 8) | *b;
    }
    return v;
  }
  std::size_t size() const { return bytes_->size(); }

 private:
  static constexpr std::uint64_t kBlockBytes = 4096;

  std::optional<std::uint8_t> Byte(std::uint64_t at) const {
    if (const auto memory = bytes_->memory(); !memory.empty()) return memory[at];
    const std::uint64_t block = at / kBlockBytes * kBlockBytes;
    if (block != blockAt_ || block_.empty()) {
      block_.resize(kBlockBytes);
      block_.resize(bytes_->ReadAt(block, block_.data(), block_.size()));
      blockAt_ = block;
    }
    if (at - block >= block_.size()) return std::nullopt;
    return block_[at - block];
  }

  const Bytes* bytes_;
  bool big_;
  mutable std::vector<std::uint8_t> block_;
  mutable std::uint64_t blockAt_ = 0;
};

int ToInt(std::uint64_t v) { return static_cast<int>(std::min<std::uint64_t>(v, 1u << 30)); }

// A few lines of the width: what a decoder that works row by row holds.
std::uint64_t RowsBytes(std::uint64_t width, std::uint64_t rows, double bytesPerPixel) {
  return WholePictureBytes(width, rows, bytesPerPixel);
}

// --- PNG: the header chunk comes first.
DecodeCost PngCost(const Bytes& bytes) {
  const Reader r(bytes, true);
  DecodeCost cost;
  // Without its header chunk first, the numbers where the size belongs are anything at all.
  constexpr std::uint64_t kIhdr = 0x49484452;  // "IHDR"
  if (const auto first = r.Get(12, 4); first && *first != kIhdr) {
    cost.refusal = "cannot read PNG: its header chunk IHDR does not come first";
    return cost;
  }
  const auto width = r.Get(16, 4), height = r.Get(20, 4), depth = r.Get(24, 1),
             colour = r.Get(25, 1), interlace = r.Get(28, 1);
  if (!width || !height || !depth || !colour || !interlace) return cost;
  cost.width = ToInt(*width);
  cost.height = ToInt(*height);
  const int bands = *colour == 0 ? 1 : *colour == 4 ? 2 : *colour == 2 ? 3 : 4;
  const double bytesPerPixel = bands * (*depth == 16 ? 2.0 : 1.0);
  if (*interlace != 0) {
    cost.memory = WholePictureBytes(*width, *height, bytesPerPixel);
    cost.why =
        std::string("an interlaced") + (*depth == 16 ? " 16-bit" : "") + " PNG is decoded whole";
  } else {
    cost.memory = RowsBytes(*width, 16, bytesPerPixel);
    cost.why = "rows of the PNG";
  }
  return cost;
}

// --- JPEG: the frame header names the size and the sampling; progressive pictures, and
// pictures whose first scan holds only some of the components, keep every coefficient.
bool IsFrameMarker(std::uint64_t m) {
  return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

bool IsProgressive(std::uint64_t m) { return m == 0xC2 || m == 0xC6 || m == 0xCA || m == 0xCE; }

struct JpegFrame {
  std::uint64_t marker = 0;
  std::uint64_t width = 0, height = 0;
  std::uint64_t components = 0;
  std::uint64_t blocks = 0;  // 8x8 blocks of all components
  std::uint64_t maxV = 1;
};

std::optional<JpegFrame> ReadFrame(const Reader& r, std::uint64_t at, std::uint64_t marker) {
  JpegFrame f;
  f.marker = marker;
  const auto height = r.Get(at + 1, 2), width = r.Get(at + 3, 2), n = r.Get(at + 5, 1);
  if (!height || !width || !n || *n == 0) return std::nullopt;
  f.width = *width;
  f.height = *height;
  f.components = *n;
  std::uint64_t maxH = 1, maxV = 1;
  for (std::uint64_t i = 0; i < *n; ++i) {
    const auto hv = r.Get(at + 7 + 3 * i, 1);
    if (!hv) return std::nullopt;
    maxH = std::max<std::uint64_t>(maxH, std::max<std::uint64_t>(*hv >> 4, 1));
    maxV = std::max<std::uint64_t>(maxV, std::max<std::uint64_t>(*hv & 15, 1));
  }
  for (std::uint64_t i = 0; i < *n; ++i) {
    const std::uint64_t hv = *r.Get(at + 7 + 3 * i, 1);
    const std::uint64_t h = std::max<std::uint64_t>(hv >> 4, 1),
                        v = std::max<std::uint64_t>(hv & 15, 1);
    const std::uint64_t across = (f.width * h + maxH - 1) / maxH,
                        down = (f.height * v + maxV - 1) / maxV;
    f.blocks += ((across + 7) / 8 + h) * ((down + 7) / 8 + v);
  }
  f.maxV = maxV;
  return f;
}

DecodeCost JpegCost(const Bytes& bytes) {
  const Reader r(bytes, true);
  DecodeCost cost;
  std::optional<JpegFrame> frame;
  std::uint64_t at = 2;
  while (true) {
    const auto ff = r.Get(at, 1), marker = r.Get(at + 1, 1);
    if (!ff || !marker || *ff != 0xFF) return cost;
    if (*marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    const auto length = r.Get(at + 2, 2);
    if (!length || *length < 2) return cost;
    if (IsFrameMarker(*marker) && !frame) frame = ReadFrame(r, at + 4, *marker);
    if (*marker == 0xDA) break;  // the first scan: what follows is image data
    at += 2 + *length;
  }
  if (!frame || frame->width == 0 || frame->height == 0) return cost;
  cost.width = ToInt(frame->width);
  cost.height = ToInt(frame->height);
  const auto scanComponents = r.Get(at + 4, 1);
  const bool progressive = IsProgressive(frame->marker);
  if (progressive || (scanComponents && *scanComponents < frame->components)) {
    cost.memory = frame->blocks * 64 * 2;  // 16-bit coefficients
    cost.why = progressive ? "a progressive JPEG keeps the whole picture's coefficients"
                           : "a JPEG of several scans keeps the whole picture's coefficients";
  } else {
    cost.memory = RowsBytes(frame->width, 8 * frame->maxV * 2, double(frame->components));
    cost.why = "rows of the JPEG";
  }
  return cost;
}

// --- TIFF: the first directory says the size, the layout in tiles or strips and the sample
// size; the chain of directories says how many pages there are.
struct TiffLayout {
  bool big = false;
  Reader reader;
  std::uint64_t Get(std::uint64_t at, int size, std::uint64_t fallback = 0) const {
    return reader.Get(at, size).value_or(fallback);
  }
  int OffsetSize() const { return big ? 8 : 4; }
  int EntrySize() const { return big ? 20 : 12; }
  int CountSize() const { return big ? 8 : 2; }
};

struct TiffEntry {
  std::uint64_t count = 0;
  std::uint64_t first = 0;  // the first value (read where it is, inline or at its offset)
  std::uint64_t where = 0;  // where the values are
  int size = 0;             // bytes a value
};

int TypeSize(std::uint64_t type) {
  switch (type) {
    case 1:
    case 2:
    case 6:
    case 7:
      return 1;
    case 3:
    case 8:
      return 2;
    case 4:
    case 9:
    case 13:
      return 4;
    case 16:
    case 17:
    case 18:
      return 8;
    default:
      return 0;
  }
}

std::optional<TiffEntry> ReadEntry(const TiffLayout& t, std::uint64_t at) {
  const auto type = t.reader.Get(at + 2, 2);
  const auto count = t.reader.Get(at + 4, t.OffsetSize());
  if (!type || !count) return std::nullopt;
  const int size = TypeSize(*type);
  if (size == 0 || size > 8) return std::nullopt;
  const std::uint64_t valueAt = at + 4 + std::uint64_t(t.OffsetSize());
  const bool inline_ = *count * std::uint64_t(size) <= std::uint64_t(t.OffsetSize());
  const std::uint64_t where = inline_ ? valueAt : t.Get(valueAt, t.OffsetSize(), ~0ull);
  TiffEntry e;
  e.count = *count;
  e.first = t.Get(where, size);
  e.where = where;
  e.size = size;
  return e;
}

struct TiffDirectory {
  std::uint64_t width = 0, height = 0, samples = 1, bits = 1, planes = 1;
  std::uint64_t tileWidth = 0, tileHeight = 0, rowsPerStrip = 0;
  std::uint64_t pieces = 0;  // tile or strip offsets listed
  TiffEntry offsets;         // the longest list of them
  std::uint64_t next = 0;    // offset of the next directory, 0 for none
};

std::optional<TiffDirectory> ReadDirectory(const TiffLayout& t, std::uint64_t at) {
  const auto entries = t.reader.Get(at, t.CountSize());
  if (!entries) return std::nullopt;
  TiffDirectory d;
  const std::uint64_t first = at + std::uint64_t(t.CountSize());
  const std::uint64_t listed = std::min<std::uint64_t>(*entries, t.reader.size());
  for (std::uint64_t i = 0; i < listed; ++i) {
    const std::uint64_t entryAt = first + i * std::uint64_t(t.EntrySize());
    const auto tag = t.reader.Get(entryAt, 2);
    if (!tag) return std::nullopt;
    const std::optional<TiffEntry> e = ReadEntry(t, entryAt);
    if (!e) continue;
    switch (*tag) {
      case 256:
        d.width = e->first;
        break;
      case 257:
        d.height = e->first;
        break;
      case 258:
        d.bits = e->first;
        break;
      case 277:
        d.samples = e->first;
        break;
      case 278:
        d.rowsPerStrip = e->first;
        break;
      case 284:
        d.planes = e->first;
        break;
      case 322:
        d.tileWidth = e->first;
        break;
      case 323:
        d.tileHeight = e->first;
        break;
      case 273:
      case 324:
        d.pieces = std::max(d.pieces, e->count);
        if (e->count >= d.offsets.count) d.offsets = *e;
        break;
      default:
        break;
    }
  }
  d.next = t.Get(first + listed * std::uint64_t(t.EntrySize()), t.OffsetSize());
  return d;
}

// How many distinct places the pieces' data starts at (pieces with no data left out).
std::uint64_t DistinctOffsets(const TiffLayout& t, const TiffEntry& offsets) {
  std::vector<std::uint64_t> at;
  at.reserve(offsets.count);
  for (std::uint64_t i = 0; i < offsets.count; ++i) {
    const std::uint64_t o = t.Get(offsets.where + i * std::uint64_t(offsets.size), offsets.size);
    if (o != 0) at.push_back(o);
  }
  std::sort(at.begin(), at.end());
  return std::uint64_t(std::unique(at.begin(), at.end()) - at.begin());
}

std::uint64_t Ceil(std::uint64_t a, std::uint64_t b) { return b == 0 ? 0 : (a + b - 1) / b; }

DecodeCost TiffCost(const Bytes& bytes) {
  DecodeCost cost;
  if (bytes.size() < 8) return cost;
  const bool bigEndian = Reader(bytes, true).Get(0, 1) == 'M';
  TiffLayout t{Reader(bytes, bigEndian).Get(2, 2).value_or(0) == 43, Reader(bytes, bigEndian)};
  const std::uint64_t firstAt = t.Get(t.big ? 8 : 4, t.OffsetSize());
  const std::optional<TiffDirectory> d = ReadDirectory(t, firstAt);
  if (!d || d->width == 0 || d->height == 0) return cost;
  cost.width = ToInt(d->width);
  cost.height = ToInt(d->height);
  // Pages: follow the chain as the decoder's count does, which stops at a loop.
  int pages = 1;
  std::set<std::uint64_t> seen{firstAt};
  for (std::uint64_t next = d->next; next != 0 && pages <= kMaxTiffPages; ++pages) {
    if (!seen.insert(next).second) break;
    const auto entries = t.reader.Get(next, t.CountSize());
    if (!entries) break;
    next = t.Get(next + std::uint64_t(t.CountSize()) + *entries * std::uint64_t(t.EntrySize()),
                 t.OffsetSize());
  }
  if (pages > kMaxTiffPages) {
    cost.refusal = "the TIFF holds more than " + std::to_string(kMaxTiffPages) + " pages";
    return cost;
  }
  const double bytesPerPixel = double(std::min<std::uint64_t>(d->samples, 16)) *
                               double(std::min<std::uint64_t>(d->bits, 64)) / 8.0;
  const std::uint64_t planes = d->planes == 2 ? std::min<std::uint64_t>(d->samples, 16) : 1;
  std::uint64_t pieces = 0;
  if (d->tileWidth > 0 && d->tileHeight > 0) {
    pieces = Ceil(d->width, d->tileWidth) * Ceil(d->height, d->tileHeight) * planes;
    // A row of tiles and the tile being decoded.
    cost.memory =
        WholePictureBytes(std::max(d->width, d->tileWidth), d->tileHeight, bytesPerPixel) * 2;
    cost.why = "a row of " + std::to_string(d->tileWidth) + " x " + std::to_string(d->tileHeight) +
               " TIFF tiles";
  } else {
    const std::uint64_t rows =
        d->rowsPerStrip == 0 ? d->height : std::min(d->rowsPerStrip, d->height);
    pieces = Ceil(d->height, rows) * planes;
    cost.memory = WholePictureBytes(d->width, rows, bytesPerPixel) * 2;
    cost.why = "a TIFF strip of " + std::to_string(rows) + (rows == 1 ? " row" : " rows");
  }
  pieces = std::max(pieces, d->pieces);
  const bool tiled = d->tileWidth > 0 && d->tileHeight > 0;
  const std::uint64_t most = tiled ? kMaxTiffTiles : kMaxTiffStrips;
  if (pieces > most) {
    cost.refusal = "the TIFF is cut into " + std::to_string(pieces) +
                   (tiled ? " tiles" : " strips") + "; at most " + std::to_string(most) +
                   " are read";
    return cost;
  }
  // Pieces that all point at one stored piece make a small file decode for long: each is
  // inflated again. Writers share data only between a few empty pieces, if at all.
  const std::uint64_t distinct = DistinctOffsets(t, d->offsets);
  if (d->offsets.count >= kMinSharedTiffPieces && distinct * 2 < d->offsets.count) {
    cost.refusal = "the TIFF's " + std::to_string(d->offsets.count) +
                   (tiled ? " tiles" : " strips") + " share " + std::to_string(distinct) +
                   " stored " + (distinct == 1 ? "piece" : "pieces") + " of data";
  }
  return cost;
}

// Our own reader holds the picture whole as R, G, B bytes.
DecodeCost BmpCost(std::span<const std::uint8_t> bytes) {
  // Held in memory for our reader (PictureSource reads a BMP whole before judging it).
  DecodeCost cost;
  try {
    const BmpSize size = ReadBmpSize(bytes);
    cost.width = size.width;
    cost.height = size.height;
    cost.memory = WholePictureBytes(std::uint64_t(size.width), std::uint64_t(size.height), 3.0);
    cost.why = "a BMP is decoded whole";
  } catch (const BmpError& e) {
    cost.refusal = e.what();
  }
  return cost;
}

}  // namespace

std::uint64_t WholePictureBytes(std::uint64_t width, std::uint64_t height, double bytesPerPixel) {
  const double bytes = double(width) * double(height) * bytesPerPixel;
  return bytes >= 1e18 ? std::uint64_t{1'000'000'000'000'000'000} : std::uint64_t(std::ceil(bytes));
}

DecodeCost EstimateDecodeCost(PictureFormat format, std::span<const std::uint8_t> bytes) {
  return EstimateDecodeCost(format, PictureBytes(bytes));
}

DecodeCost EstimateDecodeCost(PictureFormat format, const PictureBytes& bytes) {
  switch (format) {
    case PictureFormat::kPng:
      return PngCost(bytes);
    case PictureFormat::kJpeg:
      return JpegCost(bytes);
    case PictureFormat::kTiff:
      return TiffCost(bytes);
    case PictureFormat::kBmp:
      return BmpCost(bytes.memory());
    case PictureFormat::kGif:
    case PictureFormat::kWebP:
      break;  // decoded whole: the decoder's header step gives the size (WholePictureBytes)
  }
  return {};
}

std::string OverBudgetProblem(const DecodeCost& cost, std::uint64_t budget) {
  constexpr std::uint64_t kMb = std::uint64_t{1} << 20;
  return "the picture would take about " + std::to_string((cost.memory + kMb - 1) / kMb) +
         " MB to decode (" + cost.why + "); at most " + std::to_string(budget / kMb) +
         " MB are used for one picture";
}

}  // namespace chromaline
