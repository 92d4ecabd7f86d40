// A picture kept prepared while settings change one at a time: each change gives what a fresh
// preparation gives, and none reads the file again (shown by taking the file away, and by a
// named pipe, which gives its bytes once).

#include "prepare/live_preparation.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/file_error.h"
#include "support/fed_stream.h"
#include "support/png_fixtures.h"
#include "support/temp_dir.h"
#include "support/vips_pictures.h"

namespace chromaline {
namespace {

// One row of the table below: `prepare` and `convert` each edit a copy of the starting settings in
// place, and `work` says how much has to be redone. The test compares `work` only with Nothing,
// where the pixels must stay equal and `Update` must return false; Reduce and Scale both expect
// new pixels and true.
struct Change {
  std::string what;
  bool fullColumns;  // the columns setting before and after the change
  void (*prepare)(PrepareSettings&);
  void (*convert)(Settings&);
  enum { Nothing, Reduce, Scale } work;  // what the change has to do again
};

// Both callbacks of a row are called unconditionally, so a row that changes only one kind of
// settings fills the other slot with a function that does nothing, not with null.
void Keep(PrepareSettings&) {}
void KeepConversion(Settings&) {}

// The same `gr10` change stands here twice because the columns setting decides its cost. With full
// columns the 320 columns stay as they are; otherwise they follow the mode's pixel width, so going
// from pixels 2 wide to 4 wide takes 160 columns down to 80.
const Change kChanges[] = {
    {"brightness", false, [](PrepareSettings& p) { p.brightness = 30; }, KeepConversion,
     Change::Reduce},
    {"gamma and contrast", false,
     [](PrepareSettings& p) {
       p.gamma = 1.8;
       p.contrast = -20;
     },
     KeepConversion, Change::Reduce},
    {"dither", false, [](PrepareSettings& p) { p.dither = DitherKind::FloydSteinberg; },
     KeepConversion, Change::Reduce},
    {"palette", false, Keep, [](Settings& s) { command::palette(s, 5); }, Change::Reduce},
    {"distance", false, Keep, [](Settings& s) { command::distance(s, 2); }, Change::Reduce},
    {"4x1 pixels, full columns", true, Keep, command::gr10, Change::Nothing},
    {"4x1 pixels, the mode's columns", false, Keep, command::gr10, Change::Scale},
    // 16 shades are reduced towards what a segment shows, every luminance of one hue.
    {"16 shades, full columns", true, Keep, command::gr9, Change::Reduce},
    {"filter", false, [](PrepareSettings& p) { p.filter = ResampleFilter::Nearest; },
     KeepConversion, Change::Scale},
    {"fit", false,
     [](PrepareSettings& p) {
       // The 400 x 300 photo is 240 lines high at 320 across, so cropping to 100 lines changes the
       // height as well as the pixels.
       p.fit = {FitKind::Crop, 100};
     },
     KeepConversion, Change::Scale},
    {"background", false, [](PrepareSettings& p) { p.background = MakeColor(255, 0, 0); },
     KeepConversion, Change::Scale},
    {"columns", false, [](PrepareSettings& p) { p.columns = ColumnsMode::Full; }, KeepConversion,
     Change::Scale},
};

// Checks the PNG form along with the picture, so an update that renews one and leaves the other
// behind fails.
void ExpectSamePicture(const LivePreparation& live, const PreparedPicture& expected) {
  EXPECT_EQ(live.picture().height, expected.height);
  EXPECT_EQ(live.picture().pixels, expected.pixels);
  EXPECT_EQ(live.picture().palette, expected.palette);
  const PngPicture png = ToPngPicture(expected);
  EXPECT_EQ(live.png().pixels, png.pixels);
  EXPECT_EQ(live.png().palette, png.palette);
  EXPECT_EQ(live.png().header.height, png.header.height);
}

TEST(LivePreparationTest, EachChangeGivesAFreshPreparationWithoutReadingTheFileAgain) {
  test::TempDir dir;
  const std::filesystem::path photo = dir / "photo.png", away = dir / "away.png";
  // A little transparent, so the background shows.
  test::WriteBytes(photo, test::Encode(test::PhotoLike(400, 300).bandjoin(220), ".png"));
  for (const Change& c : kChanges) {
    SCOPED_TRACE(c.what);
    PrepareSettings before;
    if (c.fullColumns) before.columns = ColumnsMode::Full;
    PrepareSettings after = before;
    c.prepare(after);
    Settings conversion;
    Settings changed = conversion;
    c.convert(changed);
    // Both reference pictures are read from the file, so they have to be made before it is moved
    // away.
    const PreparedPicture old = PreparePicture(photo, before, conversion);
    const PreparedPicture fresh = PreparePicture(photo, after, changed);
    // Guards the row itself: if a change left the pixels alone, the comparison at the end would
    // pass even for an `Update` that did nothing.
    ASSERT_EQ(fresh.pixels == old.pixels, c.work == Change::Nothing);

    LivePreparation live(photo, before, conversion);
    ExpectSamePicture(live, old);
    EXPECT_FALSE(live.Update(before, conversion));
    // With the file gone from its path, an `Update` that opened it again would fail.
    std::filesystem::rename(photo, away);
    EXPECT_EQ(live.Update(after, changed), c.work != Change::Nothing);
    std::filesystem::rename(away, photo);
    EXPECT_EQ(live.settings(), after);
    ExpectSamePicture(live, fresh);
  }
}

TEST(LivePreparationTest, SettingsOutOfRangeChangeNothing) {
  test::TempDir dir;
  const std::filesystem::path photo = dir / "photo.jpg";
  test::WriteBytes(photo, test::Encode(test::PhotoLike(200, 100), ".jpg"));
  const Settings conversion;
  LivePreparation live(photo, PrepareSettings{}, conversion);
  // A copy, not a reference, so that it still holds the old pixels if the failed update alters the
  // live picture.
  const PreparedPicture before = live.picture();
  PrepareSettings wrong;
  wrong.gamma = 9;
  EXPECT_THROW(live.Update(wrong, conversion), std::invalid_argument);
  EXPECT_EQ(live.settings(), PrepareSettings{});
  ExpectSamePicture(live, before);
  EXPECT_THROW(LivePreparation(photo, wrong, conversion), std::invalid_argument);
  EXPECT_THROW(LivePreparation(dir / "missing.jpg", PrepareSettings{}, conversion), FileError);
}

TEST(LivePreparationTest, ANamedPipeIsReadOnceAndScaledAgainFromItsBytes) {
  std::signal(SIGPIPE, SIG_IGN);
  test::TempDir dir;
  const std::vector<std::uint8_t> jpeg = test::Encode(test::PhotoLike(200, 100), ".jpg");
  test::WriteBytes(dir / "photo.jpg", jpeg);
  const Settings conversion;
  PrepareSettings narrower;
  narrower.filter = ResampleFilter::Nearest;
  // Made from a regular file with the same bytes, since the pipe gives them only once.
  const PreparedPicture expected = PreparePicture(dir / "photo.jpg", narrower, conversion);

  std::optional<test::StreamWriter> writer;
  const std::filesystem::path fifo = test::FedFifo(dir, writer, jpeg);
  LivePreparation live(fifo, PrepareSettings{}, conversion);
  // The writer is gone before the update, so the new scaling can draw only on what the constructor
  // read.
  writer.reset();
  EXPECT_EQ(live.file(), fifo);
  EXPECT_TRUE(live.Update(narrower, conversion));
  ExpectSamePicture(live, expected);
}

}  // namespace
}  // namespace chromaline
