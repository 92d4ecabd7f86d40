/*
 * Converts small generated pictures and compares the raster list and bitmap that come out, byte
 * for byte where it can, with sizes, headers and lines worked out here or with a second
 * conversion. The usual path is to fill an Engine's picture and settings, call StartWindow, then
 * Convert with a first row and perhaps a row count, and only then read the bytes, offsets and
 * counts. The raster list is a 5-byte header, one initial record and an equal group of bytes for
 * each of 240 lines, and the index arithmetic in the tests rests on that. The later tests check
 * the offset search of "Auto" by repeating its work with a separate LineConverter.
 */
#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <random>
#include <set>
#include <stdexcept>
#include <vector>

#include "engine_fixture.h"
#include "output/intermediate_files.h"

namespace chromaline {
namespace {

using test::Engine;
using Bytes = std::vector<std::uint8_t>;

// Every row a different mix of a few colours in runs, so registers change along each line.
SourcePicture BusyPicture(int height, std::uint32_t seed = 5) {
  // The seed fixes the picture, so two calls with the same height and seed give equal pictures;
  // several tests compare engines on that basis.
  SourcePicture picture = test::MakePicture(height);
  std::mt19937 random(seed);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < kSourceWidth;) {
      // Runs are 2 to 24 pixels long and always even, so colours change only at even x; the last
      // run is cut at the picture's right edge.
      const int run = 2 + 2 * int(random() % 12);
      test::Paint(picture, y, x, std::min(x + run, kSourceWidth), std::uint8_t(random() % 14));
      x += run;
    }
  }
  // Counting comes last, once every pixel has its final colour.
  CountColors(picture);
  return picture;
}

// The caller must keep from + size within bytes; nothing is clamped.
Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t size) {
  return Bytes(bytes.begin() + from, bytes.begin() + from + size);
}

// The all-equal rows matter beyond ties: with the 65816 every layout scores alike, and the search
// must then settle on offset 0.
TEST(OffsetSearchTest, TiesGoToTheLowestOffset) {
  EXPECT_EQ(ChooseBestOffset({250, 260, 260, 255, 0, 0}), 1);
  EXPECT_EQ(ChooseBestOffset({0, 0, 0, 0, 0, 0}), 0);
  EXPECT_EQ(ChooseBestOffset({0, 0, 0, 0, 0, 1}), 5);
  EXPECT_EQ(ChooseBestOffset({7, 7, 7, 7, 7, 7}), 0);
}

struct SizeCase {
  void (*pixelMode)(Settings&);
  bool cpu65816;
  bool restart;
  std::size_t rclSize;
};

TEST(WindowConverterTest, FileSizes) {
  // Each size is 5 + r + 240 * (n * r + e), with r bytes a record (4, 9 or 1 for gr15, gr10, gr9),
  // n records a line (6, or 31 with the 65816) and e = 3 with restart, else 0. So gr15 gives 5 + 4
  // + 240 * 24 = 5769, and 6489 with restart.
  const SizeCase cases[] = {
      {command::gr15, false, false, 5769},  {command::gr15, false, true, 6489},
      {command::gr15, true, false, 29769},  {command::gr15, true, true, 30489},
      {command::gr10, false, false, 12974}, {command::gr10, true, false, 66974},
      {command::gr9, false, false, 1446},   {command::gr9, true, false, 7446},
  };
  for (const SizeCase& c : cases) {
    // 300 rows overfill the window and 100 underfill it; 0 stands for a 10-row picture converted
    // from row 10, a window with no picture rows. The files must have their full size in all
    // three.
    for (int height : {300, 100, 0}) {
      Engine engine;
      engine.picture = BusyPicture(height == 0 ? 10 : height);
      c.pixelMode(engine.settings);
      if (c.cpu65816) command::cpu65816(engine.settings);
      engine.settings.raster_reload = c.restart;
      WindowConverter& window = engine.StartWindow();
      window.Convert(height == 0 ? 10 : 0);
      EXPECT_EQ(window.RasterBytes().size(), c.rclSize) << c.rclSize << " height " << height;
      EXPECT_EQ(RasterFileSize(engine.settings), c.rclSize);
      EXPECT_EQ(window.BitmapBytes().size(), kBitmapFileSize);
    }
  }
}

struct HeaderCase {
  const char* what;
  void (*change)(Settings&);
  // In order: restart, timing offset, 1 for 9 or 16 colours, Solid color, and 1 for the 6502 or 0
  // for the 65816.
  std::array<std::uint8_t, 5> header;
};

TEST(WindowConverterTest, HeaderBytes) {
  const HeaderCase cases[] = {
      {"defaults", [](Settings&) {}, {0, 0, 0, 1, 1}},
      {"offset", [](Settings& s) { s.TuneOffset = 4; }, {0, 4, 0, 1, 1}},
      {"DLI at +3",
       [](Settings& s) {
         // DLI mode uses the layout of offset 0, so byte 1 must be 0 whatever offset was chosen
         // before.
         s.TuneOffset = 3;
         command::targetMode(s, kDli);
       },
       {0, 0, 0, 1, 1}},
      {"65816 keeps the offset",
       [](Settings& s) {
         s.TuneOffset = 2;
         command::cpu65816(s);
       },
       {0, 2, 0, 1, 0}},
      {"9 colours", command::gr10, {0, 0, 1, 1, 1}},
      {"16 colours", command::gr9, {0, 0, 1, 1, 1}},
      {"restart", [](Settings& s) { s.raster_reload = true; }, {1, 0, 0, 1, 1}},
      {"solid off", [](Settings& s) { s.bkg_const = false; }, {0, 0, 0, 0, 1}},
  };
  for (const HeaderCase& c : cases) {
    Engine engine;
    engine.picture = BusyPicture(20);
    c.change(engine.settings);
    WindowConverter& window = engine.StartWindow();
    window.Convert(0);
    EXPECT_EQ(Slice(window.RasterBytes(), 0, 5), Bytes(c.header.begin(), c.header.end())) << c.what;
  }
}

// Lines past the picture are zero in the bitmap and repeat the last record in the list.
TEST(WindowConverterTest, BlankLinesRepeatTheLastRecord) {
  for (bool restart : {false, true}) {
    Engine engine;
    engine.picture = BusyPicture(100);
    engine.settings.raster_reload = restart;
    WindowConverter& window = engine.StartWindow();
    window.Convert(0);
    // Six 4-byte records make 24 bytes; a restart line has 3 more in front.
    const std::size_t group = restart ? 27 : 24;
    // Start of row 99's group, the last converted one: 5 + 4 + 99 * 24 = 2385 without restart. Its
    // final 4 bytes are the record that the blank lines repeat.
    const std::size_t lastConverted = 5 + 4 + 99 * group;
    const Bytes lastRecord = Slice(window.RasterBytes(), lastConverted + group - 4, 4);
    // The 3 extra bytes of a blank restart line are the first three of that same record.
    Bytes blank = restart ? Slice(lastRecord, 0, 3) : Bytes{};
    for (int s = 0; s < 6; ++s) blank.insert(blank.end(), lastRecord.begin(), lastRecord.end());
    for (int line = 100; line < 240; ++line) {
      ASSERT_EQ(Slice(window.RasterBytes(), 9 + line * group, group), blank) << line;
    }
    EXPECT_EQ(Slice(window.BitmapBytes(), 100 * 40, 140 * 40), Bytes(140 * 40, 0));
    // Shows that the last picture row does hold data, so the zeros below it mean something.
    EXPECT_NE(Slice(window.BitmapBytes(), 99 * 40, 40), Bytes(40, 0));
    EXPECT_EQ(window.WindowEnd(), 100);
  }
}

TEST(WindowConverterTest, WindowAtTheEndOfThePictureHoldsOnlyBlankLines) {
  Engine engine;
  engine.picture = BusyPicture(50);
  WindowConverter& window = engine.StartWindow();
  // A first row equal to the picture's height is accepted and gives an empty window; one row
  // further, 51, throws.
  window.Convert(50);
  const Bytes initial = Slice(window.RasterBytes(), 5, 4);
  // The background is the last byte of a record, not the first.
  EXPECT_EQ(initial[3], window.context().AtariColorOf(engine.picture.BackgroundIndex));
  for (std::size_t i = 9; i < window.RasterBytes().size(); i += 4) {
    ASSERT_EQ(Slice(window.RasterBytes(), i, 4), initial) << i;
  }
  EXPECT_EQ(window.BitmapBytes(), Bytes(9600, 0));
  EXPECT_EQ(std::accumulate(window.ConvertedCounts().begin(), window.ConvertedCounts().end(), 0u),
            0u);
  EXPECT_THROW(window.Convert(51), std::invalid_argument);
}

// The window is at most 240 rows; the histogram counts exactly the converted pixels and the
// rows outside the window keep the source preview.
TEST(WindowConverterTest, ConvertsAtMostTheWindow) {
  Engine engine;
  engine.picture = BusyPicture(1600);
  const ColorValue marker = MakeColor(1, 2, 3);
  // Row 1359 lies just above the window and row 1599 is its last row, so one marker must survive
  // and the other be drawn over. That works only while the conversion cannot draw the marker's own
  // colour there.
  for (int y : {1359, 1599}) engine.preview->SetPixel(0, y, marker);
  WindowConverter& window = engine.StartWindow();
  window.Convert(1360);
  EXPECT_EQ(window.WindowEnd(), 1600);
  EXPECT_EQ(std::accumulate(window.ConvertedCounts().begin(), window.ConvertedCounts().end(), 0u),
            240u * 320);
  EXPECT_LE(window.RunMatchedPixels(), 240u * 320);
  EXPECT_EQ(engine.preview->Pixel(0, 1359), marker);
  EXPECT_NE(engine.preview->Pixel(0, 1599), marker);
}

// A shortened window converts its rows exactly as the full window converts its first rows, and
// fills the files' remaining lines with blank lines that repeat the last record, as below a
// picture's end.
TEST(WindowConverterTest, AShortWindowIsTheFullWindowsFirstRowsThenBlankLines) {
  const std::vector<void (*)(Settings&)> setups = {
      [](Settings&) {},
      [](Settings& s) { command::automatic(s); },
      [](Settings& s) { command::raster_reload(s); },
      [](Settings& s) {
        command::gr10(s);
        command::cpu65816(s);
      },
  };
  for (std::size_t c = 0; c < setups.size(); ++c) {
    Engine full, part;
    full.picture = part.picture = BusyPicture(60);
    setups[c](full.settings);
    setups[c](part.settings);
    full.StartWindow().Convert(10);
    WindowConverter& window = part.StartWindow();
    // The second argument is a row count, not an end row: 10 and 20 convert rows 10 to 29.
    window.Convert(10, 20);
    EXPECT_EQ(window.WindowEnd(), 30) << c;
    const Bytes& mic = window.BitmapBytes();
    ASSERT_EQ(mic.size(), kBitmapFileSize) << c;
    EXPECT_EQ(Slice(mic, 0, 20 * 40), Slice(full.window->BitmapBytes(), 0, 20 * 40)) << c;
    EXPECT_EQ(Slice(mic, 20 * 40, 220 * 40), Bytes(220 * 40, 0)) << c;
    const Bytes& rcl = window.RasterBytes();
    ASSERT_EQ(rcl.size(), RasterFileSize(part.settings)) << c;
    const std::size_t converted = RasterLineOffset(part.settings, 20);
    EXPECT_EQ(Slice(rcl, 0, converted), Slice(full.window->RasterBytes(), 0, converted)) << c;
    // The line size is taken as the difference of two line offsets, so the check fits every setup,
    // with or without restart records and for either processor.
    const std::size_t line = RasterLineOffset(part.settings, 21) - converted;
    // The first blank line is the reference, so the comparison starts at the one after it.
    for (std::size_t at = converted + line; at < rcl.size(); at += line) {
      ASSERT_EQ(Slice(rcl, at, line), Slice(rcl, converted, line)) << c << " " << at;
    }
  }
  Engine engine;
  engine.picture = BusyPicture(5);
  WindowConverter& window = engine.StartWindow();
  // A row count must lie between 1 and kWindowLines; both neighbours of that range are tried.
  EXPECT_THROW(window.Convert(0, 0), std::invalid_argument);
  EXPECT_THROW(window.Convert(0, kWindowLines + 1), std::invalid_argument);
}

// Each trial starts from the same register set and scores what a plain conversion at that
// offset matches; the trials leave nothing behind that changes a later conversion.
TEST(WindowConverterTest, OffsetSearchScoresEveryLayoutFromTheSameStart) {
  Engine engine;
  engine.picture = BusyPicture(3, 11);
  WindowConverter& window = engine.StartWindow();
  window.Convert(0);
  // The set left by a whole conversion serves as the common start for the search and for the plain
  // conversions below.
  const RegisterSet start = window.LineColors();
  LineConverter converter(window.context());
  ConvertedLine trial, after;
  TrialScores scores{};
  const OffsetLayouts layouts = LineTimings(engine.settings);
  const std::uint8_t best = SearchOffset(converter, 1, layouts, start, trial, scores);
  EXPECT_EQ(best, ChooseBestOffset(scores));
  for (std::uint8_t o = 0; o < kOffsetCount; ++o) {
    // A new engine for each offset keeps the reference free of anything the search or an earlier
    // offset may have left in a context.
    Engine plain;
    plain.picture = BusyPicture(3, 11);
    ConvertedLine check;
    plain.Start().ConvertLine(1, plain.Layout(o), start, check);
    EXPECT_EQ(scores[o], check.MatchedPixels) << int(o);
    if (o == best) {
      // This converter has already run all the trials; matching the fresh engine's indices and
      // final registers shows that they left no trace.
      converter.ConvertLine(1, layouts[best], start, after);
      EXPECT_EQ(after.LineIndices, check.LineIndices);
      EXPECT_EQ(after.LineColorsAfter(), check.LineColorsAfter());
    }
  }
}

TEST(WindowConverterTest, AutoWritesTheSameAmount) {
  for (bool cpu65816 : {false, true}) {
    // Filled by the pass without "Auto", which must therefore come first in the inner loop.
    Bytes plainRcl, plainMic;
    for (bool automatic : {false, true}) {
      Engine engine;
      engine.picture = BusyPicture(240, 9);
      if (cpu65816) command::cpu65816(engine.settings);
      engine.settings.automatic = automatic;
      WindowConverter& window = engine.StartWindow();
      window.Convert(0);
      if (!automatic) {
        plainRcl = window.RasterBytes();
        plainMic = window.BitmapBytes();
        continue;
      }
      EXPECT_EQ(window.RasterBytes().size(), plainRcl.size());
      EXPECT_EQ(window.BitmapBytes().size(), plainMic.size());
      // The header and the initial record precede every line, so the search must not alter them.
      EXPECT_EQ(Slice(window.RasterBytes(), 0, 9), Slice(plainRcl, 0, 9));
      if (cpu65816) {
        // Every layout is the same, so the search keeps offset 0 and changes nothing.
        EXPECT_EQ(window.RasterBytes(), plainRcl);
        EXPECT_EQ(window.BitmapBytes(), plainMic);
      }
    }
  }
}

// The offset of every converted row is the one its bytes were made with: each row rendered with
// its recorded schedule in that offset's layout packs to its line of output.mic. Without "Auto"
// every row has the Offset menu's; in DLI mode, whose layout is offset 0's, 0.
TEST(WindowConverterTest, RecordsTheOffsetEachRowWasConvertedWith) {
  struct Case {
    bool automatic;
    bool dli;
  };
  for (const Case c : {Case{true, false}, Case{false, false}, Case{true, true}}) {
    Engine engine;
    engine.picture = BusyPicture(30, 3);
    command::tune(engine.settings, 3);  // +2 cycle
    if (c.dli) command::targetMode(engine.settings, kDli);
    engine.settings.automatic = c.automatic;
    WindowConverter& window = engine.StartWindow();
    window.Convert(0);
    const std::vector<std::uint8_t>& offsets = window.LineOffsets();
    ASSERT_EQ(offsets.size(), 30u);
    const OffsetLayouts layouts = LineTimings(engine.settings);
    // The recorded offsets and schedule are replayed through this separate converter, while the
    // window stays alive because the loop still reads from it.
    LineConverter& converter = engine.Start();
    for (int row = 0; row < 30; ++row) {
      ConvertedLine line;
      // RenderLine takes the registers from the recorded schedule instead of choosing them, so a
      // wrongly recorded offset would move the changes and show up in the packed bytes.
      converter.RenderLine(row, layouts[offsets[row]], window.Schedule().lines[row], line);
      std::array<std::uint8_t, kBytesPerLine> bytes;
      PackLine(line.LineIndices, engine.settings.PixelMode, bytes);
      EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), Slice(window.BitmapBytes(), row * 40u, 40))
          << "row " << row << " auto " << c.automatic << " dli " << c.dli;
    }
    const auto distinct = std::set<std::uint8_t>(offsets.begin(), offsets.end());
    if (c.dli) {
      EXPECT_EQ(distinct, std::set<std::uint8_t>{0});
    } else if (c.automatic) {
      // Guards the test itself: were one offset used throughout, a constant would pass the row
      // comparison as well as a true record.
      EXPECT_GT(distinct.size(), 1u) << "the search chose one offset for every row";
    } else {
      EXPECT_EQ(distinct, std::set<std::uint8_t>{2});
    }
  }
}

TEST(WindowConverterTest, RefusesSettingsNoCommandProduces) {
  const std::vector<void (*)(Settings&)> breakers = {
      [](Settings& s) { s.PixelMode = static_cast<PixelModes>(3); },
      [](Settings& s) { s.Cpu = static_cast<Cpus>(2); },
      [](Settings& s) { s.TargetMode = static_cast<TargetModes>(0); },
      [](Settings& s) { s.TuneOffset = 6; },
      [](Settings& s) { s.dliKeepsGedPlusShift = true; },
  };
  for (auto breaker : breakers) {
    Engine engine;
    breaker(engine.settings);
    EXPECT_THROW(engine.Start(), std::invalid_argument);
  }
  Engine engine;
  // The settings are valid here; the picture is at fault, as 100 pixels do not fill even one
  // 320-pixel row.
  engine.picture.pixels.resize(100);
  EXPECT_THROW(engine.Start(), std::invalid_argument);
}

}  // namespace
}  // namespace chromaline
