// Hostile inputs made here, each read once and ended by its outcome: a named pipe and a pipe
// that a writer feeds, an endless device, header bombs whose decoder would take far more memory
// than a picture may, TIFFs whose tiles or strips all point at one stored piece, a TIFF of more
// pages than are counted, and broken TIFFs. Each ends in its status and words; none is decoded
// far enough to take long (bench/hostile_input_bench.cpp measures how long each takes).

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/file_error.h"
#include "prepare/picture_source.h"
#include "prepare/prepared_picture.h"
#include "support/bomb_pictures.h"
#include "support/fed_stream.h"
#include "support/hostile_pictures.h"
#include "support/png_chunks.h"
#include "support/png_fixtures.h"
#include "support/temp_dir.h"
#include "support/vips_pictures.h"

namespace chromaline {
namespace {

using test::Bytes;
using test::GreyStrip;
using test::InterlacedSixteenBitBomb;
using test::ManyPages;
using test::ProgressiveJpegBomb;
using test::TiledBomb;

Bytes Photo(const std::string& suffix) { return test::Encode(test::PhotoLike(200, 150), suffix); }

Bytes Cut(Bytes b, std::size_t keep) {
  b.resize(keep);
  return b;
}

using Writer = test::StreamWriter;

struct HostileInput {
  std::string name;
  // Makes the input under `dir`; a writer it starts lives in `writer`.
  std::function<std::filesystem::path(const test::TempDir& dir, std::optional<Writer>& writer)>
      make;
  std::string problem;  // the start of the problem; empty: the picture is prepared
};

// A grey TIFF of `rows` strips of one row, each with its own data: a plain file, not a bomb.
Bytes OwnStrips(std::uint32_t rows) {
  std::vector<test::TiffField> fields = GreyStrip(4, 1, 4);
  std::vector<std::uint32_t> offsets, sizes(rows, 4);
  for (std::uint32_t i = 0; i < rows; ++i) offsets.push_back(8 + 4 * i);
  for (test::TiffField& f : fields) {
    if (f.tag == 257) f.values = {rows};
    if (f.tag == 273) f.values = offsets;
    if (f.tag == 279) f.values = sizes;
  }
  return test::TiffFile({fields}, Bytes(std::size_t{4} * rows, 0x40));
}

std::filesystem::path FileOf(const test::TempDir& dir, const Bytes& bytes) {
  test::WriteBytes(dir / "picture", bytes);
  return dir / "picture";
}

TEST(HostileInputsTest, EachEndsInItsOutcomeReadingItsInputOnce) {
  std::signal(SIGPIPE, SIG_IGN);  // a writer whose reader stopped early gets EPIPE instead
  const std::string tooMuchMemory = "the picture would take about ";
  const std::vector<HostileInput> inputs = {
      {"named pipe fed by a writer",
       [](auto& dir, auto& writer) { return test::FedFifo(dir, writer, Photo(".jpg")); }, ""},
      {"named pipe whose writer writes nothing",
       [](auto& dir, auto& writer) { return test::FedFifo(dir, writer, {}); }, "the file is empty"},
      // Endless devices are not pictures: told from their first bytes, nothing more is read.
      {"endless device of zeros", [](auto&, auto&) { return std::filesystem::path("/dev/zero"); },
       "unsupported picture format"},
      {"endless device of random bytes",
       [](auto&, auto&) { return std::filesystem::path("/dev/urandom"); },
       "unsupported picture format"},
      {"16-bit interlaced PNG header bomb",
       [](auto& dir, auto&) { return FileOf(dir, InterlacedSixteenBitBomb()); },
       "the picture would take about 763 MB to decode (an interlaced 16-bit PNG is decoded "
       "whole); at most 192 MB are used for one picture"},
      {"progressive JPEG header bomb",
       [](auto& dir, auto&) { return FileOf(dir, ProgressiveJpegBomb()); },
       tooMuchMemory + "288 MB to decode (a progressive JPEG keeps the whole picture's "
                       "coefficients)"},
      {"tiled TIFF bomb", [](auto& dir, auto&) { return FileOf(dir, TiledBomb()); },
       "the TIFF is cut into 390625 tiles; at most 8192 are read"},
      {"TIFF of 20000 strips of one row",
       [](auto& dir, auto&) { return FileOf(dir, test::StripBomb(5000, 20000)); },
       "the TIFF is cut into 20000 strips; at most 16384 are read"},
      {"TIFF of 16384 strips that all point at one",
       [](auto& dir, auto&) { return FileOf(dir, test::StripBomb(6000, 16384)); },
       "the TIFF's 16384 strips share 1 stored piece of data"},
      {"TIFF of 100 strips with their own data",
       [](auto& dir, auto&) { return FileOf(dir, OwnStrips(100)); }, ""},
      {"TIFF of 1001 pages", [](auto& dir, auto&) { return FileOf(dir, ManyPages(1001)); },
       "the TIFF holds more than 1000 pages"},
      {"TIFF of 1000 pages reads its first",
       [](auto& dir, auto&) { return FileOf(dir, ManyPages(1000)); }, ""},
      {"TIFF cut short", [](auto& dir, auto&) { return FileOf(dir, Cut(Photo(".tif"), 4000)); },
       "cannot read TIFF: "},
      {"BigTIFF header alone",
       [](auto& dir, auto&) {
         return FileOf(dir, Bytes{'I', 'I', 43, 0, 8, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0});
       },
       "cannot read TIFF: "},
      {"TIFF whose strip length is 0",
       [](auto& dir, auto&) {
         return FileOf(dir, test::TiffFile({GreyStrip(4, 0, 4)}, Bytes(4, 0x40)));
       },
       "cannot read TIFF: _TIFFVSetField: source input: Bad value 0 for \"RowsPerStrip\" tag"},
      {"TIFF header alone",
       [](auto& dir, auto&) {
         return FileOf(dir, Bytes{'M', 'M', 0, 42});
       },
       "cannot read TIFF: "},
      {"JPEG signature over text",
       [](auto& dir, auto&) {
         return FileOf(dir, Bytes{0xFF, 0xD8, 0xFF, 'h', 'i'});
       },
       "cannot read JPEG: "},
  };
  for (const HostileInput& input : inputs) {
    SCOPED_TRACE(input.name);
    const test::TempDir dir;
    std::filesystem::path file;
    {
      std::optional<Writer> writer;
      file = input.make(dir, writer);
      testing::internal::CaptureStderr();
      try {
        const PreparedPicture p = PreparePicture(file, PrepareSettings{}, Settings{});
        EXPECT_EQ(input.problem, "") << "prepared";
        EXPECT_GT(p.height, 0);
      } catch (const FileError& e) {
        EXPECT_EQ(e.file(), file);
        EXPECT_NE(input.problem, "") << e.what();
        EXPECT_EQ(e.problem().rfind(input.problem, 0), 0u) << e.what();
        // The file is named once, in front.
        EXPECT_EQ(std::string(e.what()).find(file.string(), 1), std::string::npos) << e.what();
      }
      EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
  }
}

// Small files that decode to huge pictures, and small ones of the same making that are
// prepared. The decoding's time is judged on a short allowance here, so that the verdict does
// not hang on the machine's speed: each bomb needs seconds, each small one a few milliseconds
// (bench/hostile_input_bench.cpp measures the bombs under the tool's own allowance).
TEST(HostileInputsTest, BombsEndInTheirWordsAndTheirSmallKindIsPrepared) {
  const Bytes frame = test::Encode(test::Flat(16, 16, MakeColor(90, 140, 200)), ".webp",
                                   vips::VImage::option()->set("lossless", true));
  const std::string tooLong =
      " pixels) took more than 0.3 s of processor time, the most one "
      "picture may take";
  const struct {
    std::string name;
    Bytes bytes;
    std::string problem;  // empty: prepared
  } cases[] = {
      {"16-bit RGBA PNG of 10000 x 10000 zeros", test::SixteenBitRgbaBomb(),
       "decoding the picture (10000 x 10000" + tooLong},
      {"16-bit RGBA PNG of 320 x 100 zeros", test::SixteenBitRgbaBomb(320, 100), ""},
      {"G4 TIFF of 10000 x 10000 white pixels", test::WhiteFaxTiff(10000, 10000),
       "decoding the picture (10000 x 10000" + tooLong},
      {"G4 TIFF of 320 x 200 white pixels", test::WhiteFaxTiff(320, 200), ""},
      {"uniform GIF of 6900 x 6900", test::UniformGif(6900, 6900),
       "the picture is 6900 x 6900 pixels; at most 16.7 million pixels (4096 x 4096) are read "
       "from a GIF, which is decoded whole"},
      {"uniform GIF of 4097 x 4096", test::UniformGif(4097, 4096),
       "the picture is 4097 x 4096 pixels; at most 16.7 million pixels (4096 x 4096) are read "
       "from a GIF, which is decoded whole"},
      {"uniform GIF of 300 x 200", test::UniformGif(300, 200), ""},
      {"animated WebP, 2000 frames on a 7000 x 7000 canvas",
       test::AnimatedWebP(7000, 7000, 2000, frame, 16),
       "the picture is 7000 x 7000 pixels; at most 16.7 million pixels (4096 x 4096) are read "
       "from an animated WebP, which is decoded whole"},
      {"animated WebP, 20 frames on a 1000 x 1000 canvas",
       test::AnimatedWebP(1000, 1000, 20, frame, 16), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PictureInput input = PictureInput::Memory(c.bytes, "bomb");
    input.decodeSeconds = 0.3;
    try {
      const PreparedPicture p = PreparePicture(input, PrepareSettings{}, Settings{});
      EXPECT_EQ(c.problem, "") << "prepared";
      EXPECT_GT(p.height, 0);
    } catch (const FileError& e) {
      EXPECT_EQ(e.problem(), c.problem);
    }
  }
}

TEST(HostileInputsTest, APipeIsReadOnceToItsEnd) {
  std::signal(SIGPIPE, SIG_IGN);
  int readEnd = -1;
  PictureHeader header;
  {
    std::optional<Writer> writer;
    const std::filesystem::path pipe = test::FedPipe(writer, Photo(".png"), readEnd);
    header = ReadPictureHeader(pipe);
  }
  ::close(readEnd);
  EXPECT_EQ(header.format, "PNG");
  EXPECT_EQ(header.width, 200);
  EXPECT_EQ(header.height, 150);
}

// A regular file is not held: it is read as it is decoded, giving what its bytes in memory give.
// Read, not mapped, a file cut short after it was opened ends in an error naming the damage
// (a mapped one would kill the process at the first page past its new end).
TEST(HostileInputsTest, AFileIsReadAsItIsDecodedEvenWhenCutShortMeanwhile) {
  const struct {
    std::string suffix;
    bool streamed;  // decoded as read; GIF and WebP are read whole when first opened
  } formats[] = {{".png", true}, {".jpg", true}, {".tif", true}, {".gif", false}, {".webp", false}};
  for (const auto& f : formats) {
    SCOPED_TRACE(f.suffix);
    const test::TempDir dir;
    const Bytes bytes = Photo(f.suffix);
    const std::filesystem::path file = FileOf(dir, bytes);
    const Settings settings;
    EXPECT_EQ(
        PreparePicture(PictureInput::File(file), PrepareSettings{}, settings).pixels,
        PreparePicture(PictureInput::Memory(bytes, file), PrepareSettings{}, settings).pixels);

    PictureSource source(PictureInput::File(file));
    std::filesystem::resize_file(file, bytes.size() / 2);
    bool refused = false;
    try {
      source.Load().avg();
    } catch (const vips::VError&) {
      refused = true;
    } catch (const FileError&) {
      refused = true;
    }
    if (f.streamed) {
      EXPECT_TRUE(refused);
    }
  }
}

TEST(HostileInputsTest, SeveralPicturesAtOnceShareTheMemoryOneMayTake) {
  // 6000 x 6000 interlaced 8-bit RGB: 103 MB decoded whole; fine alone, not on 64 MB.
  const Bytes png =
      test::PngFile({test::Chunk("IHDR", test::Ihdr(6000, 6000, 8, 2, true)),
                     test::Chunk("IDAT", test::Deflate(Bytes(1 + 3, 0))), test::Chunk("IEND")});
  PictureInput input = PictureInput::Memory(png, "big.png");
  EXPECT_EQ(ReadPictureHeader(input).width, 6000);
  input.decodeBudget = kSmallestDecodeBudget;
  try {
    ReadPictureHeader(input);
    ADD_FAILURE() << "not refused";
  } catch (const FileError& e) {
    EXPECT_EQ(e.problem(),
              "the picture would take about 103 MB to decode (an interlaced PNG is decoded "
              "whole); at most 64 MB are used for one picture");
  }
}

}  // namespace
}  // namespace chromaline
