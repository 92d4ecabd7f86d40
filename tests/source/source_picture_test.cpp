/*
 * Checks what LoadSourcePicture makes of a PNG: which files it accepts, how pixels are grouped,
 * remapped, counted and drawn into the preview, and what stays untouched when it refuses or
 * throws. The fixture's Write encodes a spec into a temporary folder, and Load passes the file
 * through the loader into a new Loaded, which the tests inspect. A test that needs outputs with
 * earlier contents calls LoadSourcePicture itself. CountColors and the two text functions are also
 * tested directly.
 */
#include "source/source_picture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "base/file_error.h"
#include "colour/distance.h"
#include "report/status_texts.h"
#include "support/png_fixtures.h"
#include "support/temp_dir.h"

namespace chromaline {
namespace {

using test::IndexedSpec;
using test::PngSpec;

constexpr ColorValue kSentinel = 0x123456;

// The status starts as a refusal, so a result nobody filled in cannot pass for Loaded. The owning
// pointer makes the struct move-only: a test that wants a second preview copies the bitmap itself.
struct Loaded {
  LoadStatus status = LoadStatus::NotPng;
  std::unique_ptr<PreviewBitmap> preview = std::make_unique<PreviewBitmap>();
  SourcePicture picture;
};

class SourcePictureTest : public ::testing::Test {
 protected:
  // Without a name this goes to pic.png again, so a second spec written in the same test takes the
  // place of the first. Files needed side by side get names.
  std::filesystem::path Write(const PngSpec& spec, const std::string& name = "pic.png") {
    const auto file = dir_ / name;
    test::WritePng(file, spec);
    return file;
  }
  Loaded Load(const std::filesystem::path& file, const Settings& s = Settings{}) {
    Loaded l;
    l.status = LoadSourcePicture(file, s, *l.preview, l.picture);
    return l;
  }
  Loaded Load(const PngSpec& spec, const Settings& s = Settings{}) { return Load(Write(spec), s); }

  test::TempDir dir_;
};

TEST_F(SourcePictureTest, AcceptsOnlyEightBitPictures320WideUpTo1600Lines) {
  struct Case {
    std::string name;
    int colorType, bitDepth;
    std::uint32_t width, height;
    LoadStatus expected;
  };
  const std::vector<Case> cases = {
      {"indexed 320x1600", 3, 8, 320, 1600, LoadStatus::Loaded},
      {"indexed 320x1", 3, 8, 320, 1, LoadStatus::Loaded},
      {"grey 320x240", 0, 8, 320, 240, LoadStatus::Loaded},
      {"indexed 320x1601", 3, 8, 320, 1601, LoadStatus::Unsupported},
      {"indexed 319 wide", 3, 8, 319, 10, LoadStatus::Unsupported},
      {"indexed 321 wide", 3, 8, 321, 10, LoadStatus::Unsupported},
      {"indexed 4-bit", 3, 4, 320, 10, LoadStatus::Unsupported},
      {"indexed 1-bit", 3, 1, 320, 10, LoadStatus::Unsupported},
      {"grey 16-bit", 0, 16, 320, 10, LoadStatus::Unsupported},
      {"grey 4-bit", 0, 4, 320, 10, LoadStatus::Unsupported},
      {"RGB", 2, 8, 320, 10, LoadStatus::Unsupported},
      {"grey + alpha", 4, 8, 320, 10, LoadStatus::Unsupported},
      {"RGB + alpha", 6, 8, 320, 10, LoadStatus::Unsupported},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The pixels are only 0 or 1, so they also fit the 1-bit case. Colour type and depth are
    // overwritten below with those under test, and only type 3 gets a palette.
    PngSpec spec = IndexedSpec(c.width, c.height,
                               c.colorType == 3 ? test::GreyPalette(2) : std::vector<ColorValue>{},
                               [](std::uint32_t x, std::uint32_t y, int) { return (x + y) & 1; });
    spec.colorType = c.colorType;
    spec.bitDepth = c.bitDepth;
    const Loaded l = Load(spec);
    EXPECT_EQ(l.status, c.expected);
    if (c.expected == LoadStatus::Loaded) {
      EXPECT_EQ(l.picture.height, static_cast<int>(c.height));
      // One element a pixel with no row padding: 320 x 1600 gives 512000.
      EXPECT_EQ(l.picture.pixels.size(), 320u * c.height);
    }
  }
}

TEST(LoadWarningTextTest, GivesTheWarningOfEachRefusal) {
  EXPECT_EQ(LoadWarningText(LoadStatus::NotPng), "This is not PNG file");
  EXPECT_EQ(LoadWarningText(LoadStatus::Unsupported), "PNG file supported: 320 x 1600 x 8 bpp");
  EXPECT_EQ(LoadWarningText(LoadStatus::Loaded), "");
}

TEST_F(SourcePictureTest, TextFileIsNotPng) {
  // The name ends in .png, so the refusal has to come from the contents. Six bytes are enough to
  // avoid the separate error for files shorter than four.
  const auto file = dir_ / "notes.png";
  test::WriteBytes(file, {'h', 'e', 'l', 'l', 'o', '\n'});
  EXPECT_EQ(Load(file).status, LoadStatus::NotPng);
  // Only the first four bytes decide: the rest of the signature is the reader's business.
  test::WriteBytes(file, {0x89, 'P', 'N', 'G', 'x', 'x', 'x', 'x'});
  EXPECT_THROW(Load(file), FileError);
}

// A file that cannot be read, or is a damaged PNG, is an error naming the file.
TEST_F(SourcePictureTest, UnreadableOrDamagedFileIsAFileErrorNamingIt) {
  std::vector<std::uint8_t> badCrc = test::EncodePng(test::PhotoLikeSpec(20));
  test::FlipCrc(badCrc, "IDAT");
  std::vector<std::uint8_t> noPalette = test::EncodePng(test::PhotoLikeSpec(20));
  test::RemoveChunk(noPalette, "PLTE");
  const std::vector<std::uint8_t> cut =
      test::Truncated(test::EncodePng(test::PhotoLikeSpec(20)), 300);
  struct Case {
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::string problemStart;
  };
  const std::vector<Case> cases = {
      {"empty.png", {}, "file is shorter than four bytes"},
      {"three.png", {0x89, 'P', 'N'}, "file is shorter than four bytes"},
      {"crc.png", badCrc, "cannot decode PNG: "},
      {"noplte.png", noPalette, "cannot decode PNG: "},
      {"cut.png", cut, "cannot decode PNG: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteBytes(dir_ / c.name, c.bytes);
    try {
      Load(dir_ / c.name);
      ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
      EXPECT_EQ(e.file(), dir_ / c.name);
      // Searching backwards from position 0 can match only at position 0, so this is a starts-with
      // test.
      EXPECT_EQ(e.problem().rfind(c.problemStart, 0), 0u) << e.what();
      EXPECT_EQ(std::string(e.what()).rfind((dir_ / c.name).string() + ": ", 0), 0u);
    }
  }
  try {
    Load(dir_ / "missing.png");
    ADD_FAILURE() << "no error";
  } catch (const FileError& e) {
    EXPECT_EQ(e.file(), dir_ / "missing.png");
    EXPECT_EQ(e.problem().rfind("cannot open file: ", 0), 0u) << e.what();
  }
  // For a folder only the file is compared, not the problem text, so it does not matter whether
  // opening or reading fails.
  std::filesystem::create_directory(dir_ / "folder.png");
  try {
    Load(dir_ / "folder.png");
    ADD_FAILURE() << "no error";
  } catch (const FileError& e) {
    EXPECT_EQ(e.file(), dir_ / "folder.png");
  }
}

// Uses EXPECT throughout, so one call reports all differing fields. The file name counts too: two
// pictures compare equal only if their files had the same name.
void ExpectSamePicture(const SourcePicture& a, const SourcePicture& b) {
  EXPECT_EQ(a.height, b.height);
  EXPECT_EQ(a.pixels, b.pixels);
  EXPECT_EQ(a.palette, b.palette);
  EXPECT_EQ(a.RemappedPalette, b.RemappedPalette);
  EXPECT_EQ(a.ColorHistogram, b.ColorHistogram);
  EXPECT_EQ(a.UsedColors, b.UsedColors);
  EXPECT_EQ(a.BackgroundIndex, b.BackgroundIndex);
  EXPECT_EQ(a.fileName, b.fileName);
}

TEST_F(SourcePictureTest, RefusedOrFailedLoadLeavesPictureAndPreviewUntouched) {
  const Loaded before = Load(IndexedSpec(320, 3, test::GreyPalette(4),
                                         [](std::uint32_t x, std::uint32_t, int) { return x % 4; }),
                             Settings{});
  ASSERT_EQ(before.status, LoadStatus::Loaded);
  // A copy with its first and last pixels marked, so that drawing the top row or clearing the
  // whole bitmap would show.
  PreviewBitmap preview = *before.preview;
  preview.SetPixel(0, 0, kSentinel);
  preview.SetPixel(319, 1599, kSentinel);
  const PreviewBitmap previewBefore = preview;

  test::WriteBytes(dir_ / "text.png", {'t', 'e', 'x', 't', '!'});
  Write(IndexedSpec(320, 1601, test::GreyPalette(4)), "tall.png");
  // Thirty rows are within the size limits, so it is the damaged image data that has to stop this
  // load. A loader that stored results before decoding succeeded would be caught here.
  std::vector<std::uint8_t> broken = test::EncodePng(test::PhotoLikeSpec(30));
  test::DamageChunkData(broken, "IDAT");
  test::WriteBytes(dir_ / "broken.png", broken);
  for (const char* name : {"text.png", "tall.png", "broken.png", "missing.png"}) {
    SCOPED_TRACE(name);
    SourcePicture picture = before.picture;
    try {
      // A refusal may come as a status, as for text.png and tall.png, or as a FileError, as for
      // missing.png. The comparisons stand after the catch so that they run either way.
      EXPECT_NE(LoadSourcePicture(dir_ / name, Settings{}, preview, picture), LoadStatus::Loaded);
    } catch (const FileError&) {
    }
    ExpectSamePicture(picture, before.picture);
    EXPECT_EQ(preview.bytes(), previewBefore.bytes());
  }
}

TEST_F(SourcePictureTest, GreyscaleBehavesAsIndexedWithTheGreyRamp) {
  PngSpec grey = IndexedSpec(
      320, 4, {}, [](std::uint32_t x, std::uint32_t y, int) { return (x + 80 * y) & 0xFF; });
  grey.colorType = 0;
  PngSpec indexed = grey;
  indexed.colorType = 3;
  for (int i = 0; i < 256; ++i) indexed.palette.push_back(MakeColor(i, i, i));
  Settings s;
  s.DistanceMode = kDistanceCie76;
  // Both specs are written to pic.png, one after the other, so the file names match in
  // ExpectSamePicture.
  const Loaded a = Load(grey, s);
  const Loaded b = Load(indexed, s);
  ASSERT_EQ(a.status, LoadStatus::Loaded);
  ASSERT_EQ(b.status, LoadStatus::Loaded);
  ASSERT_EQ(a.picture.palette.size(), 256u);
  EXPECT_EQ(a.picture.palette[77], MakeColor(77, 77, 77));
  ExpectSamePicture(a.picture, b.picture);
  EXPECT_EQ(a.preview->bytes(), b.preview->bytes());
}

// Under every distance and a few palettes, each entry holds the palette colour that the
// plain search picks for the reader's entry.
TEST_F(SourcePictureTest, RemapPicksTheNearestAtariColourOfEveryEntry) {
  const PngSpec spec = test::PhotoLikeSpec(2);
  // The pixels do not matter here: all 256 palette entries are checked, whether a pixel uses them
  // or not. One file serves all nine loads.
  const auto file = Write(spec);
  for (const int paletteNumber : {1, 2, 7}) {
    for (const DistanceModes mode : {kDistanceYuv, kDistanceCie76, kDistanceEuclid}) {
      Settings s;
      SelectPalette(s, paletteNumber);
      s.DistanceMode = mode;
      const Loaded l = Load(file, s);
      for (int i = 0; i < 256; ++i) {
        const std::uint8_t c = NearestAtariColor(spec.palette[i], s.CurrentPalette, mode);
        ASSERT_EQ(l.picture.RemappedPalette[i], s.CurrentPalette[c])
            << "palette " << paletteNumber << ", mode " << int(mode) << ", entry " << i;
      }
    }
  }
}

TEST_F(SourcePictureTest, EntriesBeyondAShortPaletteHoldWhatBlackMapsTo) {
  std::vector<ColorValue> palette = test::GreyPalette(16);  // entry 0 is black
  const auto file = Write(IndexedSpec(320, 1, palette));
  // The black field is the colour that the palette offers for 0x000000, which among these cases is
  // black itself only under palette 2.
  struct Case {
    int paletteNumber;
    ColorValue black;
  };
  // Reloading under another palette remaps from the file's colours, not from the last remap.
  for (const Case c : {Case{2, 0x000000}, Case{4, FromRgbHex(0x2D2D2D)},
                       Case{5, FromRgbHex(0x0F0F0F)}, Case{2, 0x000000}}) {
    Settings s;
    SelectPalette(s, c.paletteNumber);
    const Loaded l = Load(file, s);
    EXPECT_EQ(l.picture.palette.size(), 16u);
    EXPECT_EQ(l.picture.RemappedPalette[0], c.black) << c.paletteNumber;
    for (int i = 16; i < 256; ++i) ASSERT_EQ(l.picture.RemappedPalette[i], c.black) << i;
    EXPECT_EQ(l.picture.RemappedPalette[15], s.CurrentPalette[14]);  // white: top even grey
  }
}

// Pixel x takes the index of x AND mask; the preview shows the remapped colour of the grouped
// index; rows below the picture stay as the caller gave them.
TEST_F(SourcePictureTest, GroupsEachRowToThePixelWidthAndDrawsThePreview) {
  // Neighbouring pixels differ by 7, so taking the wrong pixel of a group shows up. At y = 0, x =
  // 5 has index 35 of its own, but in groups of four it must take 28, the index of x = 4.
  const auto index = [](std::uint32_t x, std::uint32_t y) { return (x * 7 + y * 3) % 256; };
  const auto file = Write(IndexedSpec(
      320, 5, test::PhotoLikeSpec(1).palette,
      [&](std::uint32_t x, std::uint32_t y, int) -> std::uint32_t { return index(x, y); }));
  for (const std::uint16_t mask : {kMask2x1, kMask4x1}) {
    SCOPED_TRACE(mask);
    Settings s;
    s.PixelMode = mask == kMask2x1 ? PixelModes::kFourColours : PixelModes::kNineColours;
    Loaded l;
    // Row 5 is the first below the five-row picture and 1599 the last. The loader is called
    // directly because Load would hand it a new preview without these marks.
    l.preview->SetPixel(100, 5, kSentinel);
    l.preview->SetPixel(0, 1599, kSentinel);
    l.status = LoadSourcePicture(file, s, *l.preview, l.picture);
    ASSERT_EQ(l.status, LoadStatus::Loaded);
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 320; ++x) {
        const std::uint8_t grouped = l.picture.Row(y)[x];
        ASSERT_EQ(grouped, index(x & mask, y)) << x << "," << y;
        ASSERT_EQ(l.preview->Pixel(x, y), l.picture.RemappedPalette[grouped]) << x << "," << y;
      }
    }
    EXPECT_EQ(l.preview->Pixel(100, 5), kSentinel);
    EXPECT_EQ(l.preview->Pixel(0, 1599), kSentinel);
    const std::uint32_t width = mask == kMask2x1 ? 2 : 4;
    // A group gives all its pixels one index, and 320 divides by both 2 and 4, so counts come in
    // whole groups.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(l.picture.ColorHistogram[i] % width, 0u) << i;
  }
}

TEST_F(SourcePictureTest, IndexUsedOnlyWithinAGroupVanishes) {
  // x % 4: 0 -> index 0, 2 -> index 1, odd -> index 3.
  const auto file = Write(IndexedSpec(
      320, 2, test::GreyPalette(4),
      [](std::uint32_t x, std::uint32_t, int) -> std::uint32_t { return x % 2 ? 3 : x % 4 / 2; }));
  Settings s;
  // Groups of two keep the even pixels: x = 0..3 becomes 0, 0, 1, 1, so the 640 pixels split into
  // 320 and 320 and index 3 is gone.
  const Loaded twoByOne = Load(file, s);
  EXPECT_EQ(twoByOne.picture.UsedColors, 2);
  EXPECT_EQ(twoByOne.picture.ColorHistogram[0], 320u);
  EXPECT_EQ(twoByOne.picture.ColorHistogram[1], 320u);
  EXPECT_EQ(twoByOne.picture.ColorHistogram[3], 0u);
  // Now groups are four wide and only x % 4 == 0 counts, which leaves index 0 for all 640 pixels.
  command::gr10(s);
  const Loaded fourByOne = Load(file, s);
  EXPECT_EQ(fourByOne.picture.UsedColors, 1);
  EXPECT_EQ(fourByOne.picture.ColorHistogram[0], 640u);
}

TEST(CountColorsTest, MostFrequentIndexIsTheBackgroundAndTiesGoToTheLowest) {
  struct Case {
    std::string name;
    std::function<std::uint8_t(int x)> pixel;
    int used;
    int background;
  };
  // Two equal rows double the counts of one. In the tie, 9 and 5 both have 320 pixels and 5 wins
  // although 9 comes first; the clear winner has 440 against 200. With x % 256, indices 0 to 63
  // occur four times and the others twice, so 0 wins among 64 that tie.
  const std::vector<Case> cases = {
      {"tie, higher index first", [](int x) -> std::uint8_t { return x < 160 ? 9 : 5; }, 2, 5},
      {"clear winner above a lower index", [](int x) -> std::uint8_t { return x < 100 ? 2 : 7; }, 2,
       7},
      {"one index", [](int) -> std::uint8_t { return 200; }, 1, 200},
      {"all 256", [](int x) -> std::uint8_t { return x % 256; }, 256, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SourcePicture p;
    p.height = 2;
    p.pixels.resize(640);
    for (int i = 0; i < 640; ++i) p.pixels[i] = c.pixel(i % 320);
    // Leftover counts that CountColors has to clear: if they stayed, the sum below would be 640 +
    // 256 * 99 = 25984.
    p.ColorHistogram.fill(99);
    CountColors(p);
    EXPECT_EQ(p.UsedColors, c.used);
    EXPECT_EQ(p.BackgroundIndex, c.background);
    EXPECT_EQ(std::accumulate(p.ColorHistogram.begin(), p.ColorHistogram.end(), 0u), 640u);
  }
}

TEST_F(SourcePictureTest, StatusTextShowsCountsBackgroundSwitchPaletteAndDistance) {
  // 16 indices, each in 20-pixel columns: equal counts, so index 0 is the background.
  const auto file = Write(IndexedSpec(320, 8, test::GreyPalette(16),
                                      [](std::uint32_t x, std::uint32_t, int) { return x / 20; }),
                          "sixteen.png");
  Settings s;
  // Columns 20 wide survive the default grouping by two, so all 16 indices keep 20 * 8 = 160
  // pixels.
  Loaded l = Load(file, s);
  EXPECT_EQ(SourceStatusText(l.picture, s),
            "Colors: 16 ; Background idx-0 ($D01A registry change blocked) ; Remap to 'TWR' "
            "palette (YUV)");
  EXPECT_EQ(l.picture.fileName, "sixteen.png");

  // The picture is not loaded again: the switch, palette name and distance come from the settings
  // passed in, the counts from the picture.
  s.bkg_const = false;
  SelectPalette(s, 4);
  s.DistanceMode = kDistanceCie76;
  EXPECT_EQ(SourceStatusText(l.picture, s),
            "Colors: 16 ; Background idx-0 ($D01A registry change allowed) ; Remap to 'Brennet' "
            "palette (CIE76)");
  s.DistanceMode = kDistanceEuclid;
  // Set by hand to reach the largest values. A count of 256 does not fit a byte, unlike the index
  // 255 below.
  l.picture.UsedColors = 256;
  l.picture.BackgroundIndex = 255;
  EXPECT_EQ(SourceStatusText(l.picture, s),
            "Colors: 256 ; Background idx-255 ($D01A registry change allowed) ; Remap to "
            "'Brennet' palette (Euclid)");
}

// Halving x makes the pixels of a pair equal, so grouping by two loses nothing. Row 0 covers 0 to
// 159, and row 1 covers 160 to 255 and then 0 to 63.
TEST_F(SourcePictureTest, PictureUsingAll256IndicesCountsThemAll) {
  const Loaded l = Load(
      IndexedSpec(320, 2, test::PhotoLikeSpec(1).palette,
                  [](std::uint32_t x, std::uint32_t y, int) { return (x / 2 + 160 * y) % 256; }));
  EXPECT_EQ(l.picture.UsedColors, 256);
  EXPECT_EQ(SourceStatusText(l.picture, Settings{}).rfind("Colors: 256 ; ", 0), 0u);
}

TEST_F(SourcePictureTest, BrennetShowsBlackAsItsEntryZero) {
  const auto file = Write(IndexedSpec(320, 1, {MakeColor(0, 0, 0), MakeColor(255, 255, 255)},
                                      [](std::uint32_t x, std::uint32_t, int) { return x / 160; }));
  Settings s;
  SelectPalette(s, 4);
  const Loaded l = Load(file, s);
  // The search answers with index 0, and that entry is a dark grey, so the table and the preview
  // must show 0x2D2D2D where the source has black.
  EXPECT_EQ(NearestAtariColor(0, s.CurrentPalette, s.DistanceMode), 0);
  EXPECT_EQ(l.picture.RemappedPalette[0], FromRgbHex(0x2D2D2D));
  EXPECT_EQ(l.preview->Pixel(0, 0), FromRgbHex(0x2D2D2D));
  EXPECT_EQ(l.preview->Pixel(319, 0), FromRgbHex(0xF1F1F1));  // only even entries are chosen
}

TEST_F(SourcePictureTest, PhotoLikePictureLoadsWithManyColours) {
  const Loaded l = Load(test::PhotoLikeSpec(240));
  ASSERT_EQ(l.status, LoadStatus::Loaded);
  EXPECT_EQ(l.picture.palette.size(), 256u);
  EXPECT_GT(l.picture.UsedColors, 200);
}

}  // namespace
}  // namespace chromaline
