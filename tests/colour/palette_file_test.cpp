/*
 * Feeds palette files built in memory to the parser and checks what it accepts and the exact
 * message with which it refuses. Small builders write one palette as JASC-PAL, GIMP, raw or .act
 * bytes, so the expected result is that palette itself. Refusals arrive as `FileError`, whose text
 * is the file name followed by the problem. The last two tests add the way back from the program's
 * own export and reading from disk.
 */
#include "colour/palette_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/file_error.h"
#include "output/palette_export.h"
#include "support/png_fixtures.h"
#include "support/temp_dir.h"

namespace chromaline {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A palette in which every entry differs from every other: odd entries included.
Palette Distinct() {
  Palette p{};
  for (int i = 0; i < 256; ++i) {
    // The cast keeps 7 * i modulo 256, so entry 40 is (40, 215, 24). Red alone already tells the
    // entries apart, which exposes a reader that skips, shifts or doubles one.
    p[i] = MakeColor(std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 7));
  }
  return p;
}

Bytes Text(const std::string& text) { return {text.begin(), text.end()}; }

// `count` may be at most 256, the size of the palette. The last line gets its `eol` too, so text
// appended by a test starts on a new line.
std::string RgbLines(const Palette& p, int count, const std::string& eol) {
  std::string lines;
  for (int i = 0; i < count; ++i) {
    lines += std::to_string(RedOf(p[i])) + " " + std::to_string(GreenOf(p[i])) + " " +
             std::to_string(BlueOf(p[i])) + eol;
  }
  return lines;
}

Bytes Jasc(const Palette& p, int count, const std::string& eol = "\r\n") {
  return Text("JASC-PAL" + eol + "0100" + eol + std::to_string(count) + eol +
              RgbLines(p, count, eol));
}

Bytes Gimp(const Palette& p, int count) {
  std::string text = "GIMP Palette\nName: Monitor\nColumns: 16\n#\n# a comment\n";
  for (int i = 0; i < count; ++i) {
    // Mixed tabs and spaces, a name after the values and the blank line after colour 100 must not
    // disturb the reading; between JASC-PAL colours a blank line is refused.
    text += std::to_string(RedOf(p[i])) + "\t" + std::to_string(GreenOf(p[i])) + " \t" +
            std::to_string(BlueOf(p[i])) + "\tcolour " + std::to_string(i) + "\n";
    if (i == 100) text += "\n";
  }
  return Text(text);
}

Bytes Raw(const Palette& p) {
  Bytes bytes;
  // Three bytes per entry and no header: 256 * 3 = 768 bytes.
  for (const ColorValue c : p) bytes.insert(bytes.end(), {RedOf(c), GreenOf(c), BlueOf(c)});
  return bytes;
}

Bytes Act(const Palette& p, int count) {
  Bytes bytes = Raw(p);
  // The footer brings the length to 772. The count is stored high byte first, 300 as 0x01 0x2C,
  // and the 768 colour bytes are written in full whatever it says.
  bytes.insert(bytes.end(), {std::uint8_t(count >> 8), std::uint8_t(count), 0xFF, 0xFF});
  return bytes;
}

TEST(PaletteFileTest, EveryKindReadsEntryByAtariColourNumber) {
  const Palette p = Distinct();
  const Bytes jasc = Jasc(p, 256);
  const struct {
    const char* kind;
    Bytes bytes;
  } cases[] = {
      {"JASC-PAL, CR LF", Jasc(p, 256)},
      {"JASC-PAL, LF", Jasc(p, 256, "\n")},
      {"JASC-PAL, CR alone", Jasc(p, 256, "\r")},
      {"JASC-PAL after a byte-order mark",
       Text("\xEF\xBB\xBF" + std::string(jasc.begin(), jasc.end()))},
      {"JASC-PAL, count with a trailing space",
       Text("JASC-PAL\r\n0100\r\n256 \r\n" + RgbLines(p, 256, "\r\n"))},
      {"JASC-PAL, blank lines after the colours",
       Text("JASC-PAL\n0100 \n256\n" + RgbLines(p, 256, "\n") + "\n \n")},
      {"JASC-PAL, more than 256",
       Text("JASC-PAL\r\n0100\r\n257\r\n" + RgbLines(p, 256, "\r\n") + "1 2 3\r\n")},
      {"GIMP", Gimp(p, 256)},
      {"raw", Raw(p)},
      {"act with footer", Act(p, 256)},
  };
  // Each case must give the same palette, odd entries included. Where 257 colours are counted, the
  // extra `1 2 3` is accepted but not kept.
  for (const auto& c : cases) {
    EXPECT_EQ(ParsePaletteFile(c.bytes, "p"), p) << c.kind;
  }
}

TEST(PaletteFileTest, BrokenFilesAreRefusedNamingTheProblem) {
  const Palette p = Distinct();
  Bytes badValue = Jasc(p, 256);
  // The last line is `255 0 249` and CR LF, since 255 * 7 = 1785 is 249 modulo 256. The fourth
  // byte from the end is the 4, so the line becomes `255 0 2x9`.
  badValue[badValue.size() - 4] = 'x';  // the last line's blue value
  Bytes badGimp = Gimp(p, 256);
  // `GIMP Palette` and its newline take 13 bytes, so the insertion forms a complete second line.
  badGimp.insert(badGimp.begin() + 13, {'2', '5', '6', ' ', '0', ' ', '0', '\n'});  // line 2
  Bytes rawJasc = Raw(p);  // 768 bytes of colours whose first happen to spell the header
  const std::string header = "JASC-PAL\n";
  // Only the first 9 bytes change and the length stays 768, so the file fits both the raw size and
  // the JASC-PAL header; the header must win.
  std::copy(header.begin(), header.end(), rawJasc.begin());
  // Line numbers in the messages count from 1: a blank line after 128 colours is 3 + 128 + 1 =
  // 132, a line after the 256th colour 3 + 256 + 1 = 260. The huge counts must be quoted as
  // written; 4294967296 cut to 32 bits would turn into 0.
  const struct {
    const char* kind;
    Bytes bytes;
    std::string problem;
  } cases[] = {
      {"JASC-PAL, 255 colours", Jasc(p, 255), "holds 255 colours; a palette needs 256"},
      {"JASC-PAL, cut short", Text("JASC-PAL\r\n0100\r\n256\r\n" + RgbLines(p, 240, "\r\n")),
       "ends after 240 of its 256 colours"},
      {"JASC-PAL, no count", Text("JASC-PAL\r\n0100\r\n"),
       "line 3: expected the number of colours"},
      {"JASC-PAL, bad value", badValue, "line 259: expected three colour values 0 to 255"},
      {"GIMP, 200 colours", Gimp(p, 200), "holds 200 colours; a palette needs 256"},
      {"GIMP, value above 255", badGimp, "line 2: expected three colour values 0 to 255"},
      {"raw, 767 bytes", Bytes(767, 0),
       "not a palette file (JASC-PAL, GIMP palette, or 768 or 772 bytes of colours)"},
      {"act, 16 colours", Act(p, 16), "holds 16 colours; a palette needs 256"},
      {"act, count 300", Act(p, 300),
       "its colour count says 300; an .act file holds at most 256 colours"},
      {"JASC-PAL, a million over 256 lines",
       Text("JASC-PAL\r\n0100\r\n1000000\r\n" + RgbLines(p, 256, "\r\n")),
       "line 3: 1000000 colours is more than a JASC-PAL file holds (at most 65536)"},
      {"JASC-PAL, 2^32 over 256 lines",
       Text("JASC-PAL\r\n0100\r\n4294967296\r\n" + RgbLines(p, 256, "\r\n")),
       "line 3: 4294967296 colours is more than a JASC-PAL file holds (at most 65536)"},
      {"JASC-PAL, count beyond 64 bits",
       Text("JASC-PAL\n0100\n99999999999999999999999\n" + RgbLines(p, 256, "\n")),
       "line 3: 99999999999999999999999 colours is more than a JASC-PAL file holds (at most "
       "65536)"},
      {"JASC-PAL, 1000 counted over 256 lines",
       Text("JASC-PAL\r\n0100\r\n1000\r\n" + RgbLines(p, 256, "\r\n")),
       "ends after 256 of its 1000 colours"},
      {"JASC-PAL, more lines than counted",
       Text("JASC-PAL\r\n0100\r\n256\r\n" + RgbLines(p, 256, "\r\n") + "1 2 3\r\n"),
       "line 260: more colours than the 256 that line 3 counts"},
      {"JASC-PAL, bad value beyond the 256th",
       Text("JASC-PAL\r\n0100\r\n257\r\n" + RgbLines(p, 256, "\r\n") + "1 2 300\r\n"),
       "line 260: expected three colour values 0 to 255"},
      {"JASC-PAL, version 9999", Text("JASC-PAL\r\n9999\r\n256\r\n" + RgbLines(p, 256, "\r\n")),
       "line 2: unknown JASC-PAL version \"9999\" (0100 is read)"},
      {"JASC-PAL, a blank line between colours",
       Text("JASC-PAL\r\n0100\r\n256\r\n" + RgbLines(p, 128, "\r\n") + "\r\n" +
            RgbLines(p, 128, "\r\n")),
       "line 132: blank line between colours; each of the 256 colour lines holds three values"},
      {"JASC-PAL, a blank line among 255 colours",
       Text("JASC-PAL\n0100\n256\n" + RgbLines(p, 10, "\n") + " \n" + RgbLines(p, 245, "\n")),
       "line 14: blank line between colours; each of the 256 colour lines holds three values"},
      {"raw colours that begin with the JASC-PAL header", rawJasc,
       "line 2: binary bytes where the JASC-PAL version belongs (0100 is read)"},
      {"JASC-PAL, no version", Text("JASC-PAL"),
       "line 2: unknown JASC-PAL version \"\" (0100 is read)"},
      {"empty", Bytes{},
       "not a palette file (JASC-PAL, GIMP palette, or 768 or 772 bytes of colours)"},
  };
  for (const auto& c : cases) {
    try {
      // The bytes come from memory and the name only labels the message, so no such file has to
      // exist. Returning normally counts as a failure.
      ParsePaletteFile(c.bytes, "dir/monitor.pal");
      ADD_FAILURE() << c.kind << " was accepted";
    } catch (const FileError& e) {
      EXPECT_EQ(std::string(e.what()), "dir/monitor.pal: " + c.problem) << c.kind;
    }
  }
}

TEST(PaletteFileTest, OwnExportReadsBackItsEvenEntries) {
  const Palette p = BuiltinPalette(kDefaultPalette);
  const std::string text = PaletteExportText(p);
  const Palette back = ParsePaletteFile(Text(text), "atari.pal");
  for (int i = 0; i < 256; i += 2) {
    EXPECT_EQ(back[i], p[i]) << i;
    // An odd entry comes back as a copy of the even entry below it, so the odd colours of `p` do
    // not survive the export.
    EXPECT_EQ(back[i + 1], p[i]) << i + 1;
  }
}

TEST(PaletteFileTest, FilesThatCannotBeReadNameTheFile) {
  const test::TempDir dir;
  // A readable file comes first to show that the folder and the reader work. The two refusals
  // after it are a missing file and a path that is a directory.
  test::WriteBytes(dir / "twr.act", Raw(BuiltinPalette(kDefaultPalette)));
  EXPECT_EQ(ReadPaletteFile(dir / "twr.act"), BuiltinPalette(kDefaultPalette));
  for (const auto& file : {dir / "missing.act", dir.path()}) {
    try {
      ReadPaletteFile(file);
      ADD_FAILURE() << file << " was read";
    } catch (const FileError& e) {
      EXPECT_EQ(e.file(), file);
      // `rfind` with position 0 can match only at the start, so this tests a prefix and leaves the
      // rest of the wording open.
      EXPECT_EQ(e.problem().rfind("cannot ", 0), 0u) << e.problem();
    }
  }
}

}  // namespace
}  // namespace chromaline
