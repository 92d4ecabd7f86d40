// Pictures that must be refused, each with "FILE: problem", before anything is decoded where
// the header already tells, and without a word from libvips on stderr.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/file_error.h"
#include "prepare/prepared_picture.h"
#include "support/png_chunks.h"
#include "support/png_fixtures.h"
#include "support/temp_dir.h"
#include "support/vips_pictures.h"

namespace chromaline {
namespace {

using test::Bytes;

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A valid PNG header that claims `width` x `height` pixels, over one tiny row of data.
Bytes ClaimedSize(std::uint32_t width, std::uint32_t height) {
  return test::PngFile({test::Chunk("IHDR", test::Ihdr(width, height, 8, 2)),
                        test::Chunk("IDAT", test::Deflate(Bytes(1 + 3 * 16, 0))),
                        test::Chunk("IEND")});
}

Bytes Photo(const std::string& suffix) { return test::Encode(test::PhotoLike(200, 150), suffix); }

Bytes Cut(Bytes b, std::size_t keep) {
  b.resize(keep);
  return b;
}

struct Refusal {
  std::string name;
  std::function<Bytes()> bytes;  // written to the file; none: no file at all
  std::string problem;           // the start of the problem text
};

TEST(RefusalsTest, EachBadPictureIsRefusedNamingTheFileAndTheProblem) {
  const std::string unsupported =
      "unsupported picture format; the formats read are PNG, JPEG, GIF, WebP, TIFF and BMP";
  const std::vector<Refusal> refusals = {
      {"no such file", nullptr, "cannot open file: No such file or directory"},
      {"empty file", [] { return Bytes{}; }, "the file is empty"},
      {"text", [] { return Text("just some words, not a picture\n"); }, unsupported},
      {"PPM (blocked loader)", [] { return Photo(".ppm"); }, unsupported},
      {"SVG (blocked loader)",
       [] { return Text("<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'/>"); },
       unsupported},
      // libvips trusts its matrix and HEIF loaders; we read neither.
      {"vips matrix", [] { return Text("2 2\n1 2\n3 4\n"); }, unsupported},
      {"HEIF", [] { return Photo(".heic"); }, unsupported},
      {"60000 x 60000 header", [] { return ClaimedSize(60000, 60000); },
       "the picture is 60000 x 60000 pixels; at most 100 million pixels are read"},
      {"just above 100 million", [] { return ClaimedSize(20000, 5001); },
       "the picture is 20000 x 5001 pixels; at most 100 million pixels are read"},
      {"PNG cut short", [] { return Cut(Photo(".png"), 2000); }, "cannot read PNG: "},
      {"PNG without IHDR",
       [] {
         return test::PngFile(
             {test::Chunk("IDAT", test::Deflate(Bytes(1 + 3 * 16, 0))), test::Chunk("IEND")});
       },
       "cannot read PNG: its header chunk IHDR does not come first"},
      {"PNG with IHDR after IDAT",
       [] {
         return test::PngFile({test::Chunk("IDAT", test::Deflate(Bytes(1 + 3 * 16, 0))),
                               test::Chunk("IHDR", test::Ihdr(16, 1, 8, 2)), test::Chunk("IEND")});
       },
       "cannot read PNG: its header chunk IHDR does not come first"},
      {"PNG with a damaged row",
       [] {
         Bytes b = Photo(".png");
         test::DamageChunkData(b, "IDAT");
         return b;
       },
       "cannot read PNG: "},
      {"PNG claiming more rows than it has", [] { return ClaimedSize(16, 5000); },
       "cannot read PNG: "},
      {"JPEG cut short", [] { return Cut(Photo(".jpg"), 1500); }, "cannot read JPEG: "},
      {"GIF cut short", [] { return Cut(Photo(".gif"), 300); }, "cannot read GIF: "},
      // The directory of a TIFF comes last; its signature still names the format.
      {"TIFF cut short", [] { return Cut(Photo(".tif"), 4000); }, "cannot read TIFF: "},
  };
  test::TempDir dir;
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    const std::filesystem::path file = dir / "picture";
    std::filesystem::remove(file);
    if (r.bytes) test::WriteBytes(file, r.bytes());
    testing::internal::CaptureStderr();
    try {
      PreparePicture(file, PrepareSettings{}, Settings{});
      ADD_FAILURE() << "not refused";
    } catch (const FileError& e) {
      EXPECT_EQ(e.file(), file);
      EXPECT_EQ(e.problem().rfind(r.problem, 0), 0u) << e.what();
      EXPECT_EQ(std::string(e.what()), file.string() + ": " + e.problem());
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
}

TEST(RefusalsTest, WhatTheDecoderWarnedOfGoesIntoTheProblemNotOntoStderr) {
  test::TempDir dir;
  test::WriteBytes(dir / "cut.png", Cut(Photo(".png"), 2000));
  testing::internal::CaptureStderr();
  try {
    PreparePicture(dir / "cut.png", PrepareSettings{}, Settings{});
    ADD_FAILURE() << "not refused";
  } catch (const FileError& e) {
    // The plain loader's words for a file that ends early, which libvips would only log as a
    // warning: the whole stream is read by libpng before libvips decodes it.
    EXPECT_EQ(e.problem(), "cannot read PNG: unexpected end of file");
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(RefusalsTest, TheHeaderAloneDecidesForOversizePictures) {
  test::TempDir dir;
  test::WriteBytes(dir / "big.png", ClaimedSize(60000, 60000));
  EXPECT_THROW(ReadPictureHeader(dir / "big.png"), FileError);
  test::WriteBytes(dir / "fine.png", ClaimedSize(10000, 10000));
  const PictureHeader h = ReadPictureHeader(dir / "fine.png");
  EXPECT_EQ(h.format, "PNG");
  EXPECT_EQ(h.width, 10000);
  EXPECT_EQ(h.height, 10000);
}

TEST(RefusalsTest, MemoryInputsAreNamedLikeFiles) {
  const Bytes text = Text("plain text");
  try {
    PreparePicture(PictureInput::Memory(text, "dropped.png"), PrepareSettings{}, Settings{});
    ADD_FAILURE() << "not refused";
  } catch (const FileError& e) {
    EXPECT_EQ(e.file(), "dropped.png");
  }
}

}  // namespace
}  // namespace chromaline
