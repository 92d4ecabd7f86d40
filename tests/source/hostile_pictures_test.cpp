// Hostile and damaged pictures and the outcome each must get from the loader, named pipes and
// pipes read once, and every input kept in tests/crashers decoded again. Bad CRCs in IHDR, PLTE and
// the first IDAT, a missing PLTE, a PLTE of 300 entries, a zero width, cuts inside IHDR and IDAT,
// an empty file and a folder given as the picture are in png_reader_test.cpp and
// source_picture_test.cpp.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/file_error.h"
#include "fuzz/fuzz_cases.h"
#include "source/source_picture.h"
#include "support/fed_stream.h"
#include "support/png_chunks.h"
#include "support/temp_dir.h"

namespace chromaline {
namespace {

using test::Bytes;
using test::Chunk;
using test::Deflate;
using test::Ihdr;
using test::PngFile;
using test::ScanLines;

enum class Outcome { Loaded, NotPng, Unsupported, DecodeError };

std::string OutcomeName(Outcome o) {
  constexpr const char* kNames[] = {"loaded", "not PNG", "unsupported", "decode error"};
  return kNames[static_cast<int>(o)];
}

Outcome OutcomeOf(LoadStatus status) {
  if (status == LoadStatus::NotPng) return Outcome::NotPng;
  return status == LoadStatus::Unsupported ? Outcome::Unsupported : Outcome::Loaded;
}

// Index (x * 7 + y * 13) modulo `colours`: every row different, neighbours different.
Bytes Pixels(std::uint32_t height, int colours = 16) {
  Bytes pixels(std::size_t{height} * kSourceWidth);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < kSourceWidth; ++x) {
      pixels[y * kSourceWidth + x] = static_cast<std::uint8_t>((x * 7 + y * 13) % colours);
    }
  }
  return pixels;
}

Bytes Rows(std::uint32_t height, bool interlaced = false, int colours = 16) {
  return ScanLines(kSourceWidth, height, Pixels(height, colours), interlaced);
}

Bytes Palette(int entries) {
  Bytes rgb;
  for (int i = 0; i < entries; ++i) rgb.insert(rgb.end(), {std::uint8_t(i * 15), 40, 200});
  return rgb;
}

Bytes BadCrc(Bytes chunk) {
  chunk.back() ^= 0x01;
  return chunk;
}

Bytes Cut(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A compressed ancillary chunk (zTXt, iCCP) whose stream expands to 1 GiB.
Bytes CompressedChunkBomb(const char* type, const char* keyword) {
  Bytes data(keyword, keyword + std::char_traits<char>::length(keyword) + 1);
  data.push_back(0);  // compression method: deflate
  const Bytes stream = test::DeflateBomb({}, 1024);
  return Chunk(type, Concat(data, stream));
}

// The rows of a 320 x 4 picture and then 1 GiB of zeros, in IDAT chunks of 8 KiB each.
Bytes BombInChunks(const Bytes& rows) {
  const Bytes stream = test::DeflateBomb(rows, 1024);
  std::vector<Bytes> chunks = {Chunk("IHDR", Ihdr(kSourceWidth, 4)), Chunk("PLTE", Palette(16))};
  for (std::size_t at = 0; at < stream.size(); at += 8192) {
    const std::size_t end = std::min(stream.size(), at + 8192);
    chunks.push_back(Chunk("IDAT", Bytes(stream.begin() + at, stream.begin() + end)));
  }
  chunks.push_back(Chunk("IEND"));
  return PngFile(chunks);
}

// The pieces of a good 320 x 4 indexed picture.
const Bytes kIhdr = Chunk("IHDR", Ihdr(kSourceWidth, 4));
const Bytes kPlte = Chunk("PLTE", Palette(16));
const Bytes kIdat = Chunk("IDAT", Deflate(Rows(4)));
const Bytes kIend = Chunk("IEND");

struct HostileCase {
  std::string name;
  Bytes bytes;
  Outcome outcome;
  std::uint32_t height = 4;  // of a loaded picture, whose pixels are Pixels(height, colours)
  int colours = 16;
};

std::vector<HostileCase> CrcCases() {
  const Bytes idat = Deflate(Rows(4));
  const Bytes firstHalf(idat.begin(), idat.begin() + idat.size() / 2);
  const Bytes secondHalf(idat.begin() + idat.size() / 2, idat.end());
  return {
      // Damaged ancillary chunks are dropped, as PNG decoders do; the picture still loads.
      {"bad CRC in gAMA",
       PngFile({kIhdr, BadCrc(Chunk("gAMA", test::BigEndian32(45455))), kPlte, kIdat, kIend}),
       Outcome::Loaded},
      {"bad CRC in tEXt",
       PngFile({kIhdr, BadCrc(Chunk("tEXt", Bytes{'a', 0, 'b'})), kPlte, kIdat, kIend}),
       Outcome::Loaded},
      {"bad CRC in tRNS",
       PngFile({kIhdr, kPlte, BadCrc(Chunk("tRNS", Bytes{0, 255})), kIdat, kIend}),
       Outcome::Loaded},
      // Damaged critical chunks make the file undecodable, wherever they are.
      {"bad CRC in the second IDAT",
       PngFile({kIhdr, kPlte, Chunk("IDAT", firstHalf), BadCrc(Chunk("IDAT", secondHalf)), kIend}),
       Outcome::DecodeError},
      {"bad CRC in IEND", PngFile({kIhdr, kPlte, kIdat, BadCrc(kIend)}), Outcome::DecodeError},
      {"unknown critical chunk", PngFile({kIhdr, Chunk("CRIT", Bytes{1}), kPlte, kIdat, kIend}),
       Outcome::DecodeError},
      // A decoder must refuse a critical chunk it does not know, also after the image data;
      // an unknown ancillary chunk there is skipped.
      {"unknown critical chunk between the image data and IEND",
       PngFile({kIhdr, kPlte, kIdat, Chunk("ZZZZ", Bytes{1}), kIend}), Outcome::DecodeError},
      {"empty unknown critical chunk between the image data and IEND",
       PngFile({kIhdr, kPlte, kIdat, Chunk("ZZZZ"), kIend}), Outcome::DecodeError},
      {"unknown ancillary chunk between the image data and IEND",
       PngFile({kIhdr, kPlte, kIdat, Chunk("zZZZ", Bytes{1}), kIend}), Outcome::Loaded},
      {"tEXt and a late gAMA between the image data and IEND",
       PngFile({kIhdr, kPlte, kIdat, Chunk("tEXt", Bytes{'a', 0, 'b'}),
                Chunk("gAMA", test::BigEndian32(45455)), kIend}),
       Outcome::Loaded},
  };
}

std::vector<HostileCase> TruncationCases() {
  const Bytes good = PngFile({kIhdr, Chunk("gAMA", test::BigEndian32(45455)), kPlte, kIdat, kIend});
  const std::size_t plteAt = 8 + kIhdr.size() + 16;
  const Bytes interlaced = PngFile({Chunk("IHDR", Ihdr(kSourceWidth, 9, 8, 3, true)), kPlte,
                                    Chunk("IDAT", Deflate(Rows(9, true))), kIend});
  return {
      {"cut inside gAMA", Cut(good, 8 + kIhdr.size() + 10), Outcome::DecodeError},
      {"cut inside PLTE's length", Cut(good, plteAt + 2), Outcome::DecodeError},
      {"cut inside PLTE's data", Cut(good, plteAt + 8 + 20), Outcome::DecodeError},
      {"cut inside PLTE's CRC", Cut(good, plteAt + kPlte.size() - 2), Outcome::DecodeError},
      {"cut inside an interlaced IDAT", Cut(interlaced, interlaced.size() - kIend.size() - 30),
       Outcome::DecodeError},
      {"cut inside IEND", Cut(good, good.size() - 2), Outcome::DecodeError},
  };
}

std::vector<HostileCase> PaletteCases() {
  return {
      {"PLTE after IDAT", PngFile({kIhdr, kIdat, kPlte, kIend}), Outcome::DecodeError},
      {"two PLTE chunks", PngFile({kIhdr, kPlte, kPlte, kIdat, kIend}), Outcome::DecodeError},
      {"PLTE of no entries", PngFile({kIhdr, Chunk("PLTE"), kIdat, kIend}), Outcome::DecodeError},
      {"PLTE not a whole number of entries",
       PngFile({kIhdr, Chunk("PLTE", Cut(Palette(17), 49)), kIdat, kIend}), Outcome::DecodeError},
      {"4-bit picture with 17 palette entries",
       PngFile({Chunk("IHDR", Ihdr(kSourceWidth, 4, 4)), Chunk("PLTE", Palette(17)),
                Chunk("IDAT", Deflate(Bytes(4 * 161, 0))), kIend}),
       Outcome::Unsupported},
      // Indices past a short palette read as black, like the entries the palette lacks.
      {"pixels beyond a 16-entry palette",
       PngFile({kIhdr, kPlte, Chunk("IDAT", Deflate(Rows(4, false, 256))), kIend}), Outcome::Loaded,
       4, 256},
      {"greyscale picture with a PLTE",
       PngFile({Chunk("IHDR", Ihdr(kSourceWidth, 4, 8, 0)), kPlte, kIdat, kIend}), Outcome::Loaded},
  };
}

std::vector<HostileCase> CompressionCases() {
  Bytes badFilter = Rows(4);
  badFilter[kSourceWidth + 1] = 5;  // the filter byte of row 1
  const Bytes rows = Rows(4);
  return {
      {"zlib stream that ends before the last row",
       PngFile({kIhdr, kPlte, Chunk("IDAT", Deflate(Cut(rows, 3 * (kSourceWidth + 1)))), kIend}),
       Outcome::DecodeError},
      {"zlib stream cut off without its end",
       PngFile({kIhdr, kPlte, Chunk("IDAT", Cut(Deflate(rows), Deflate(rows).size() / 2)), kIend}),
       Outcome::DecodeError},
      {"bad filter type", PngFile({kIhdr, kPlte, Chunk("IDAT", Deflate(badFilter)), kIend}),
       Outcome::DecodeError},
      // A little data past the last row is tolerated, as PNG decoders do; a stream that goes on
      // for megabytes is a decompression bomb and refused before it is inflated.
      {"zlib stream that expands a little past the picture",
       PngFile({kIhdr, kPlte, Chunk("IDAT", Deflate(Concat(rows, Rows(40)))), kIend}),
       Outcome::Loaded},
      {"zlib stream that expands to 1 GiB",
       PngFile({kIhdr, kPlte, Chunk("IDAT", test::DeflateBomb(rows, 1024)), kIend}),
       Outcome::DecodeError},
      {"zlib stream that expands to 1 GiB, in many IDAT chunks", BombInChunks(rows),
       Outcome::DecodeError},
      // Compressed ancillary chunks are skipped unread.
      {"zTXt that expands to 1 GiB",
       PngFile({kIhdr, CompressedChunkBomb("zTXt", "Comment"), kPlte, kIdat, kIend}),
       Outcome::Loaded},
      {"iCCP that expands to 1 GiB",
       PngFile({kIhdr, CompressedChunkBomb("iCCP", "icc"), kPlte, kIdat, kIend}), Outcome::Loaded},
  };
}

std::vector<HostileCase> HeaderCases() {
  Bytes shortIhdr = Ihdr(kSourceWidth, 4);
  shortIhdr.pop_back();
  Bytes hugeLength = kIdat;
  hugeLength[0] = 0x80;  // length 2^31 and more: invalid in any chunk
  Bytes pastTheEnd = kIdat;
  pastTheEnd[1] = 0x10;  // a length far beyond the end of the file
  return {
      // Absurd sizes are refused from the header alone: the picture data of these is damaged,
      // so any attempt to decode it would fail.
      {"width 320 and height 2^31 - 1",
       PngFile({Chunk("IHDR", Ihdr(kSourceWidth, 0x7FFFFFFF)), kPlte, BadCrc(kIdat), kIend}),
       Outcome::Unsupported},
      {"width 2^31 - 1", PngFile({Chunk("IHDR", Ihdr(0x7FFFFFFF, 1)), kPlte, BadCrc(kIdat), kIend}),
       Outcome::Unsupported},
      {"height 1601 with broken data",
       PngFile({Chunk("IHDR", Ihdr(kSourceWidth, 1601)), kPlte, BadCrc(kIdat), kIend}),
       Outcome::Unsupported},
      {"height 0", PngFile({Chunk("IHDR", Ihdr(kSourceWidth, 0)), kPlte, kIdat, kIend}),
       Outcome::DecodeError},
      {"IHDR of 12 bytes", PngFile({Chunk("IHDR", shortIhdr), kPlte, kIdat, kIend}),
       Outcome::DecodeError},
      {"IHDR not first",
       PngFile({Chunk("gAMA", test::BigEndian32(45455)), kIhdr, kPlte, kIdat, kIend}),
       Outcome::DecodeError},
      {"two IHDR chunks", PngFile({kIhdr, kIhdr, kPlte, kIdat, kIend}), Outcome::DecodeError},
      {"colour type 5", PngFile({Chunk("IHDR", Ihdr(kSourceWidth, 4, 8, 5)), kPlte, kIdat, kIend}),
       Outcome::DecodeError},
      {"bit depth 3", PngFile({Chunk("IHDR", Ihdr(kSourceWidth, 4, 3)), kPlte, kIdat, kIend}),
       Outcome::DecodeError},
      {"chunk length of 2^31", PngFile({kIhdr, kPlte, hugeLength, kIend}), Outcome::DecodeError},
      {"IDAT longer than the file", PngFile({kIhdr, kPlte, pastTheEnd, kIend}),
       Outcome::DecodeError},
      {"no IDAT", PngFile({kIhdr, kPlte, kIend}), Outcome::DecodeError},
      {"data after IEND", Concat(PngFile({kIhdr, kPlte, kIdat, kIend}), Bytes(5000, 0xA5)),
       Outcome::Loaded},
      {"only the first four signature bytes", Bytes{0x89, 'P', 'N', 'G'}, Outcome::DecodeError},
  };
}

std::vector<HostileCase> InterlaceCases() {
  std::vector<HostileCase> cases;
  // Heights where some of the seven passes have no rows at all.
  for (const std::uint32_t height : {1u, 2u, 3u, 5u, 8u, 9u, 17u}) {
    cases.push_back({"interlaced indexed, height " + std::to_string(height),
                     PngFile({Chunk("IHDR", Ihdr(kSourceWidth, height, 8, 3, true)), kPlte,
                              Chunk("IDAT", Deflate(Rows(height, true))), kIend}),
                     Outcome::Loaded, height});
  }
  cases.push_back({"interlaced greyscale",
                   PngFile({Chunk("IHDR", Ihdr(kSourceWidth, 7, 8, 0, true)),
                            Chunk("IDAT", Deflate(Rows(7, true, 256))), kIend}),
                   Outcome::Loaded, 7, 256});
  cases.push_back(
      {"interlaced 2-bit indexed",
       PngFile({Chunk("IHDR", Ihdr(kSourceWidth, 8, 2, 3, true)), Chunk("PLTE", Palette(4)),
                Chunk("IDAT", Deflate(Bytes(400, 0))), kIend}),
       Outcome::Unsupported});
  const Bytes all = Rows(8, true);
  const std::size_t lastPass = 4 * (kSourceWidth + 1);  // pass 7: rows 1, 3, 5, 7, full width
  cases.push_back({"interlaced without its last pass",
                   PngFile({Chunk("IHDR", Ihdr(kSourceWidth, 8, 8, 3, true)), kPlte,
                            Chunk("IDAT", Deflate(Cut(all, all.size() - lastPass))), kIend}),
                   Outcome::DecodeError});
  return cases;
}

class HostilePicturesTest : public ::testing::Test {
 protected:
  // Loads `c` and checks its outcome; a loaded picture must hold exactly the expected rows,
  // grouped to the 2x1 pixels of the start settings.
  void Check(const HostileCase& c) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path file = dir_ / "hostile.png";
    fuzz::WriteFile(file, c.bytes);
    SourcePicture picture;
    Outcome got = Outcome::DecodeError;
    try {
      got = OutcomeOf(LoadSourcePicture(file, Settings{}, *preview_, picture));
    } catch (const FileError& e) {
      EXPECT_EQ(e.file(), file);
      EXPECT_EQ(std::string(e.what()).rfind(file.string() + ": ", 0), 0u) << e.what();
    }
    EXPECT_EQ(OutcomeName(got), OutcomeName(c.outcome));
    if (got != Outcome::Loaded || c.outcome != Outcome::Loaded) return;
    ASSERT_EQ(picture.height, static_cast<int>(c.height));
    Bytes expected = Pixels(c.height, c.colours);
    for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = expected[i & ~std::size_t{1}];
    EXPECT_TRUE(picture.pixels == expected) << "pixels differ";
  }

  test::TempDir dir_;
  std::unique_ptr<PreviewBitmap> preview_ = std::make_unique<PreviewBitmap>();
};

TEST_F(HostilePicturesTest, DamagedChunkChecksums) {
  for (const HostileCase& c : CrcCases()) Check(c);
}

TEST_F(HostilePicturesTest, TruncatedFiles) {
  for (const HostileCase& c : TruncationCases()) Check(c);
}

TEST_F(HostilePicturesTest, BadPalettes) {
  for (const HostileCase& c : PaletteCases()) Check(c);
}

TEST_F(HostilePicturesTest, CompressedStreamsThatEndEarlyOrExpandTooFar) {
  for (const HostileCase& c : CompressionCases()) Check(c);
}

TEST_F(HostilePicturesTest, AbsurdOrBrokenHeaders) {
  for (const HostileCase& c : HeaderCases()) Check(c);
}

TEST_F(HostilePicturesTest, InterlacedPictures) {
  for (const HostileCase& c : InterlaceCases()) Check(c);
}

// Inputs that give their bytes once: each is opened and read once, so none hangs or loses its
// first bytes to the signature check.
TEST(StreamLoadTest, NamedPipesAndPipesLoadLikeFiles) {
  std::signal(SIGPIPE, SIG_IGN);  // a writer whose reader stopped early gets EPIPE instead
  const Bytes picture = PngFile({Chunk("IHDR", Ihdr(kSourceWidth, 8)), Chunk("PLTE", Palette(16)),
                                 Chunk("IDAT", Deflate(Rows(8))), Chunk("IEND")});
  using Make = std::function<std::filesystem::path(const test::TempDir&,
                                                   std::optional<test::StreamWriter>&, int&)>;
  const auto fifo = [](Bytes bytes) -> Make {
    return [bytes](const test::TempDir& dir, auto& writer, int&) {
      return test::FedFifo(dir, writer, bytes);
    };
  };
  const struct {
    std::string name;
    Make make;
    LoadStatus status;
    std::string problem;  // when not empty: the load fails with it
  } cases[] = {
      {"named pipe fed a picture", fifo(picture), LoadStatus::Loaded, ""},
      {"pipe fed a picture",
       [&](const test::TempDir&, auto& writer, int& readEnd) {
         return test::FedPipe(writer, picture, readEnd);
       },
       LoadStatus::Loaded, ""},
      {"named pipe fed text", fifo(Bytes{'n', 'o', 't', ' ', 'a', ' ', 'P', 'N', 'G'}),
       LoadStatus::NotPng, ""},
      {"named pipe fed a cut picture", fifo(Cut(picture, 100)), LoadStatus::Loaded,
       "cannot decode PNG: "},
      {"named pipe fed two bytes", fifo(Bytes{0x89, 'P'}), LoadStatus::Loaded,
       "file is shorter than four bytes"},
      {"named pipe whose writer writes nothing", fifo({}), LoadStatus::Loaded,
       "file is shorter than four bytes"},
      {"endless device", [](const test::TempDir&, auto&, int&) { return "/dev/zero"; },
       LoadStatus::NotPng, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const test::TempDir dir;
    int readEnd = -1;
    std::filesystem::path file;
    SourcePicture loaded;
    auto preview = std::make_unique<PreviewBitmap>();
    try {
      std::optional<test::StreamWriter> writer;
      file = c.make(dir, writer, readEnd);
      EXPECT_EQ(LoadSourcePicture(file, Settings{}, *preview, loaded), c.status);
      EXPECT_EQ(c.problem, "") << "loaded";
    } catch (const FileError& e) {
      EXPECT_EQ(e.file(), file);
      EXPECT_NE(c.problem, "") << e.what();
      EXPECT_EQ(e.problem().rfind(c.problem, 0), 0u) << e.what();
    }
    if (readEnd >= 0) ::close(readEnd);
    if (c.status == LoadStatus::Loaded && c.problem.empty()) {
      EXPECT_EQ(loaded.height, 8);
      EXPECT_EQ(loaded.pixelsAsRead, Pixels(8));
    }
  }
}

// Every input that once broke a fuzz target is run through the same case again. A missing or
// empty folder fails the test: a moved folder must not make it pass without decoding anything.
std::vector<std::filesystem::path> KeptInputs(const char* target) {
  const std::filesystem::path dir =
      std::filesystem::path(CHROMALINE_TESTS_DIR) / "crashers" / target;
  std::vector<std::filesystem::path> files;
  if (std::filesystem::is_directory(dir)) {
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
  }
  EXPECT_FALSE(files.empty()) << "no kept inputs in " << dir;
  std::sort(files.begin(), files.end());
  return files;
}

TEST(CrasherTest, KeptLoaderInputsStayHarmless) {
  fuzz::Workspace work;
  for (const auto& file : KeptInputs("png_loader")) {
    SCOPED_TRACE(file.filename().string());
    EXPECT_NO_THROW(fuzz::LoaderCase(test::ReadFileBytes(file), work));
  }
}

TEST(CrasherTest, KeptConversionInputsStayHarmless) {
  fuzz::Workspace work;
  for (const auto& file : KeptInputs("conversion_run")) {
    SCOPED_TRACE(file.filename().string());
    EXPECT_NO_THROW(fuzz::ConversionCase(test::ReadFileBytes(file), work));
  }
}

}  // namespace
}  // namespace chromaline
