/*
 * Drives the converter over one- and two-row pictures to check how a segment's colours are
 * weighed, which record bytes a row appends, and what trial and final passes leave behind. Most
 * conversions go through ConvertRow, which ranks the row first if asked, converts it with the
 * final sinks and appends its records. Engine::Start builds the context and converter from the
 * settings and picture, so a test sets those up first and calls Start again if it changes the
 * settings later. The histogram and the raster grow from call to call within a test.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "convert/line_colour_ranking.h"
#include "engine_fixture.h"

namespace chromaline {
namespace {

using test::Engine;
using Bytes = std::vector<std::uint8_t>;

// Row 0 holds index 1 + s in segment s of the offset-0 layout; row 1 holds 8 in its first 18
// pixels and 7 after them.
class PredicationTest : public ::testing::Test {
 protected:
  // The borders are the running sums of the offset-0 widths 14, 64, 80, 48, 48 and 66, so each
  // segment has one index to itself. Row 1 has 18 pixels of index 8 because 18 is the first
  // segment's width once the GED+ shift of 4 is added to 14.
  void SetUp() override {
    engine.picture = test::MakePicture(2, 7);
    const int borders[] = {0, 14, 78, 158, 206, 254, 320};
    for (int s = 0; s < 6; ++s) {
      test::Paint(engine.picture, 0, borders[s], borders[s + 1], std::uint8_t(1 + s));
    }
    test::Paint(engine.picture, 1, 0, 18, 8);
    engine.settings.raster_predication = true;
  }
  // The engine starts on the first call, so a test can still change settings before it. Counts add
  // up over calls because the histogram is not cleared.
  void Counted(int row, int segment, int segmentStart) {
    if (!engine.context) engine.Start();
    CountSegment(*engine.context, row, engine.Layout(0), segment, segmentStart, histogram);
  }
  std::uint32_t Count(int index) const { return histogram.Count(std::uint8_t(index)); }
  Engine engine;
  ColourCounts histogram;
};

// Segment 0 has 14 pixels of index 1, counted as 56; the 64 pixels of segment 1 count once each.
// Index 3 starts at pixel 78, beyond the look-ahead.
TEST_F(PredicationTest, OwnPixelsCountFourAndTheNextSegmentOne) {
  Counted(0, 0, 0);
  EXPECT_EQ(Count(1), 14u * 4);
  EXPECT_EQ(Count(2), 64u);
  EXPECT_EQ(Count(3), 0u);
}

// Pixels 254 to 319 weigh 66 * 4 = 264. The segment that follows in time is the first of row 1,
// whose 14 pixels are all index 8; index 7 starts only at pixel 18.
TEST_F(PredicationTest, LastSegmentLooksIntoTheNextRow) {
  Counted(0, 5, 254);
  EXPECT_EQ(Count(6), 66u * 4);
  EXPECT_EQ(Count(8), 14u);
  EXPECT_EQ(Count(7), 0u);
}

// The shift widens the first segment to 18 and narrows the last to 62, so the last one starts at
// 258 instead of 254.
TEST_F(PredicationTest, GedPlusLooksFourPixelsFurtherIntoTheNextRow) {
  command::targetMode(engine.settings, kGedPlus);
  Counted(0, 5, 258);
  EXPECT_EQ(Count(6), 62u * 4);
  EXPECT_EQ(Count(8), 18u);
}

// With no row below there is nothing to look ahead to. A count of index 8 here would mean that the
// look-ahead had wrapped to the start of row 1 itself.
TEST_F(PredicationTest, LastSegmentOfTheLastRowCountsOnlyItself) {
  Counted(1, 5, 254);
  EXPECT_EQ(Count(7), 66u * 4);
  EXPECT_EQ(Count(8), 0u);
}

// The second call adds to the first one's histogram; the checks still hold because segments 0 and
// 5 use different indices.
TEST_F(PredicationTest, OffCountsPlainOwnPixels) {
  engine.settings.raster_predication = false;
  Counted(0, 0, 0);
  EXPECT_EQ(Count(1), 14u);
  EXPECT_EQ(Count(2), 0u);
  Counted(0, 5, 254);
  EXPECT_EQ(Count(6), 66u);
  EXPECT_EQ(Count(8), 0u);
}

// Converts picture row `row` from `start` in the layout of offset 0 as the window does: ranked
// afresh first with "Restart at next line", then the line, then its records appended to
// `raster`. Returns the last colour record.
ColorRecord ConvertRow(Engine& engine, int row, RegisterSet start, ConvertedLine& line,
                       Bytes& raster) {
  // Ranking must come first: the set it leaves in `start` is both what the line is converted from
  // and what the restart record is written from. `start` is a copy, so the caller's set stays as
  // it was.
  if (engine.settings.raster_reload) RankLineColors(*engine.context, row, true, start);
  engine.converter->ConvertLine(row, engine.Layout(0), start, line, engine.FinalSinks(row));
  return AppendLineRecords(*engine.context, start, line, raster);
}

// The size is segments times bytes per record, plus 3 for a restart. A record takes 4, 9 or 1
// bytes for 4, 9 or 16 colours, and a line has 6 segments on the 6502 and 31 on the 65816: 31 * 4
// + 3 = 127.
struct RowBytesCase {
  void (*pixelMode)(Settings&);
  bool cpu65816;
  bool restart;
  bool dli;
  std::size_t bytes;
};

TEST(LineConverterTest, BytesAppendedPerRow) {
  const RowBytesCase cases[] = {
      {command::gr15, false, false, false, 24}, {command::gr15, false, true, false, 27},
      {command::gr15, true, false, false, 124}, {command::gr15, true, true, false, 127},
      {command::gr10, false, false, false, 54}, {command::gr10, true, false, false, 279},
      {command::gr9, false, false, false, 6},   {command::gr9, true, false, false, 31},
      {command::gr15, false, false, true, 24},  {command::gr15, false, true, true, 27},
      {command::gr10, false, false, true, 54},  {command::gr9, false, false, true, 6},
  };
  for (const RowBytesCase& c : cases) {
    Engine engine;
    engine.picture = test::MakePicture(2);
    test::Paint(engine.picture, 0, 100, 200, 3);
    c.pixelMode(engine.settings);
    if (c.cpu65816) command::cpu65816(engine.settings);
    if (c.dli) command::targetMode(engine.settings, kDli);
    engine.settings.raster_reload = c.restart;
    engine.Start();
    ConvertedLine line;
    Bytes raster;
    ConvertRow(engine, 0, {}, line, raster);
    EXPECT_EQ(raster.size(), c.bytes)
        << int(engine.settings.ColorCount()) << (c.cpu65816 ? " 65816" : " 6502")
        << (c.restart ? " restart" : "") << (c.dli ? " DLI" : "");
    // Without sinks this is a trial. Row 0 alone counted 320 - 100 = 220 pixels of index 0; had
    // row 1 been counted too, the figure would be 540.
    engine.converter->ConvertLine(1, engine.Layout(0), {}, line);
    EXPECT_EQ(engine.preview->Pixel(0, 1), ColorValue{0}) << "a trial draws nothing";
    EXPECT_EQ(engine.picture.ColorHistogram[0], 320u - 100) << "a trial counts nothing";
  }
}

class LineRecordsTest : public ::testing::Test {
 protected:
  // Converts row 0 from `lineColors`; `raster` receives its records.
  ConvertedLine& Convert(RegisterSet lineColors, int row = 0) {
    // An existing context is kept, so a test that changes the settings between conversions must
    // call Start itself. The result refers to the fixture's one `line`, which the next call
    // overwrites.
    if (!engine.context) engine.Start();
    last = ConvertRow(engine, row, lineColors, line, raster);
    return line;
  }
  std::uint8_t A(int index) const { return engine.context->AtariColorOf(std::uint8_t(index)); }
  Bytes Repeat(const Bytes& record, int times) const {
    Bytes out;
    for (int i = 0; i < times; ++i) out.insert(out.end(), record.begin(), record.end());
    return out;
  }
  Engine engine;
  ConvertedLine line;
  Bytes raster;
  ColorRecord last{};
};

// The picture is all index 0, which register 0 already holds, so no segment needs a new colour and
// six equal records show the byte order plainly.
TEST_F(LineRecordsTest, FourColourRecordsListRegistersOneToThreeThenZero) {
  engine.picture = test::MakePicture(1);
  Convert({0, 5, 7, 9});
  EXPECT_EQ(raster, Repeat({A(5), A(7), A(9), A(0)}, 6));
}

TEST_F(LineRecordsTest, NineAndSixteenColourRecords) {
  engine.picture = test::MakePicture(1);
  command::gr10(engine.settings);
  Convert({0, 1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(raster, Repeat({A(0), A(1), A(2), A(3), A(4), A(5), A(6), A(7), A(8)}, 6));

  // The context and converter still belong to the 9-colour mode, so they are rebuilt, and the
  // raster is emptied of the earlier records. A 16-colour record is register 0 alone, one byte for
  // each of 31 segments.
  command::gr9(engine.settings);
  command::cpu65816(engine.settings);
  engine.Start();
  raster.clear();
  Convert({0x20});
  EXPECT_EQ(raster, Bytes(31, A(0x20)));
  EXPECT_EQ(last[1], A(0)) << "all sixteen colours are kept";
}

// The restart ranks the row afresh (its three picks go to 0, 4 and 2, so entry 3 keeps the
// previous line's colour) and records registers 1 to 3 before the segments' records.
TEST_F(LineRecordsTest, RestartRecordComesFirst) {
  // The row holds 220 pixels of 0, 60 of 4 and 40 of 2, so ranking turns {0, 1, 1, 1} into {0, 4,
  // 2, 1}.
  engine.picture = test::MakePicture(1);
  test::Paint(engine.picture, 0, 0, 40, 2);
  test::Paint(engine.picture, 0, 40, 100, 4);
  engine.settings.raster_reload = true;
  Convert({0, 1, 1, 1});
  const Bytes restart = {A(4), A(2), A(1)};
  EXPECT_EQ(Bytes(raster.begin(), raster.begin() + 3), restart);
  EXPECT_EQ(raster.size(), 27u);
}

// Neither 12 nor 13 is in the set, so a schedule free to change registers would load them. Row 1
// starts from the set row 0 ended with, so twelve equal records also show that nothing changed
// between the lines.
TEST_F(LineRecordsTest, DliRepeatsOneRecordAndKeepsTheSet) {
  engine.picture = test::MakePicture(2);
  test::Paint(engine.picture, 0, 0, 300, 12);
  test::Paint(engine.picture, 1, 0, 300, 13);
  command::targetMode(engine.settings, kDli);
  Convert({0, 5, 7, 9});
  Convert(line.LineColorsAfter(), 1);
  EXPECT_EQ(raster, Repeat({A(5), A(7), A(9), A(0)}, 12));
}

// Trials change the register set, the line's indices and its match count like the final
// pass, and draw and count nothing; the final pass draws the preview row and counts it.
TEST_F(LineRecordsTest, TrialsConvertButDrawNothing) {
  // Index 12 is missing from the starting set and all 320 pixels still match, so it is loaded into
  // register 1 before the first pixel.
  engine.picture = test::MakePicture(1, 12);
  engine.Start();
  engine.converter->ConvertLine(0, engine.Layout(0), {0, 5, 7, 9}, line);
  EXPECT_EQ(line.LineColorsAfter()[1], 12);
  EXPECT_EQ(line.MatchedPixels, 320u);
  EXPECT_EQ(line.LineIndices[319], 1);
  EXPECT_EQ(engine.preview->Pixel(319, 0), ColorValue{0});
  EXPECT_EQ(engine.picture.ColorHistogram[12], 0u);
  // A copy is needed because Convert writes its result into the same `line`.
  const ConvertedLine trial = line;
  Convert({0, 5, 7, 9});
  EXPECT_EQ(line.LineIndices, trial.LineIndices);
  EXPECT_EQ(line.MatchedPixels, trial.MatchedPixels);
  EXPECT_EQ(engine.preview->Pixel(319, 0), test::TestColour(12));
  EXPECT_EQ(engine.picture.ColorHistogram[12], 320u);
}

TEST_F(LineRecordsTest, PackedLineHoldsTheLinesIndices) {
  engine.picture = test::MakePicture(2, 12);
  Convert({0, 5, 7, 9});
  std::array<std::uint8_t, kBytesPerLine> bytes{};
  PackLine(line.LineIndices, engine.settings.PixelMode, bytes);
  // Each pixel takes two bits, so register 1 four times over is 01 01 01 01, or 0x55.
  EXPECT_EQ(bytes[0], 0x55);  // register 1 everywhere
  EXPECT_EQ(bytes[39], 0x55);
}

// Rendering the schedule that a conversion chose gives that conversion again; a schedule of
// one's own choosing is shown segment by segment.
TEST_F(LineRecordsTest, RenderLineShowsAGivenSchedule) {
  engine.picture = test::MakePicture(1);
  test::Paint(engine.picture, 0, 0, 160, 12);
  test::Paint(engine.picture, 0, 160, 320, 13);
  ConvertedLine& converted = Convert({0, 5, 7, 9});
  ConvertedLine rendered;
  engine.converter->RenderLine(0, engine.Layout(0), converted.schedule, rendered);
  EXPECT_EQ(rendered.LineIndices, converted.LineIndices);
  EXPECT_EQ(rendered.MatchedPixels, converted.MatchedPixels);
  EXPECT_EQ(rendered.LineColorsAfter(), converted.LineColorsAfter());

  // The first five segments hold 12 in register 1 and 13 in register 2, so pixels 0 to 253 match.
  // The 66 pixels of the last segment do not, leaving 320 - 66 = 254.
  LineSchedule own;
  own.segments = 6;
  for (int s = 0; s < 6; ++s) own.SegmentColors[s] = {0, 12, 13, 9};
  own.SegmentColors[5] = {0, 5, 7, 9};  // 13 is missing in the last segment (x 254 on)
  engine.converter->RenderLine(0, engine.Layout(0), own, rendered, engine.FinalSinks(0));
  EXPECT_EQ(rendered.MatchedPixels, 254u);
  EXPECT_EQ(rendered.LineIndices[0], 1);
  EXPECT_EQ(rendered.LineIndices[253], 2);
  EXPECT_EQ(engine.preview->Pixel(253, 0), test::TestColour(13));
}

}  // namespace
}  // namespace chromaline
