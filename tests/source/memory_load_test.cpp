// Loading a picture already decoded into memory behaves as loading its file.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "source/png_reader.h"
#include "source/source_picture.h"
#include "support/png_fixtures.h"
#include "support/temp_dir.h"

namespace chromaline {
namespace {

// Encodes the spec and decodes it again under a header check that accepts everything, giving the
// PngPicture that the in-memory overload of LoadSourcePicture takes. A refused read only marks the
// test as failed; png is still returned.
PngPicture Decoded(const test::PngSpec& spec) {
  const std::vector<std::uint8_t> bytes = test::EncodePng(spec);
  PngPicture png;
  EXPECT_TRUE(ReadPngMemory(
      bytes.data(), bytes.size(), "p.png", [](const PngHeader&) { return true; }, png));
  return png;
}

TEST(MemoryLoadTest, LoadsExactlyAsTheFileLoads) {
  test::TempDir dir;
  Settings s;
  command::gr10(s);
  const test::PngSpec spec = test::PhotoLikeSpec(100, 3);
  test::WritePng(dir / "photo.png", spec);
  auto filePreview = std::make_unique<PreviewBitmap>(),
       memoryPreview = std::make_unique<PreviewBitmap>();
  SourcePicture fromFile, fromMemory;
  ASSERT_EQ(LoadSourcePicture(dir / "photo.png", s, *filePreview, fromFile), LoadStatus::Loaded);
  // Both loads get the same settings and path, so a difference below can only come from where the
  // pixels were taken. The path still matters here: its last part becomes fileName.
  ASSERT_EQ(LoadSourcePicture(Decoded(spec), dir / "photo.png", s, *memoryPreview, fromMemory),
            LoadStatus::Loaded);
  EXPECT_EQ(fromMemory.pixels, fromFile.pixels);
  EXPECT_EQ(fromMemory.palette, fromFile.palette);
  EXPECT_EQ(fromMemory.RemappedPalette, fromFile.RemappedPalette);
  EXPECT_EQ(fromMemory.ColorHistogram, fromFile.ColorHistogram);
  EXPECT_EQ(fromMemory.fileName, "photo.png");
  EXPECT_EQ(memoryPreview->bytes(), filePreview->bytes());
}

TEST(MemoryLoadTest, RefusesWhatTheFileLoadRefusesAndTouchesNothing) {
  struct Case {
    std::string name;
    // Alters a picture that has already been decoded, so the loader itself must notice that the
    // fields are unusable. Removing one pixel leaves 3199 where the unchanged header promises 320
    // * 10 = 3200.
    void (*damage)(PngPicture&);
  };
  const std::vector<Case> cases = {
      {"319 wide", [](PngPicture& p) { p.header.width = 319; }},
      {"1601 lines", [](PngPicture& p) { p.header.height = 1601; }},
      {"no lines", [](PngPicture& p) { p.header.height = 0; }},
      {"4 bits a pixel", [](PngPicture& p) { p.header.bitDepth = 4; }},
      {"RGB", [](PngPicture& p) { p.header.colorType = 2; }},
      {"a pixel short", [](PngPicture& p) { p.pixels.pop_back(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PngPicture png = Decoded(test::IndexedSpec(320, 10, test::GreyPalette(4)));
    c.damage(png);
    auto preview = std::make_unique<PreviewBitmap>();
    // This colour and the height of 77 are markers: a load that wrote to the preview or the
    // picture before refusing would overwrite them.
    preview->SetPixel(0, 0, 0x123456);
    SourcePicture picture;
    picture.height = 77;
    EXPECT_EQ(LoadSourcePicture(png, "p.png", Settings{}, *preview, picture),
              LoadStatus::Unsupported);
    EXPECT_EQ(picture.height, 77);
    EXPECT_EQ(preview->Pixel(0, 0), 0x123456u);
  }
}

}  // namespace
}  // namespace chromaline
