#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "engine_fixture.h"

namespace chromaline {
namespace {

using test::Engine;
using Bytes = std::vector<std::uint8_t>;

// Row 0 holds index 1 + s in segment s of the offset-0 layout; row 1 holds 8 in its first 18
// pixels and 7 after them.
class PredicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.picture = test::MakePicture(2, 7);
    const int borders[] = {0, 14, 78, 158, 206, 254, 320};
    for (int s = 0; s < 6; ++s) {
      test::Paint(engine.picture, 0, borders[s], borders[s + 1], std::uint8_t(1 + s));
    }
    test::Paint(engine.picture, 1, 0, 18, 8);
    engine.settings.raster_predication = true;
  }
  ConversionRun& Counted(int row, int segment, int segmentStart) {
    ConversionRun& run = engine.run ? *engine.run : engine.Start();
    run.SetLineTiming(0);
    run.SelectRow(row);
    run.context.SegmentStart = segmentStart;
    run.CountSegment(row, segment);
    return run;
  }
  std::uint32_t Count(int index) const {
    return engine.run->context.SegmentHistogram.Count(std::uint8_t(index));
  }
  Engine engine;
};

TEST_F(PredicationTest, OwnPixelsCountFourAndTheNextSegmentOne) {
  Counted(0, 0, 0);
  EXPECT_EQ(Count(1), 14u * 4);
  EXPECT_EQ(Count(2), 64u);
  EXPECT_EQ(Count(3), 0u);
}

TEST_F(PredicationTest, LastSegmentLooksIntoTheNextRow) {
  Counted(0, 5, 254);
  EXPECT_EQ(Count(6), 66u * 4);
  EXPECT_EQ(Count(8), 14u);
  EXPECT_EQ(Count(7), 0u);
}

TEST_F(PredicationTest, GedPlusLooksFourPixelsFurtherIntoTheNextRow) {
  command::targetMode(engine.settings, kGedPlus);
  Counted(0, 5, 258);
  EXPECT_EQ(Count(6), 62u * 4);
  EXPECT_EQ(Count(8), 18u);
}

TEST_F(PredicationTest, LastSegmentOfTheLastRowCountsOnlyItself) {
  Counted(1, 5, 254);
  EXPECT_EQ(Count(7), 66u * 4);
  EXPECT_EQ(Count(8), 0u);
}

TEST_F(PredicationTest, OffCountsPlainOwnPixels) {
  engine.settings.raster_predication = false;
  Counted(0, 0, 0);
  EXPECT_EQ(Count(1), 14u);
  EXPECT_EQ(Count(2), 0u);
  Counted(0, 5, 254);
  EXPECT_EQ(Count(6), 66u);
  EXPECT_EQ(Count(8), 0u);
}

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
    ConversionRun& run = engine.Start();
    run.SetLineTiming(0);
    run.ConvertLine(0, true);
    EXPECT_EQ(run.RasterBytes.size(), c.bytes)
        << int(engine.settings.ColorCount) << (c.cpu65816 ? " 65816" : " 6502")
        << (c.restart ? " restart" : "") << (c.dli ? " DLI" : "");
    run.ConvertLine(1, false);
    EXPECT_EQ(run.RasterBytes.size(), c.bytes) << "a trial writes nothing";
  }
}

class LineRecordsTest : public ::testing::Test {
 protected:
  ConversionRun& Start(std::array<std::uint8_t, 16> lineColors) {
    ConversionRun& run = engine.Start();
    run.LineColors = lineColors;
    run.SetLineTiming(0);
    return run;
  }
  std::uint8_t A(int index) const { return engine.run->AtariColorOf(std::uint8_t(index)); }
  Bytes Repeat(const Bytes& record, int times) const {
    Bytes out;
    for (int i = 0; i < times; ++i) out.insert(out.end(), record.begin(), record.end());
    return out;
  }
  Engine engine;
};

TEST_F(LineRecordsTest, FourColourRecordsListRegistersOneToThreeThenZero) {
  engine.picture = test::MakePicture(1);
  Start({0, 5, 7, 9}).ConvertLine(0, true);
  EXPECT_EQ(engine.run->RasterBytes, Repeat({A(5), A(7), A(9), A(0)}, 6));
}

TEST_F(LineRecordsTest, NineAndSixteenColourRecords) {
  engine.picture = test::MakePicture(1);
  command::gr10(engine.settings);
  Start({0, 1, 2, 3, 4, 5, 6, 7, 8}).ConvertLine(0, true);
  EXPECT_EQ(engine.run->RasterBytes,
            Repeat({A(0), A(1), A(2), A(3), A(4), A(5), A(6), A(7), A(8)}, 6));

  command::gr9(engine.settings);
  command::cpu65816(engine.settings);
  Start({0x20}).ConvertLine(0, true);
  EXPECT_EQ(engine.run->RasterBytes, Bytes(31, A(0x20)));
  EXPECT_EQ(engine.run->context.RecordBuffer[1], A(0)) << "all sixteen colours are kept";
}

// The restart ranks the row afresh (its three picks go to 0, 4 and 2, so entry 3 keeps the
// previous line's colour) and records registers 1 to 3 before the segments' records.
TEST_F(LineRecordsTest, RestartRecordComesFirst) {
  engine.picture = test::MakePicture(1);
  test::Paint(engine.picture, 0, 0, 40, 2);
  test::Paint(engine.picture, 0, 40, 100, 4);
  engine.settings.raster_reload = true;
  ConversionRun& run = Start({0, 1, 1, 1});
  run.ConvertLine(0, true);
  const Bytes restart = {A(4), A(2), A(1)};
  EXPECT_EQ(Bytes(run.RasterBytes.begin(), run.RasterBytes.begin() + 3), restart);
  EXPECT_EQ(run.RasterBytes.size(), 27u);
}

TEST_F(LineRecordsTest, DliRepeatsOneRecordAndKeepsTheSet) {
  engine.picture = test::MakePicture(2);
  test::Paint(engine.picture, 0, 0, 300, 12);
  test::Paint(engine.picture, 1, 0, 300, 13);
  command::targetMode(engine.settings, kDli);
  ConversionRun& run = Start({0, 5, 7, 9});
  run.ConvertLine(0, true);
  run.ConvertLine(1, true);
  EXPECT_EQ(run.RasterBytes, Repeat({A(5), A(7), A(9), A(0)}, 12));
}

// Trials change the register set, the line's indices and MatchedPixels like the final pass,
// and write nothing.
TEST_F(LineRecordsTest, TrialsConvertButWriteNothing) {
  engine.picture = test::MakePicture(1, 12);
  ConversionRun& run = Start({0, 5, 7, 9});
  run.ConvertLine(0, false);
  EXPECT_TRUE(run.RasterBytes.empty());
  EXPECT_TRUE(run.BitmapBytes.empty());
  EXPECT_EQ(run.LineColors[1], 12);
  EXPECT_EQ(run.context.MatchedPixels, 320u);
  EXPECT_EQ(run.context.RunMatchedPixels, 0u);
  EXPECT_EQ(run.LineIndices[319], 1);
  EXPECT_EQ(engine.preview->Pixel(319, 0), test::TestColour(12));
}

TEST_F(LineRecordsTest, PackLineAppendsFortyBytesPerCall) {
  engine.picture = test::MakePicture(2, 12);
  ConversionRun& run = Start({0, 5, 7, 9});
  run.ConvertLine(0, true);
  run.PackLine();
  run.PackLine();
  ASSERT_EQ(run.BitmapBytes.size(), 80u);
  EXPECT_EQ(run.BitmapBytes[0], 0x55);  // register 1 everywhere
}

}  // namespace
}  // namespace chromaline
