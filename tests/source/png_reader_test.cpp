/*
 * Checks PNG reading and writing against pictures built in memory, so the expected pixels and
 * palette are known exactly. Most tests encode a PngSpec or assemble chunks, perhaps damage the
 * bytes, and pass them to ReadPngMemory with a header check. Three results are kept apart: true
 * with the picture filled, false for a header that is refused or cannot be delivered, and
 * FileError for damaged data. Tests that preset the output pixels to 42 detect any change made
 * before a refusal or failure. Written files are read back through libpng directly, not through
 * ReadPng.
 */
#include "source/png_reader.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <functional>
#include <string>
#include <vector>

#include "base/file_error.h"
#include "support/png_chunks.h"
#include "support/png_fixtures.h"
#include "support/temp_dir.h"

namespace chromaline {
namespace {

using test::EncodePng;
using test::IndexedSpec;
using test::PngSpec;

bool AcceptAll(const PngHeader&) { return true; }

// For pictures that must load: a false result fails the calling test, while a FileError passes
// through and ends it.
PngPicture ReadBytes(const std::vector<std::uint8_t>& bytes, HeaderCheck accept = AcceptAll) {
  PngPicture picture;
  EXPECT_TRUE(ReadPngMemory(bytes.data(), bytes.size(), "mem.png", accept, picture));
  return picture;
}

// The middle component, 255 - i, differs for every i up to 255, so entries delivered in the wrong
// order do not compare equal.
std::vector<ColorValue> SomeColours(int count) {
  std::vector<ColorValue> palette;
  for (int i = 0; i < count; ++i) palette.push_back(MakeColor(i * 7, 255 - i, i * 13));
  return palette;
}

TEST(BitsPerPixelTest, FollowsTheColourTypeTable) {
  struct Case {
    int colorType, bitDepth, bits;
  };
  // The result is the number of channels times the depth, for example 3 * 16 = 48 for colour type
  // 2. Types 1, 5 and 7 do not exist in PNG and must give 0.
  for (const Case c :
       {Case{0, 1, 1}, Case{0, 8, 8}, Case{0, 16, 16}, Case{2, 8, 24}, Case{2, 16, 48},
        Case{3, 4, 4}, Case{3, 8, 8}, Case{4, 8, 16}, Case{6, 8, 32}, Case{6, 16, 64},
        Case{1, 8, 0}, Case{5, 8, 0}, Case{7, 8, 0}}) {
    EXPECT_EQ(BitsPerPixel(c.colorType, c.bitDepth), c.bits)
        << "colour type " << c.colorType << ", depth " << c.bitDepth;
  }
}

TEST(PngReaderTest, DeliversIndexedPixelsAndPaletteInFileOrder) {
  const auto palette = SomeColours(200);
  const PngSpec spec = IndexedSpec(320, 7, palette, [](std::uint32_t x, std::uint32_t y, int) {
    // Stays below the 200 palette entries. Pixel (319, 6) gets (957 + 66) % 200 = 23; a step right
    // adds 3 and a step down adds 11, so shifted or swapped rows are noticed.
    return (x * 3 + y * 11) % 200;
  });
  const PngPicture p = ReadBytes(EncodePng(spec));
  EXPECT_EQ(p.header.width, 320u);
  EXPECT_EQ(p.header.height, 7u);
  EXPECT_EQ(p.header.colorType, 3);
  EXPECT_EQ(p.header.bitDepth, 8);
  EXPECT_FALSE(p.header.interlaced);
  EXPECT_EQ(p.palette, palette);
  // Stops the test here if the size is wrong, because the loops below index up to the last of the
  // 2240 pixels.
  ASSERT_EQ(p.pixels.size(), 320u * 7);
  for (std::uint32_t y = 0; y < 7; ++y) {
    for (std::uint32_t x = 0; x < 320; ++x) {
      ASSERT_EQ(p.pixels[y * 320 + x], (x * 3 + y * 11) % 200) << x << "," << y;
    }
  }
}

TEST(PngReaderTest, InterlacedPictureDecodesLikeTheNonInterlacedOne) {
  PngSpec spec = test::PhotoLikeSpec(37);
  const PngPicture plain = ReadBytes(EncodePng(spec));
  // Only this flag differs between the two encodings. The rows are then stored in seven passes,
  // and the reader must put them back in their normal order.
  spec.interlaced = true;
  const PngPicture interlaced = ReadBytes(EncodePng(spec));
  EXPECT_TRUE(interlaced.header.interlaced);
  EXPECT_EQ(interlaced.palette, plain.palette);
  EXPECT_EQ(interlaced.pixels, plain.pixels);
}

TEST(PngReaderTest, GreyscaleGetsTheGreyRampWhateverItsGamma) {
  PngSpec spec = IndexedSpec(320, 2, {}, [](std::uint32_t x, std::uint32_t, int) { return x; });
  spec.colorType = 0;
  // This gamma would lift a palette component of 16 to 72, as the table in the gamma test shows,
  // so an adjusted ramp could not pass for the plain one.
  spec.gamma = 100000;
  const PngPicture p = ReadBytes(EncodePng(spec));
  ASSERT_EQ(p.palette.size(), 256u);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(p.palette[i], MakeColor(i, i, i)) << i;
  // Column 200 is below 256, so its sample is x itself.
  EXPECT_EQ(p.pixels[200], 200);
}

// Each component c becomes round(255 * (c / 255) ^ (1 / (2.2 * g))), g = gAMA / 100000.
TEST(PngReaderTest, GammaChunkAdjustsEveryPaletteComponent) {
  const std::vector<int> components = {0, 1, 16, 64, 128, 200, 254, 255};
  struct Case {
    std::uint32_t gamma;
    std::vector<int> expected;
  };
  // At 45455, 2.2 * g is almost exactly 1 and nothing changes. At 100000 the exponent is 1 / 2.2,
  // so 16 becomes 255 * (16 / 255) ^ 0.4545 = 72.4, rounded to 72. The ends 0 and 255 stay fixed
  // at any gamma.
  const std::vector<Case> cases = {
      {45455, {0, 1, 16, 64, 128, 200, 254, 255}},
      {100000, {0, 21, 72, 136, 186, 228, 255, 255}},
      {220000, {0, 81, 144, 192, 221, 243, 255, 255}},
      {50000, {0, 2, 21, 73, 136, 204, 254, 255}},
  };
  std::vector<ColorValue> palette;
  for (const int c : components) palette.push_back(MakeColor(c, c, c));
  palette.push_back(MakeColor(0, 128, 255));  // components are adjusted one by one
  for (const Case& c : cases) {
    PngSpec spec = IndexedSpec(320, 1, palette);
    spec.gamma = c.gamma;
    const PngPicture p = ReadBytes(EncodePng(spec));
    ASSERT_EQ(p.palette.size(), palette.size());
    for (std::size_t i = 0; i < components.size(); ++i) {
      const int e = c.expected[i];
      EXPECT_EQ(p.palette[i], MakeColor(e, e, e)) << "gamma " << c.gamma << ", c " << components[i];
    }
    // Positions 0, 4 and 7 hold the results for 0, 128 and 255, the components of the mixed colour
    // added last. At 100000 it must become (0, 186, 255).
    EXPECT_EQ(p.palette.back(), MakeColor(c.expected[0], c.expected[4], c.expected[7]));
  }
}

TEST(PngReaderTest, WithoutGammaChunkThePaletteIsTheFilesOwn) {
  // 256 entries is the largest palette PNG allows, so the last index is covered too.
  const auto palette = SomeColours(256);
  EXPECT_EQ(ReadBytes(EncodePng(IndexedSpec(320, 1, palette))).palette, palette);
}

TEST(PngReaderTest, RefusedHeaderIsNeverDecoded) {
  // The pixel data is broken, so any attempt to decode a row would throw.
  PngSpec spec = IndexedSpec(321, 3, SomeColours(4));
  // Makes the interlace flag true in the file, so that finding it in the header the check receives
  // proves it was read.
  spec.interlaced = true;
  std::vector<std::uint8_t> bytes = EncodePng(spec);
  test::FlipCrc(bytes, "IDAT");
  PngHeader seen;
  // The lambda captures nothing and reaches the header through this static pointer, which must be
  // set before the read starts.
  static PngHeader* seenBy = nullptr;
  seenBy = &seen;
  const HeaderCheck record = [](const PngHeader& h) {
    *seenBy = h;
    return false;
  };
  PngPicture out;
  out.pixels = {42};
  EXPECT_FALSE(ReadPngMemory(bytes.data(), bytes.size(), "x.png", record, out));
  EXPECT_EQ(seen.width, 321u);
  EXPECT_EQ(seen.height, 3u);
  EXPECT_EQ(seen.colorType, 3);
  EXPECT_EQ(seen.bitDepth, 8);
  EXPECT_TRUE(seen.interlaced);
  EXPECT_EQ(out.pixels, std::vector<std::uint8_t>{42});
}

// AcceptAll says yes to both headers, so false here comes from the reader's own limits: one
// picture is RGB and the other has 4 bits a pixel. This is a refusal, not an error, so nothing may
// be thrown.
TEST(PngReaderTest, HeadersTheReaderCannotDeliverAreNotDecodedEvenWhenAccepted) {
  PngSpec rgb;
  rgb.colorType = 2;
  PngSpec indexed4 = IndexedSpec(320, 1, SomeColours(16));
  indexed4.bitDepth = 4;
  for (const PngSpec& spec : {rgb, indexed4}) {
    const auto bytes = EncodePng(spec);
    PngPicture out;
    EXPECT_FALSE(ReadPngMemory(bytes.data(), bytes.size(), "x.png", AcceptAll, out));
    EXPECT_TRUE(out.pixels.empty());
  }
}

TEST(PngReaderTest, HugeHeaderReachesTheHeaderCheck) {
  std::vector<std::uint8_t> bytes = EncodePng(IndexedSpec(320, 1, SomeColours(2)));
  // IHDR of a 2,000,000 x 2,000,000 picture: refused by the check, not by libpng's limits.
  std::vector<std::uint8_t> ihdr = {0x00, 0x1E, 0x84, 0x80, 0x00, 0x1E, 0x84, 0x80, 8, 3, 0, 0, 0};
  test::ReplaceChunkData(bytes, "IHDR", ihdr);
  PngPicture out;
  EXPECT_FALSE(ReadPngMemory(bytes.data(), bytes.size(), "x.png", AcceptAll, out));
}

// One way to spoil a valid encoded picture; apply edits the bytes in place.
struct Damage {
  std::string name;
  std::function<void(std::vector<std::uint8_t>&)> apply;
};

// Each entry must make decoding fail, not merely be refused. The palette of 300 entries is 900
// bytes at three a colour, over PNG's limit of 256. The cut at 20 bytes keeps the signature (8),
// the length and type of IHDR (8) and the width (4). The changed signature byte lies after the
// first four, so the start still looks like a PNG.
std::vector<Damage> Damages() {
  return {
      {"bad IHDR CRC", [](auto& b) { test::FlipCrc(b, "IHDR"); }},
      {"bad PLTE CRC", [](auto& b) { test::FlipCrc(b, "PLTE"); }},
      {"bad IDAT CRC", [](auto& b) { test::FlipCrc(b, "IDAT"); }},
      {"bad zlib data", [](auto& b) { test::DamageChunkData(b, "IDAT"); }},
      {"missing PLTE", [](auto& b) { test::RemoveChunk(b, "PLTE"); }},
      {"PLTE of 300 entries",
       [](auto& b) { test::ReplaceChunkData(b, "PLTE", std::vector<std::uint8_t>(900, 7)); }},
      {"zero width",
       [](auto& b) {
         test::ReplaceChunkData(b, "IHDR", {0, 0, 0, 0, 0, 0, 0, 40, 8, 3, 0, 0, 0});
       }},
      {"cut inside IHDR", [](auto& b) { b = test::Truncated(b, 20); }},
      {"cut after the signature", [](auto& b) { b = test::Truncated(b, 8); }},
      {"cut inside IDAT", [](auto& b) { b = test::Truncated(b, test::FindChunk(b, "IDAT") + 40); }},
      {"cut before IEND", [](auto& b) { b = test::Truncated(b, test::FindChunk(b, "IEND")); }},
      {"rest of the signature wrong", [](auto& b) { b[5] = 'x'; }},
  };
}

std::vector<std::uint8_t> GoodPicture() { return EncodePng(test::PhotoLikeSpec(40)); }

TEST(PngReaderTest, DamagedPictureThrowsFileErrorNamingTheFile) {
  test::TempDir dir;
  for (const Damage& d : Damages()) {
    SCOPED_TRACE(d.name);
    // A fresh picture for each case, so that damages do not add up.
    std::vector<std::uint8_t> bytes = GoodPicture();
    d.apply(bytes);
    PngPicture out;
    out.pixels = {42};
    try {
      ReadPngMemory(bytes.data(), bytes.size(), "broken.png", AcceptAll, out);
      // Reached when the read returns at all, whether with true or false: damage must be reported
      // by an exception.
      ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
      EXPECT_EQ(e.file(), "broken.png");
      // rfind with position 0 can match only at the start, so this tests for a prefix. The next
      // check requires that a reason follows it.
      EXPECT_EQ(e.problem().rfind("cannot decode PNG: ", 0), 0u) << e.what();
      EXPECT_GT(e.problem().size(), std::string("cannot decode PNG: ").size());
    }
    // A failed read leaves the output alone, even when the damage lies in the image data and the
    // header was already accepted.
    EXPECT_EQ(out.pixels, std::vector<std::uint8_t>{42});

    const auto file = dir / "broken.png";
    test::WriteBytes(file, bytes);
    // The same bytes must also fail when they come from a file.
    EXPECT_THROW(ReadPng(file, AcceptAll, out), FileError);
  }
}

TEST(PngReaderTest, ChecksumOfTheOnlyIdatIsChecked) {
  std::vector<std::uint8_t> bytes = EncodePng(IndexedSpec(320, 2, SomeColours(4)));
  // All rows can be inflated before the checksum at the end of the chunk is reached, so a reader
  // that stopped after the last row would miss this damage.
  test::FlipCrc(bytes, "IDAT");
  PngPicture out;
  EXPECT_THROW(ReadPngMemory(bytes.data(), bytes.size(), "one.png", AcceptAll, out), FileError);
}

// Compressed data past the last row is tolerated while it is small; a stream that goes on
// expanding is refused before it is inflated.
TEST(PngReaderTest, SurplusCompressedDataIsBounded) {
  const test::Bytes pixels(320 * 3, 1);
  // Each row gains a filter byte, so the three rows take 3 * 321 = 963 bytes.
  const test::Bytes rows = test::ScanLines(320, 3, pixels);
  const auto picture = [&](const test::Bytes& stream) {
    // Six palette bytes make two entries, which keeps the pixel index 1 valid.
    return test::PngFile({test::Chunk("IHDR", test::Ihdr(320, 3)),
                          test::Chunk("PLTE", test::Bytes(6, 0)), test::Chunk("IDAT", stream),
                          test::Chunk("IEND")});
  };
  test::Bytes longer = rows;
  // Twenty more rows of zeros, 6420 bytes beyond the picture, are still within what is tolerated.
  longer.resize(rows.size() + 20 * 321, 0);
  EXPECT_EQ(ReadBytes(picture(test::Deflate(longer))).pixels, pixels);

  test::Bytes endless = rows;
  // Adds 8 MiB of zeros after the last row.
  endless.resize(rows.size() + (8 << 20), 0);
  test::Bytes packed(compressBound(endless.size()));
  // Goes in as the room available and comes back as the length used, so packed must be shrunk to
  // it before it is put in a chunk.
  uLongf packedSize = packed.size();
  ASSERT_EQ(compress2(packed.data(), &packedSize, endless.data(), endless.size(), 1), Z_OK);
  packed.resize(packedSize);
  ASSERT_GT(packed.size(), 16384u);  // more than libpng reads ahead plus what is tolerated
  const test::Bytes bomb = picture(packed);
  PngPicture out;
  try {
    ReadPngMemory(bomb.data(), bomb.size(), "bomb.png", AcceptAll, out);
    ADD_FAILURE() << "no error";
  } catch (const FileError& e) {
    // The whole message is compared, so that another decoding error cannot pass for the limit on
    // surplus data.
    EXPECT_EQ(e.problem(), "cannot decode PNG: too much image data after the last row");
  }
}

TEST(PngReaderTest, TruncationAnywhereIsAnError) {
  const std::vector<std::uint8_t> good = GoodPicture();
  // Starts with an empty input and stays below the full size, so every cut really loses bytes. The
  // step of 97 keeps the test short while the cuts fall at varied places in the chunks.
  for (std::size_t size = 0; size < good.size(); size += 97) {
    const auto cut = test::Truncated(good, size);
    PngPicture out;
    EXPECT_THROW(ReadPngMemory(cut.data(), cut.size(), "cut.png", AcceptAll, out), FileError)
        << size;
  }
}

TEST(PngReaderTest, MissingFileAndDirectoryAreFileErrors) {
  test::TempDir dir;
  PngPicture out;
  try {
    ReadPng(dir / "none.png", AcceptAll, out);
    ADD_FAILURE() << "no error";
  } catch (const FileError& e) {
    EXPECT_EQ(e.file(), dir / "none.png");
    EXPECT_EQ(e.problem().rfind("cannot open file: ", 0), 0u) << e.what();
  }
  // On Linux a directory can be opened for reading and fail only at the first read, so just the
  // exception type is checked.
  EXPECT_THROW(ReadPng(dir.path(), AcceptAll, out), FileError);
}

// Reads an RGB file back with libpng's simplified reader, independent of ReadPng.
std::vector<std::uint8_t> ReadRgb(const std::filesystem::path& file, png_uint_32& w,
                                  png_uint_32& h) {
  png_image image{};
  // The simplified libpng reader rejects a png_image whose version is not set, so this comes
  // before the first call.
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) return {};
  // Must be set between the two read calls: it selects the conversion and PNG_IMAGE_SIZE depends
  // on it. The row stride of 0 passed below means rows without padding.
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  // Set only on success. After a failure the caller's zeros remain, and its size checks stop the
  // test before the empty result is indexed.
  w = image.width;
  h = image.height;
  return rgb;
}

TEST(WriteRgbPngTest, RoundTripSwapsBgrToRgbAndHonoursRowStride) {
  test::TempDir dir;
  const int width = 5, height = 3;
  // 5 * 3 + 4 = 19 bytes a row. A writer that took rows as 15 bytes would pick up the 0xEE filler
  // as colours.
  const std::size_t stride = width * 3 + 4;  // rows longer than the picture
  std::vector<std::uint8_t> bgr(stride * height, 0xEE);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Pixel (2, 1) lies at 19 + 6 = 25 and holds blue 80, green 60 and red 202. The three ranges
      // differ and none exceeds 255, so swapped channels show.
      std::uint8_t* p = bgr.data() + y * stride + x * 3;
      p[0] = static_cast<std::uint8_t>(x * 40);   // blue
      p[1] = static_cast<std::uint8_t>(y * 60);   // green
      p[2] = static_cast<std::uint8_t>(200 + x);  // red
    }
  }
  const auto file = dir / "preview.png";
  WriteRgbPng(file, width, height, bgr.data(), stride);
  png_uint_32 w = 0, h = 0;
  const std::vector<std::uint8_t> rgb = ReadRgb(file, w, h);
  ASSERT_EQ(w, 5u);
  ASSERT_EQ(h, 3u);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The rows read back have no padding, so pixel (2, 1) is now at (5 + 2) * 3 = 21, with red
      // first.
      const std::uint8_t* p = rgb.data() + (y * width + x) * 3;
      EXPECT_EQ(p[0], 200 + x);
      EXPECT_EQ(p[1], y * 60);
      EXPECT_EQ(p[2], x * 40);
    }
  }
}

TEST(WriteRgbPngTest, UnwritableTargetIsAFileErrorNamingIt) {
  test::TempDir dir;
  const std::vector<std::uint8_t> bgr(3, 0);
  try {
    // The target is an existing directory, which cannot be opened as a file for writing.
    WriteRgbPng(dir.path(), 1, 1, bgr.data(), 3);
    ADD_FAILURE() << "no error";
  } catch (const FileError& e) {
    EXPECT_EQ(e.file(), dir.path());
  }
  // Here the parent folder does not exist, and the writer must report that rather than create it.
  EXPECT_THROW(WriteRgbPng(dir / "no" / "such.png", 1, 1, bgr.data(), 3), FileError);
}

}  // namespace
}  // namespace chromaline
