#pragma once
// The two fuzz cases, shared by the libFuzzer targets and by the test that replays every kept
// input of tests/crashers. A broken invariant throws std::logic_error: libFuzzer reports the
// uncaught exception as a crash, GoogleTest as a failed test.
//
// Conversion input, byte by byte:
//   n, then n pairs (command, argument)  parameters' values, applied as the window allows them
//   1 byte                               window start, 0..kCaseRows + 7
//   1 byte                               window rows, 1..kCaseWindowLines
//   the rest                             a PNG file when it starts with 0x89 "PNG", else a
//                                        picture description (DescribedPicture below)

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/parameters.h"
#include "app/run_request.h"
#include "base/file_error.h"
#include "convert/conversion_run.h"
#include "output/file_names.h"
#include "output/intermediate_files.h"
#include "output/target_file.h"
#include "settings/settings.h"
#include "source/png_reader.h"
#include "source/source_picture.h"
#include "support/png_chunks.h"
#include "support/temp_dir.h"

namespace chromaline::fuzz {

// `what` is a view, so a check in a loop over every pixel makes no string unless it fails.
inline void Require(bool condition, std::string_view what) {
  if (!condition) throw std::logic_error("broken invariant: " + std::string(what));
}

// Reads the fuzz input front to back; past its end every byte reads as 0.
class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> data) : data_(data) {}
  std::uint8_t Byte() { return pos_ < data_.size() ? data_[pos_++] : 0; }
  std::uint16_t Word() {
    const int high = Byte();  // two statements: the order of the reads must be fixed
    return static_cast<std::uint16_t>((high << 8) | Byte());
  }
  std::span<const std::uint8_t> Rest() const { return data_.subspan(std::min(pos_, data_.size())); }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
};

inline void WriteFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

inline std::uintmax_t FileSize(const std::filesystem::path& file) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  return ec ? 0 : size;
}

// What a fuzz case works with: a folder for its files and a preview bitmap. Made once per
// process (a fresh 1.5 MB bitmap per input would cost more than the case itself).
struct Workspace {
  test::TempDir dir;
  PreviewBitmap preview;
  int drawnRows = kMaxSourceHeight;  // rows of `preview` the last case may have drawn

  // Black again where the last case drew, which is all a run needs.
  void ClearPreview() {
    for (int y = 0; y < drawnRows; ++y) std::fill_n(preview.Row(y), PreviewBitmap::kRowBytes, 0);
    drawnRows = kMaxSourceHeight;  // until a case tells how much it drew
  }
};

// The values of the parameter registry, applied under the enabling rules of the window's menus,
// so that the fuzzer reaches exactly the settings a user can reach. A disabled command does
// nothing. A command byte picks the parameter, its argument the entry or number.
class WindowCommands {
 public:
  void Apply(Settings& s, std::uint8_t command, std::uint8_t argument) {
    const app::Parameter& p = app::kParameters[command % std::size(app::kParameters)];
    switch (p.kind) {
      case app::ParameterKind::Choice:
        session_.Execute(p, argument % app::ChoiceCount(p), s);
        break;
      case app::ParameterKind::Switch:
        session_.Execute(p, 0, s);
        break;
      // A small effort keeps a case fast; the search's paths are the same.
      case app::ParameterKind::SwitchWithNumber:
        session_.Execute(p, 0, s);
        s.*p.number = 1 + std::uint64_t{argument};
        break;
      case app::ParameterKind::Number:
        session_.Execute(p, 1 + std::uint64_t{argument}, s);
        break;
    }
  }

 private:
  app::WindowSession session_;
};

// Fills `to` with `pattern` over and over (leaves it as it is when `pattern` is empty), a
// copy at a time rather than byte by byte: this code counts every comparison for the fuzzer.
inline void RepeatOver(std::span<const std::uint8_t> pattern, std::span<std::uint8_t> to) {
  if (pattern.empty()) return;
  for (std::size_t at = 0; at < to.size(); at += pattern.size()) {
    std::copy_n(pattern.begin(), std::min(pattern.size(), to.size() - at), to.begin() + at);
  }
}

// An 8-bit indexed (or greyscale, when `palette` is empty) PNG of width x height.
inline std::vector<std::uint8_t> EncodePicture(std::uint32_t width, std::uint32_t height,
                                               const std::vector<std::uint8_t>& palette,
                                               std::optional<std::uint32_t> gamma, bool interlaced,
                                               const std::vector<std::uint8_t>& pixels) {
  using namespace test;
  std::vector<Bytes> chunks = {
      Chunk("IHDR", Ihdr(width, height, 8, palette.empty() ? 0 : 3, interlaced))};
  if (gamma) chunks.push_back(Chunk("gAMA", BigEndian32(*gamma)));
  if (!palette.empty()) chunks.push_back(Chunk("PLTE", palette));
  chunks.push_back(Chunk("IDAT", Store(ScanLines(width, height, pixels, interlaced))));
  chunks.push_back(Chunk("IEND"));
  return PngFile(chunks);
}

// A case converts a window of at most kCaseWindowLines rows of a picture of at most kCaseRows:
// each converted row costs the offset search's six trials and Refine's passes, and every row of
// the picture is drawn, counted and compared, so a case stays near a millisecond under the
// sanitizers. The window ends inside the picture or with it; blank lines fill the files' 240.
inline constexpr int kCaseWindowLines = 2;
inline constexpr std::uint32_t kCaseRows = 8;

// A picture description, encoded into a valid PNG (stored, not compressed) so that the fuzzer
// spends its time in the conversion rather than in the coder:
//   flags   bit 0 greyscale, bit 1 gAMA follows, bit 2 Adam7
//   height  1 byte (1..kCaseRows)
//   gamma   2 bytes when bit 1 is set (16..65551)
//   count   palette entries - 1 (indexed only), then 3 bytes per entry
//   pixels  the rest, repeated over the 320 x height picture (all 0 when empty); indices
//           beyond the palette are kept
inline std::vector<std::uint8_t> DescribedPicture(ByteReader& in) {
  const std::uint8_t flags = in.Byte();
  const std::uint32_t height = 1u + in.Byte() % kCaseRows;
  std::optional<std::uint32_t> gamma;
  if (flags & 2) gamma = 16u + in.Word();
  std::vector<std::uint8_t> palette;
  if (!(flags & 1)) {
    const int count = 1 + in.Byte();
    for (int i = 0; i < 3 * count; ++i) palette.push_back(in.Byte());
  }
  std::vector<std::uint8_t> pixels(std::size_t{height} * kSourceWidth, 0);
  RepeatOver(in.Rest(), pixels);
  return EncodePicture(kSourceWidth, height, palette, gamma, (flags & 4) != 0, pixels);
}

// Loader: the picture is decoded from memory under a permissive size check (so odd widths
// reach the row decoder too), then loaded through the file like every run loads it.
inline void LoaderCase(std::span<const std::uint8_t> data, Workspace& work) {
  PngPicture decoded;
  const auto anySmallPicture = [](const PngHeader& h) {
    return h.width >= 1 && h.width <= 1024 && h.height >= 1 && h.height <= 2048;
  };
  try {
    if (ReadPngMemory(data.data(), data.size(), "memory.png", anySmallPicture, decoded)) {
      const PngHeader& h = decoded.header;
      Require(BitsPerPixel(h.colorType, h.bitDepth) == 8, "decoded picture has 8 bits per pixel");
      Require(decoded.pixels.size() == std::size_t{h.width} * h.height, "one byte per pixel");
      Require(decoded.palette.size() <= 256, "at most 256 palette entries");
      Require(h.colorType != 0 || decoded.palette.size() == 256, "greyscale gets the grey ramp");
    }
  } catch (const FileError& e) {
    Require(e.file() == "memory.png", "decode errors name the picture");
  }

  const std::filesystem::path file = work.dir / "picture.png";
  WriteFile(file, data);
  SourcePicture picture;
  try {
    if (LoadSourcePicture(file, Settings{}, work.preview, picture) != LoadStatus::Loaded) return;
  } catch (const FileError& e) {
    Require(e.file() == file, "load errors name the picture");
    return;
  }
  Require(picture.height >= 1 && picture.height <= kMaxSourceHeight, "height 1 to 1600");
  Require(picture.pixels.size() == std::size_t(picture.height) * kSourceWidth, "320 per row");
  std::uint64_t counted = 0;
  for (const std::uint32_t n : picture.ColorHistogram) counted += n;
  Require(counted == picture.pixels.size(), "histogram counts every pixel");
}

// Checks what a finished run must have given: four files of the right sizes that agree with
// each other.
inline void CheckFinishedRun(const RunResult& r, const Settings& s, const RunFiles& files,
                             int windowLines) {
  Require(r.windowEnd == std::min(r.windowStart + windowLines, r.pictureHeight),
          "the window ends after its rows or with the picture");
  const std::vector<std::uint8_t>& mic = files.bitmap;
  const std::vector<std::uint8_t>& rcl = files.raster;
  Require(mic.size() == kBitmapFileSize, "output.mic size");
  // The byte checks fold the bytes together rather than compare each one: this code counts
  // every comparison for the fuzzer, and output.rcl alone can hold 67,000 bytes.
  static constexpr std::array<std::uint8_t, kBitmapFileSize> kBlank{};
  const std::size_t converted = std::size_t(r.windowEnd - r.windowStart) * kBitmapLineBytes;
  Require(
      std::equal(mic.begin() + static_cast<std::ptrdiff_t>(converted), mic.end(), kBlank.begin()),
      "lines below the window are blank");
  Require(rcl.size() == RasterFileSize(s), "output.rcl size");
  const auto header = RasterHeader(s);
  Require(std::equal(header.begin(), header.end(), rcl.begin()), "output.rcl header");
  const int oddBits = std::accumulate(rcl.begin() + kRasterHeaderSize, rcl.end(), 0,
                                      [](int bits, std::uint8_t c) { return bits | (c & 1); });
  Require(oddBits == 0, "Atari colour numbers are even");
  if (s.PixelMode == PixelModes::kNineColours) {
    static constexpr auto kNinePixels = [] {
      std::array<std::uint8_t, 256> ok{};
      for (int b = 0; b < 256; ++b) ok[b] = (b >> 4) <= 8 && (b & 15) <= 8;
      return ok;
    }();
    const int allOk = std::accumulate(mic.begin(), mic.end(), 1,
                                      [](int all, std::uint8_t b) { return all & kNinePixels[b]; });
    Require(allOk == 1, "9-colour pixels are 0 to 8");
  }
  Require(files.target.size() == kTargetFileSize, "output.mch size");
  const std::size_t bmpRow = kSourceWidth * 3;
  Require(files.difference.size() == 54 + bmpRow * std::size_t(r.pictureHeight),
          "output_diff.bmp size");
}

// The name a conversion case's picture goes by.
inline constexpr const char* kCasePicture = "picture.png";

// The picture of a conversion case, decoded from memory as a file of it would be loaded.
inline app::PictureSource DecodedPicture(std::span<const std::uint8_t> png) {
  PngPicture decoded;
  // Taller pictures are refused like any of the wrong size (the loader's own limit is fuzzed
  // by the loader's target).
  const auto sourceSized = [](const PngHeader& h) {
    return h.width == kSourceWidth && h.height >= 1 && h.height <= kCaseRows;
  };
  // A refused header leaves `decoded` empty, which the load refuses as a wrong size.
  ReadPngMemory(png.data(), png.size(), kCasePicture, sourceSized, decoded);
  return app::PictureSource(std::move(decoded), kCasePicture);
}

// Conversion: window commands, a window start and a picture, then one whole run, its files
// kept in memory (a case writes no file, so that many thousand run a minute).
inline void ConversionCase(std::span<const std::uint8_t> data, Workspace& work) {
  ByteReader in(data);
  Settings settings;
  WindowCommands commands;
  for (int n = in.Byte() % 17; n > 0; --n) {
    const std::uint8_t command = in.Byte();
    commands.Apply(settings, command, in.Byte());
  }
  // A few starts lie below the tallest picture, so that a refused window is reached too.
  const int windowStart = in.Byte() % (kCaseRows + 8);
  const int windowLines = 1 + in.Byte() % kCaseWindowLines;
  const std::span<const std::uint8_t> rest = in.Rest();
  const bool rawPng =
      rest.size() >= 4 && rest[0] == 0x89 && rest[1] == 'P' && rest[2] == 'N' && rest[3] == 'G';

  work.ClearPreview();
  RunResult result;
  RunFiles files;
  try {
    std::vector<std::uint8_t> described;
    if (!rawPng) described = DescribedPicture(in);
    app::PictureSource picture =
        DecodedPicture(rawPng ? rest : std::span<const std::uint8_t>(described));
    app::RunRequest request{std::move(picture), settings, windowStart, RunTargets::InMemory(files)};
    request.windowLines = windowLines;
    request.refineThreads = 1;  // a thread started per case would cost more than the case
    result = app::Run(request, work.preview);
    settings = request.settings;
    // A run draws the picture's rows and nothing below them; a refused one draws nothing.
    work.drawnRows = result.status == RunStatus::PictureRefused ? 0 : result.pictureHeight;
  } catch (const FileError& e) {
    // Only a damaged picture may fail.
    Require(rawPng && e.file() == kCasePicture, std::string("unexpected error: ") + e.what());
    return;
  }
  Require(rawPng || result.status != RunStatus::PictureRefused, "a described picture loads");
  if (result.status == RunStatus::PictureRefused) return;
  Require((result.status == RunStatus::WindowBelowPicture) == (windowStart > result.pictureHeight),
          "only a window below the picture is refused");
  if (result.status == RunStatus::Converted) CheckFinishedRun(result, settings, files, windowLines);
}

}  // namespace chromaline::fuzz
