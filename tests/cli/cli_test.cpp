/*
 * Runs the command line tool inside the test process and checks all it shows to the outside: the
 * exit code, the text on both streams and the files on disk. A test writes its pictures into a
 * temporary folder, passes arguments to RunTool, which catches the streams as strings, and then
 * splits the output into lines or reads files back. The same folder mostly serves as output folder
 * too, so runs within one test can overwrite each other's files, and bytes needed later are read
 * before the next run. Failing runs are also checked for what they must not leave behind.
 */
#include "cli/cli.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "colour/palettes.h"
#include "output/target_file.h"
#include "report/status_texts.h"
#include "support/png_chunks.h"
#include "support/png_fixtures.h"
#include "support/temp_dir.h"

namespace chromaline::cli {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

// The arguments are those after the program's name. The streams are strings, so a test sees
// standard output and the error text apart from each other.
Outcome RunTool(std::vector<std::string> args) {
  std::ostringstream out, err;
  const int code = Run(args, out, err);
  return {code, out.str(), err.str()};
}

// Returns only lines that end with `eol`; text after the last one is dropped. "a\nb" gives just
// "a", so a count of lines also fails when the final line end is missing.
std::vector<std::string> Lines(const std::string& text, const std::string& eol) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find(eol, start)) != std::string::npos;
       start = end + eol.size()) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// Keeps the bytes as they are in the file, so "\r\n" line ends can be checked on every platform.
std::string ReadText(const fs::path& file) {
  const auto bytes = test::ReadFileBytes(file);
  return {bytes.begin(), bytes.end()};
}

// The names a single picture's files get without --name. The preview and the executable are not
// among them, so tests that ask for these check them separately.
const std::vector<std::string> kOutputs{"output.mic", "output.rcl", "output.mch",
                                        "output_diff.bmp"};

class CliTest : public testing::Test {
 protected:
  // Writes an accepted picture of the given height and returns its full path. A second call with
  // the same name replaces the first picture.
  fs::path Picture(std::uint32_t height, const std::string& name = "pic.png") {
    const fs::path file = dir / name;
    test::WritePng(file, test::PhotoLikeSpec(height));
    return file;
  }
  // Looks for the default names only; a file under any other name does not make it false.
  bool NoOutputs(const fs::path& where) const {
    for (const auto& name : kOutputs) {
      if (fs::exists(where / name)) return false;
    }
    return true;
  }
  TempDir dir;
};

TEST_F(CliTest, SavePaletteWritesTheCurrentPalette) {
  Outcome r = RunTool({"--save-palette", "-o", dir.path().string()});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  auto lines = Lines(ReadText(dir / "atari.pal"), "\r\n");
  // Three lines of heading and 256 colours. Colour i therefore stands in lines[3 + i], and
  // lines[130] below is colour 127.
  ASSERT_EQ(lines.size(), 259u);
  EXPECT_EQ(lines[0], "JASC-PAL");
  EXPECT_EQ(lines[3], "0 0 0");
  EXPECT_EQ(lines[4], "73 73 73");
  EXPECT_EQ(lines[130], "255 247 137");

  // Writes the same atari.pal again. Colour 0 tells the two palettes apart, 45 against 0, while
  // colour 1 is equal in both.
  r = RunTool({"--save-palette", "--palette", "brennet", "-o", dir.path().string()});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  lines = Lines(ReadText(dir / "atari.pal"), "\r\n");
  EXPECT_EQ(lines[3], "45 45 45");
  EXPECT_EQ(lines[4], "73 73 73");
}

TEST_F(CliTest, CheckPrintsTheSourceStatus) {
  const fs::path pic = dir / "grey.png";
  // Column x gets index x / 20: columns 0 to 19 are colour 0 and columns 300 to 319 colour 15, so
  // all 16 colours are really used.
  test::WritePng(pic,
                 test::IndexedSpec(320, 10, test::GreyPalette(16),
                                   [](std::uint32_t x, std::uint32_t, int) { return x / 20; }));
  const Outcome r = RunTool({"--check", pic.string()});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_EQ(r.out,
            "Colors: 16 ; Background idx-0 ($D01A registry change blocked) ; Remap to 'TWR' "
            "palette (YUV)\n");
  EXPECT_TRUE(NoOutputs(dir.path()));
  // Each option changes its own part of the line: --no-solid turns "blocked" into "allowed", and
  // the distance replaces "YUV" by "Euclid".
  EXPECT_NE(RunTool({"--check", "--no-solid", "--distance", "euclid", pic.string()})
                .out.find("allowed) ; Remap to 'TWR' palette (Euclid)"),
            std::string::npos);
}

TEST_F(CliTest, ConvertWritesAllFourFilesAndPrintsBothPanels) {
  const fs::path pic = Picture(240);
  const Outcome r = RunTool({"-o", dir.path().string(), pic.string()});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  const auto lines = Lines(r.out, "\n");
  ASSERT_EQ(lines.size(), 2u);
  // A search backwards from position 0 can only match at the start, so the result 0 means "begins
  // with". The tests below use the same form.
  EXPECT_EQ(lines[0].rfind("Colors: ", 0), 0u);
  EXPECT_NE(lines[1].find(" %) ; CPU: 6502 Classic (+0 cycle) ; Pixel: 2x1 - GRAPHICS 15 / "
                          "ANTIC 14 ; TWR GED-- bitmap mode"),
            std::string::npos);
  EXPECT_NE(lines[1].find('.'), std::string::npos);  // '.' as decimal separator
  // A row is 160 pixels of 2 bits, which is 40 bytes, and 240 rows give 9600.
  EXPECT_EQ(fs::file_size(dir / "output.mic"), 9600u);
  EXPECT_EQ(fs::file_size(dir / "output.rcl"), 5769u);
  EXPECT_EQ(fs::file_size(dir / "output.mch"), kTargetFileSize);
  // 54 bytes of BMP headers, then 3 bytes a pixel. A row of 960 bytes is a multiple of 4, so the
  // format adds no padding.
  EXPECT_EQ(fs::file_size(dir / "output_diff.bmp"), 54u + 320u * 3u * 240u);
}

// The preview holds the converted window's rows that lie in the picture, never the unconverted
// rows around it.
TEST_F(CliTest, PreviewIsTheConvertedWindow) {
  // The picture's height, the window's first row and the rows the preview must have.
  struct Case {
    int height, row, rows;
  };
  // The rows are those left below the start, at most 240: 600 lines from row 500 leave 100, and
  // 1600 from 1599 leave 1. At 50 from row 50 none is left, but a PNG cannot have a height of 0,
  // so 1 is expected.
  constexpr Case kCases[] = {{100, 0, 100},   {240, 0, 240},   {600, 0, 240}, {600, 100, 240},
                             {600, 500, 100}, {1600, 1599, 1}, {50, 50, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.height) + " lines from row " + std::to_string(c.row));
    const fs::path pic = Picture(c.height);
    const fs::path preview = dir / "preview.png";
    const Outcome r =
        RunTool({"-o", dir.path().string(), "--colors", "16", "--row", std::to_string(c.row),
                 "--preview=" + preview.string(), pic.string()});
    ASSERT_EQ(r.code, kExitOk) << r.err;
    // IHDR: width and height big-endian at bytes 16 and 20, colour type at byte 25 (2 = RGB).
    const auto png = test::ReadFileBytes(preview);
    // The checks below read up to byte 25, so a shorter file has to stop the test here.
    ASSERT_GT(png.size(), 26u);
    // The bytes become int before the shift. The sizes here are at most 320, so the top byte is 0
    // and the sum fits.
    auto be32 = [&](std::size_t at) {
      return (png[at] << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3];
    };
    EXPECT_EQ(be32(16), 320);
    EXPECT_EQ(be32(20), c.rows);
    EXPECT_EQ(png[25], 2);
    if (c.height == 100) {
      EXPECT_EQ(fs::file_size(dir / "output.rcl"), 1446u);
    }
  }
}

TEST_F(CliTest, RefusedPictureTouchesNothing) {
  // The name ends in .png, so the refusal can only come from the content.
  const fs::path text = dir / "notes.png";
  test::WriteBytes(text, {'h', 'e', 'l', 'l', 'o'});
  Outcome r = RunTool({"-o", dir.path().string(), text.string()});
  EXPECT_EQ(r.code, kExitRefused);
  EXPECT_NE(r.err.find("This is not PNG file"), std::string::npos);

  const fs::path wide = dir / "wide.png";
  // One column more than the 320 a picture may have; its height and its depth are within the
  // limits.
  test::WritePng(wide, test::IndexedSpec(321, 10, test::GreyPalette(4)));
  // The preview gets a path of its own, which NoOutputs does not know; the last check of the test
  // covers it.
  r = RunTool({"-o", dir.path().string(), "--preview=" + (dir / "p.png").string(), wide.string()});
  EXPECT_EQ(r.code, kExitRefused);
  EXPECT_NE(r.err.find("PNG file supported: 320 x 1600 x 8 bpp"), std::string::npos);
  EXPECT_TRUE(NoOutputs(dir.path()));
  EXPECT_FALSE(fs::exists(dir / "p.png"));
}

TEST_F(CliTest, WindowBelowThePictureTouchesNothing) {
  const fs::path pic = Picture(50);
  // The picture has rows 0 to 49. Row 51 is refused, whereas 50, tried below, is still allowed.
  Outcome r = RunTool({"-o", dir.path().string(), "--row", "51", pic.string()});
  EXPECT_EQ(r.code, kExitWindowBelowPicture);
  EXPECT_EQ(r.err, "chromaline-cli: " + pic.string() +
                       ": the window starts at row 51, below the picture's last row\n");
  EXPECT_TRUE(NoOutputs(dir.path()));
  // A window that starts right after the last row converts nothing but still writes.
  r = RunTool({"-o", dir.path().string(), "--row", "50", pic.string()});
  EXPECT_EQ(r.code, kExitOk) << r.err;
  // With no rows there are no pixels to take a share of, and the percentage must still print as a
  // plain 0.00.
  EXPECT_NE(r.out.find("Colors: 0 (0.00 %)"), std::string::npos);
}

TEST_F(CliTest, FileErrorsNameTheFile) {
  const fs::path pic = Picture(10);
  test::WriteBytes(dir / "plain", {1});
  // "plain" is a file, so no folder can be made below it, whatever rights the test runs with.
  const fs::path missingDir = dir / "plain" / "nowhere";  // cannot be made
  Outcome r = RunTool({"-o", missingDir.string(), pic.string()});
  EXPECT_EQ(r.code, kExitError);
  EXPECT_NE(r.err.find(missingDir.string()), std::string::npos);

  r = RunTool({(dir / "missing.png").string()});
  EXPECT_EQ(r.code, kExitError);
  EXPECT_NE(r.err.find("missing.png"), std::string::npos);
}

// The unreadable picture stands between two good ones, so the run has to go on after it and still
// report it in its place.
TEST_F(CliTest, SeveralPicturesRunOnAndGiveTheSameFilesAtOnceAsOneByOne) {
  const fs::path a = Picture(240, "a.png"), c = Picture(120, "c.png");
  const fs::path bad = dir / "bad.png";
  test::WriteBytes(bad, {'h', 'e', 'l', 'l', 'o'});
  std::map<std::string, std::vector<unsigned char>> first;
  // The run with one job comes first and fills `first`; the run with three jobs is compared with
  // it.
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(std::string("-j ") + jobs);
    const fs::path out = dir / (std::string("out") + jobs);
    fs::create_directory(out);
    // --preview stands after the pictures, so options and pictures may be mixed. With several
    // pictures each one's files are named after it, not "output".
    const Outcome r = RunTool(
        {"-j", jobs, "-o", out.string(), a.string(), bad.string(), c.string(), "--preview"});
    EXPECT_EQ(r.code, kExitRefused);
    // The refused picture's text is the same for one job and for three, with nothing else on the
    // error stream.
    EXPECT_EQ(r.err, "chromaline-cli: " + bad.string() +
                         ": This is not PNG file\n"
                         "chromaline-cli: " +
                         bad.string() + " is not a picture this program reads\n");
    const auto lines = Lines(r.out, "\n");
    // Heading and two status lines for a.png, the heading alone for bad.png, heading and two
    // status lines for c.png, then the summary: 3 + 1 + 3 + 1. Headings keep the order of the
    // command line even when the pictures run at once.
    ASSERT_EQ(lines.size(), 8u) << r.out;
    EXPECT_EQ(lines[0], "==> [1/3] " + a.string());
    EXPECT_EQ(lines[3], "==> [2/3] " + bad.string());
    EXPECT_EQ(lines[4], "==> [3/3] " + c.string());
    EXPECT_EQ(lines[6].rfind("Colors: ", 0), 0u);
    // Only the beginning is compared, because the time the batch took follows it.
    EXPECT_EQ(lines[7].rfind("3 pictures: 2 converted, 1 refused, 0 failed, ", 0), 0u);
    const auto files = test::FilesIn(out);
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files) names.push_back(name);
    // The exact list shows that bad.png left no file and that the working names do not stay in the
    // folder.
    EXPECT_EQ(names, (std::vector<std::string>{"a.mch", "a.mic", "a.png", "a.rcl", "a_diff.bmp",
                                               "c.mch", "c.mic", "c.png", "c.rcl", "c_diff.bmp"}));
    if (first.empty()) {
      first = files;
    } else {
      EXPECT_TRUE(files == first);
    }
  }
}

TEST_F(CliTest, ExitStatusIsTheHighestMet) {
  const fs::path tall = Picture(300, "tall.png"), low = Picture(50, "low.png");
  const fs::path missing = dir / "missing.png", text = dir / "text.png";
  test::WriteBytes(text, {'h', 'e', 'l', 'l', 'o'});
  // Where a failure and a refusal meet, the refusal's code wins, whichever picture comes first. A
  // success before or after changes nothing.
  const struct {
    std::vector<fs::path> pictures;
    int code;
  } cases[] = {
      {{tall, low}, kExitOk},
      {{missing, tall}, kExitError},
      {{text, missing}, kExitRefused},
      {{low, text, tall}, kExitRefused},
  };
  for (const auto& c : cases) {
    // Row 40 lies inside both good pictures, 300 and 50 lines high, so the window adds no exit
    // code of its own here.
    std::vector<std::string> args{"-o", dir.path().string(), "--row", "40"};
    for (const fs::path& p : c.pictures) args.push_back(p.string());
    EXPECT_EQ(RunTool(args).code, c.code) << c.pictures.front();
  }
  // Row 60 is inside the 300 lines of the first picture but beyond the 50 of the second, so one
  // picture converts and the other sets the code.
  EXPECT_EQ(RunTool({"-o", dir.path().string(), "--row", "60", tall.string(), low.string()}).code,
            kExitWindowBelowPicture);
}

TEST_F(CliTest, NameAndVerboseListTheFilesWritten) {
  const fs::path pic = Picture(20);
  const Outcome r = RunTool(
      {"--name", "sunset", "--verbose", "-o", dir.path().string(), pic.string(), "--preview"});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  const auto lines = Lines(r.out, "\n");
  ASSERT_GT(lines.size(), 3u);
  // After the two status lines: the window's mean colour difference as the eye sees it and
  // pixel by pixel, then the files.
  ASSERT_GT(lines.size(), 4u);
  EXPECT_TRUE(lines[2].starts_with("Mean colour difference: ")) << lines[2];
  EXPECT_TRUE(lines[2].ends_with(" (CIE76)")) << lines[2];
  EXPECT_TRUE(lines[3].starts_with("Per-pixel colour difference: ")) << lines[3];
  EXPECT_TRUE(lines[3].ends_with(" (YUV)")) << lines[3];
  // Two status lines and two colour differences come first, so the file names start at the fifth
  // line.
  const std::vector<std::string> listed(lines.begin() + 4, lines.end());
  std::vector<std::string> expected;
  for (const char* name :
       {"sunset.mic", "sunset.rcl", "sunset.mch", "sunset_diff.bmp", "sunset.png"}) {
    expected.push_back((dir / name).string());
    EXPECT_TRUE(fs::exists(dir / name)) << name;
  }
  // Compares the order too, which is neither alphabetical nor left open: the preview comes last,
  // after the difference picture.
  EXPECT_EQ(listed, expected);
  // The files carry the given name instead of the default ones, not in addition to them.
  EXPECT_TRUE(NoOutputs(dir.path()));
}

// --verbose gives the window's mean colour difference, as seen and pixel by pixel, each with
// Refine beside the one-pass figure; without --verbose the output keeps its two lines.
TEST_F(CliTest, VerboseShowsTheColourDifferenceWithAndWithoutRefine) {
  const fs::path pic = Picture(20);
  Outcome r = RunTool({"-o", dir.path().string(), pic.string()});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_EQ(Lines(r.out, "\n").size(), 2u);
  EXPECT_EQ(r.out.find("colour difference"), std::string::npos);
  r = RunTool({"--refine=2000", "--distance", "euclid", "--verbose", "-o", dir.path().string(),
               pic.string()});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  const auto lines = Lines(r.out, "\n");
  ASSERT_GT(lines.size(), 3u);
  struct Line {
    const char* format;
    const char* unit;
  };
  // "%31[^)]" reads the unit up to the closing bracket, at most 31 characters, which with the
  // ending zero just fills `rest`. The two units differ: the first line is CIE76 whatever
  // --distance says, the second follows the option.
  const Line figures[] = {
      {"Mean colour difference: %lf one pass, %lf refined (%31[^)])", "CIE76"},
      {"Per-pixel colour difference: %lf one pass, %lf refined (%31[^)])", "Euclid"},
  };
  for (std::size_t i = 0; i < 2; ++i) {
    // Values below zero to start with, so a number that was never read could not pass the checks
    // below.
    double onePass = -1, refined = -1;
    char rest[32] = {};
    // sscanf counts what it has stored: 3 means that both numbers and the unit were found where
    // the format has them.
    ASSERT_EQ(std::sscanf(lines[2 + i].c_str(), figures[i].format, &onePass, &refined, rest), 3)
        << lines[2 + i];
    EXPECT_STREQ(rest, figures[i].unit);
    EXPECT_GT(onePass, 0.0);
    EXPECT_GE(refined, 0.0);
  }
}

// The 16 shades say once, on stderr, when the picture's palette is not in Atari order, and point
// to the preparation; "Auto" says with --verbose which layout the files record and how much of
// the preview they show. Standard output keeps its two lines otherwise.
TEST_F(CliTest, SixteenShadesAndAutoSayWhatTheFilesShow) {
  const fs::path pic = Picture(20);
  Outcome r = RunTool({"--colors", "16", "-o", dir.path().string(), pic.string()});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_EQ(Lines(r.out, "\n").size(), 2u);
  EXPECT_NE(r.out.find("Pixel: 4x1 - GRAPHICS 9 / ANTIC 15 + GTIA 64 ;"), std::string::npos);
  EXPECT_EQ(r.err, "chromaline-cli: " + pic.string() + ": " + std::string(kShadesOrderText) +
                       " (--prepare)\n");
  // The same picture with 9 colours gives no note, so the note belongs to the 16 shades and not to
  // the picture alone.
  r = RunTool({"--colors", "9", "-o", dir.path().string(), pic.string()});
  EXPECT_EQ(r.err, "");

  // A picture whose palette is the Atari palette in Atari order reads truly: no note.
  const Palette atari = BuiltinPalette(kDefaultPalette);
  const fs::path ordered = dir / "ordered.png";
  test::WritePng(ordered, test::IndexedSpec(320, 20, {atari.begin(), atari.end()},
                                            [](std::uint32_t x, std::uint32_t y, int) {
                                              // The upper four bits are the hue, one for every 40
                                              // columns, and the lower four the shade. At x = 85,
                                              // y = 3 this is 2 * 16 + 88 % 16 = 40. The largest
                                              // index is 7 * 16 + 15 = 127.
                                              return (x / 40) * 16 + (x + y) % 16;
                                            }));
  r = RunTool({"--colors", "16", "-o", dir.path().string(), ordered.string()});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_EQ(r.err, "");

  r = RunTool({"--auto", "--offset", "3", "--verbose", "-o", dir.path().string(), pic.string()});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  // Two status lines, one line about "Auto", two colour differences and four file names make the 9
  // lines asserted next.
  const auto lines = Lines(r.out, "\n");
  // The status lines, the note, the two colour differences and the four files.
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_TRUE(
      lines[2].starts_with("Auto: the files record the Offset menu's layout (+3 cycle) "
                           "and show "))
      << lines[2];
  EXPECT_TRUE(lines[2].ends_with(" % of this view's pixels as shown")) << lines[2];
  // Without --verbose the line about "Auto" is left out as well, which leaves the two status
  // lines.
  r = RunTool({"--auto", "-o", dir.path().string(), pic.string()});
  EXPECT_EQ(Lines(r.out, "\n").size(), 2u);
}

// -o makes a missing folder, with the folders above it; a place that cannot be a folder is
// named with its problem and nothing is written.
TEST_F(CliTest, OutputFolderIsMadeWhenMissing) {
  const fs::path pic = Picture(20);
  test::WriteBytes(dir / "file", {1});
  // "{d}" stands for the temporary folder, whose path is known only when the test runs. The third
  // case is an existing file, the fourth a folder below that file.
  const struct {
    std::string folder;
    int code;
    std::string err;
  } cases[] = {
      {"one", kExitOk, ""},
      {"two/levels/deep", kExitOk, ""},
      {"file", kExitError, "chromaline-cli: {d}/file: not a folder\n"},
      {"file/sub", kExitError,
       "chromaline-cli: {d}/file/sub: cannot make the output folder: Not a directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    const fs::path folder = dir / c.folder;
    // Every folder is used twice, by a conversion and then by saving the palette. In the good
    // cases the second run finds the folder already there.
    for (const auto& args : {std::vector<std::string>{"-o", folder.string(), pic.string()},
                             std::vector<std::string>{"--save-palette", "-o", folder.string()}}) {
      const Outcome r = RunTool(args);
      EXPECT_EQ(r.code, c.code) << args[0];
      // The prefix "chromaline-cli: " is 16 characters long, so the search for ": " below starts
      // behind it and cuts the message after the folder's path. For an empty message nothing is
      // cut and any text would match.
      std::string err = c.err;
      if (const auto at = err.find("{d}"); at != std::string::npos) {
        err.replace(at, 3, dir.path().string());
      }
      // The palette's own write names its file in the folder.
      EXPECT_EQ(r.err.rfind(err.substr(0, err.find(": ", 16)), 0), 0u) << args[0] << r.err;
      // A conversion must give the whole message; saving the palette is held only to the part up
      // to the folder's path.
      if (args[0] == "-o") {
        EXPECT_EQ(r.err, err);
      }
    }
    // Both runs write into the folder in the good cases, and neither leaves a file in the others.
    EXPECT_EQ(fs::exists(folder / "output.mic"), c.code == kExitOk);
    EXPECT_EQ(fs::exists(folder / "atari.pal"), c.code == kExitOk);
  }
}

TEST_F(CliTest, NameWithTheEndingOfAFileIsNotDoubled) {
  const fs::path pic = Picture(20);
  const Outcome r =
      RunTool({"-o", dir.path().string(), "--name", "out.mic", "--preview", pic.string()});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  for (const char* name : {"out.mic", "out.rcl", "out.mch", "out_diff.bmp", "out.png"}) {
    EXPECT_TRUE(fs::exists(dir / name)) << name;
  }
  // The ending .mic is taken off the name first and each file then gets its own, so "out.mic"
  // works as "out".
  EXPECT_FALSE(fs::exists(dir / "out.mic.mic"));
}

// The preview's place is checked with the other outputs, before any file is written.
TEST_F(CliTest, PreviewPlaceIsCheckedBeforeAnyFileIsWritten) {
  const fs::path pic = Picture(20);
  // The folder "no" does not exist. The message has to name that folder, not the preview's file
  // inside it.
  Outcome r = RunTool(
      {"-o", dir.path().string(), "--preview=" + (dir / "no" / "p.png").string(), pic.string()});
  EXPECT_EQ(r.code, kExitError);
  EXPECT_EQ(r.err.rfind("chromaline-cli: " + (dir / "no").string() + ": ", 0), 0u) << r.err;
  EXPECT_TRUE(NoOutputs(dir.path()));

  // A picture to convert named as the preview is not written over.
  const fs::path other = Picture(10, "other.png");
  // Kept to show that the file still has its bytes after the refused run. other.png is not among
  // the pictures given to that run, and is refused as the preview's place all the same.
  const auto before = test::ReadFileBytes(other);
  r = RunTool({"-o", dir.path().string(), "--preview=" + other.string(), pic.string()});
  EXPECT_EQ(r.code, kExitError);
  EXPECT_NE(r.err.find(other.string() + ": is a picture to convert"), std::string::npos) << r.err;
  EXPECT_EQ(test::ReadFileBytes(other), before);
  EXPECT_TRUE(NoOutputs(dir.path()));
}

// The executable goes beside the other files and is named like them.
TEST_F(CliTest, ExecutableIsWrittenBesideTheOtherFilesUnderTheirName) {
  const fs::path out = dir / "out";
  fs::create_directory(out);
  const fs::path pic = Picture(20);
  // The arguments added to -o and --verbose, and the path where the executable must then be.
  struct Case {
    std::vector<std::string> args;
    fs::path written;
  };
  // A bare name goes into the -o folder, while a full path is kept, with its ending in capitals.
  // --name replaces the name given to --xex, and with two pictures each executable is named after
  // its picture.
  const Case cases[] = {
      {{"--xex", "show.xex", pic.string()}, out / "show.xex"},
      {{"--xex", (dir / "elsewhere.XEX").string(), pic.string()}, dir / "elsewhere.XEX"},
      {{"--xex", "show.xex", "--name", "sunset", pic.string()}, out / "sunset.xex"},
      {{"--xex", "show.xex", pic.string(), Picture(30, "two.png").string()}, out / "two.xex"},
      {{"--xex", "auto.xex", "--auto", pic.string()}, out / "auto.xex"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-o", out.string(), "--verbose"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome r = RunTool(args);
    ASSERT_EQ(r.code, kExitOk) << r.err;
    const auto bytes = test::ReadFileBytes(c.written);
    // The bitmap alone takes 9600 bytes, so an executable that contains it must be larger.
    ASSERT_GT(bytes.size(), 9600u) << c.written;
    // Atari executables begin with two bytes of 0xFF.
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_NE(r.out.find(c.written.string() + "\n"), std::string::npos) << r.out;
  }
}

// Settings the executable cannot show are refused before anything is written.
TEST_F(CliTest, ExecutableOfSettingsItCannotShowIsAUsageError) {
  const fs::path pic = Picture(20);
  // One setting at a time is made unfit, so each has to be refused by itself.
  for (const std::vector<std::string>& extra :
       {std::vector<std::string>{"--cpu", "65816"}, {"--colors", "9"}}) {
    std::vector<std::string> args = {"-o", dir.path().string(), "--xex", "a.xex", pic.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    const Outcome r = RunTool(args);
    EXPECT_EQ(r.code, kExitUsage) << extra[0];
    EXPECT_NE(r.err.find("--xex: the executable"), std::string::npos) << r.err;
    if (extra[1] == "9") {  // the measured reason, and what to choose instead
      EXPECT_NE(r.err.find("would differ from the preview. For an executable choose 4 colours "
                           "or 16 shades"),
                std::string::npos)
          << r.err;
    }
    EXPECT_TRUE(NoOutputs(dir.path()));
    EXPECT_FALSE(fs::exists(dir / "a.xex"));
  }
  // A name with another ending is a usage error too; the message names the ending that is
  // expected.
  const Outcome r = RunTool({"-o", dir.path().string(), "--xex", "a.bin", pic.string()});
  EXPECT_EQ(r.code, kExitUsage);
  EXPECT_NE(r.err.find(".xex"), std::string::npos) << r.err;
  // Its place is checked with the others, before any file is written.
  const Outcome missing =
      RunTool({"-o", dir.path().string(), "--xex", (dir / "no" / "a.xex").string(), pic.string()});
  // A missing folder is a file error and not a usage error, since the command line itself is in
  // order.
  EXPECT_EQ(missing.code, kExitError);
  EXPECT_TRUE(NoOutputs(dir.path()));
}

TEST_F(CliTest, PaletteFileIsUsedAndNamedAndSaved) {
  const fs::path pic = Picture(30);
  // Three bytes for each of the 256 colours, red, green and blue, which makes 768 bytes.
  std::vector<std::uint8_t> raw;
  for (const ColorValue c : BuiltinPalette(4))
    raw.insert(raw.end(), {RedOf(c), GreenOf(c), BlueOf(c)});
  test::WriteBytes(dir / "brennet.act", raw);
  const fs::path a = dir / "a", b = dir / "b";
  fs::create_directory(a);
  fs::create_directory(b);
  // The same colours are taken once from a file and once by the built-in palette's name, into
  // separate folders, so the results can be compared whole.
  const Outcome own =
      RunTool({"-o", a.string(), "--palette-file", (dir / "brennet.act").string(), pic.string()});
  const Outcome builtin = RunTool({"-o", b.string(), "--palette", "brennet", pic.string()});
  ASSERT_EQ(own.code, kExitOk) << own.err;
  // The status shows the file's name with its ending, where a built-in palette would show its own
  // name.
  EXPECT_NE(own.out.find("Remap to 'brennet.act' palette (YUV)"), std::string::npos) << own.out;
  // Equal files show that the palette's colours count and that the name it came under does not
  // enter them.
  EXPECT_TRUE(test::FilesIn(a) == test::FilesIn(b));

  Outcome r = RunTool(
      {"--save-palette", "--palette-file", (dir / "brennet.act").string(), "-o", a.string()});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  r = RunTool({"--save-palette", "--palette", "brennet", "-o", b.string()});
  EXPECT_EQ(test::ReadFileBytes(a / "atari.pal"), test::ReadFileBytes(b / "atari.pal"));

  // Less than the 768 bytes of 256 colours, so the file cannot be a whole palette.
  raw.resize(700);
  test::WriteBytes(dir / "short.act", raw);
  r = RunTool(
      {"-o", dir.path().string(), "--palette-file", (dir / "short.act").string(), pic.string()});
  EXPECT_EQ(r.code, kExitError);
  EXPECT_EQ(
      r.err.rfind("chromaline-cli: " + (dir / "short.act").string() + ": not a palette file", 0),
      0u)
      << r.err;
}

TEST_F(CliTest, UnknownCriticalChunkAfterTheImageDataIsAnError) {
  std::vector<std::uint8_t> png = test::EncodePng(test::PhotoLikeSpec(10));
  // In a PNG a capital first letter marks a chunk as critical: a reader that does not know it may
  // not skip it.
  const std::vector<std::uint8_t> chunk = test::Chunk("ZZZZ", std::vector<std::uint8_t>{1});
  // Placed right before IEND, so all image data has been read by the time the chunk is met.
  // Accepting the picture as soon as its rows are complete would miss it.
  png.insert(png.begin() + static_cast<std::ptrdiff_t>(test::FindChunk(png, "IEND")), chunk.begin(),
             chunk.end());
  const fs::path file = dir / "critical.png";
  test::WriteBytes(file, png);
  // --check has to read to the end of the file as well and fail in the same way, although it
  // writes nothing.
  for (const bool check : {false, true}) {
    std::vector<std::string> args = {"-o", dir.path().string(), file.string()};
    if (check) args.insert(args.begin(), "--check");
    const Outcome r = RunTool(args);
    // The file fails as an error, not as a refused picture, and no status line may have been
    // printed before that.
    EXPECT_EQ(r.code, kExitError);
    EXPECT_EQ(r.err.rfind("chromaline-cli: " + file.string() + ": ", 0), 0u) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_TRUE(NoOutputs(dir.path()));
}

// Everyday command lines and exactly what they print. {d} stands for the test's folder;
// an `out` ending in "..." is a beginning.
TEST_F(CliTest, EverydayCommandLines) {
  const fs::path pic = Picture(20, "pic.png");
  const std::string d = dir.path().string();
  test::WriteBytes(dir / "photo.jpg", {0xFF, 0xD8, 0xFF});
  test::WritePng(dir / "wide.png", test::IndexedSpec(640, 400, test::GreyPalette(4)));
  // The size and the 16 colours would do; only the depth of 4 bits, set below, makes this picture
  // a refused one.
  test::PngSpec deep = test::IndexedSpec(320, 200, test::GreyPalette(16));
  deep.bitDepth = 4;
  test::WritePng(dir / "deep.png", deep);
  // The closing line of the usage errors below; runs that fail for other reasons do not print it.
  const std::string usage = "Try 'chromaline-cli --help'.\n";
  // Printed once at the end of a run, even when several pictures were refused, as the case with
  // three pictures shows.
  const std::string hint = "chromaline-cli: try --prepare to convert any picture\n";
  const std::string gedPlus =
      "chromaline-cli: note: Tilewright -> Special -> Options -> Mode -> GED+ -> Disable "
      "badlines\n";
  // The cases run from top to bottom in one folder, and the checks after the loop rely on files
  // that some of them write.
  const struct {
    std::vector<std::string> args;
    int code;
    std::string out;
    std::string err;
  } cases[] = {
      {{"prepare", "--refine", "{d}/photo.jpg", "{d}/x.png"},
       kExitUsage,
       "",
       "chromaline-cli: prepare writes the prepared picture only; --refine belongs to a "
       "conversion\n" +
           usage},
      {{"-o", "{d}", "--refine", "7", "{d}/pic.png"},
       kExitUsage,
       "",
       "chromaline-cli: --refine takes its number as --refine=7\n" + usage},
      {{"-o", "{d}", "--preview", "{d}/pic.png"}, kExitOk, "Colors: ...", ""},
      {{"-o", "{d}", "--refine=1", "--colours", "9", "{d}/pic.png"}, kExitOk, "Colors: ...", ""},
      {{"--check", "--colour", "9", "{d}/pic.png"},
       kExitUsage,
       "",
       "chromaline-cli: unknown option '--colour'; did you mean '--colors'?\n" + usage},
      {{"-o", "{d}", "--mode", "GED+", "--distance", "CIE76", "{d}/pic.png"},
       kExitOk,
       "Colors: ...",
       gedPlus},
      {{"-o", "{d}", "{d}/wide.png"},
       kExitRefused,
       "",
       "chromaline-cli: {d}/wide.png: PNG file supported: 320 x 1600 x 8 bpp\n"
       "chromaline-cli: {d}/wide.png is 640 x 400, indexed, 8 bits a pixel\n" +
           hint},
      {{"--check", "{d}/deep.png"},
       kExitRefused,
       "",
       "chromaline-cli: {d}/deep.png: PNG file supported: 320 x 1600 x 8 bpp\n"
       "chromaline-cli: {d}/deep.png is 320 x 200, indexed, 4 bits a pixel\n" +
           hint},
      {{"-o", "{d}/none", "{d}/pic.png", "{d}/wide.png", "{d}/deep.png"},
       kExitRefused,
       "==> [1/3] {d}/pic.png\nColors: ...",
       "chromaline-cli: {d}/wide.png: PNG file supported: 320 x 1600 x 8 bpp\n"
       "chromaline-cli: {d}/wide.png is 640 x 400, indexed, 8 bits a pixel\n"
       "chromaline-cli: {d}/deep.png: PNG file supported: 320 x 1600 x 8 bpp\n"
       "chromaline-cli: {d}/deep.png is 320 x 200, indexed, 4 bits a pixel\n" +
           hint},
      {{"--check", "{d}/pic.png", "{d}/deep.png"},
       kExitRefused,
       "==> [1/2] {d}/pic.png\nColors: ...",
       "chromaline-cli: {d}/deep.png: PNG file supported: 320 x 1600 x 8 bpp\n"
       "chromaline-cli: {d}/deep.png is 320 x 200, indexed, 4 bits a pixel\n" +
           hint},
      {{"--save-palette", "--name", "mine", "-o", "{d}"}, kExitOk, "{d}/mine.pal\n", ""},
      {{"--save-palette", "-o", "{d}"}, kExitOk, "{d}/atari.pal\n", ""},
  };
  const auto place = [&d](std::string text) {
    // Starts from the beginning after each replacement, so every "{d}" is replaced. It ends
    // because the folder's path does not contain "{d}" itself.
    for (std::size_t at; (at = text.find("{d}")) != std::string::npos;) text.replace(at, 3, d);
    return text;
  };
  for (const auto& c : cases) {
    std::vector<std::string> args;
    for (const std::string& arg : c.args) args.push_back(place(arg));
    const Outcome r = RunTool(args);
    const std::string command = testing::PrintToString(c.args);
    EXPECT_EQ(r.code, c.code) << command;
    // The error text is always compared in full; only standard output may be given as a beginning.
    EXPECT_EQ(r.err, place(c.err)) << command;
    const std::string out = place(c.out);
    if (out.ends_with("...")) {
      // Cuts off the three dots and compares the rest with the start of the output.
      EXPECT_EQ(r.out.rfind(out.substr(0, out.size() - 3), 0), 0u) << command << r.out;
    } else {
      EXPECT_EQ(r.out, out) << command;
    }
  }
  EXPECT_TRUE(fs::exists(dir / "output.png"));  // the bare --preview
  // The prepare command was refused for its option, so its target must not exist.
  EXPECT_FALSE(fs::exists(dir / "x.png"));
  // The palette saved under its own name is read back under that name.
  const Outcome own = RunTool({"--check", "--palette-file", d + "/mine.pal", pic.string()});
  EXPECT_NE(own.out.find("Remap to 'mine.pal' palette"), std::string::npos) << own.out;
}

TEST_F(CliTest, BatchEndsWithASummary) {
  const fs::path a = Picture(20, "a.png"), b = Picture(20, "b.png");
  const fs::path text = dir / "text.png";
  test::WriteBytes(text, {'h', 'e', 'l', 'l', 'o'});
  // One picture is refused and one is missing, and both stand before b.png, so the count of 2
  // converted shows that neither ends the batch.
  const Outcome r = RunTool({"-o", dir.path().string(), a.string(), text.string(),
                             (dir / "gone.png").string(), b.string()});
  EXPECT_EQ(r.code, kExitRefused);  // the highest met
  const auto lines = Lines(r.out, "\n");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().rfind("4 pictures: 2 converted, 1 refused, 1 failed, ", 0), 0u)
      << lines.back();
  // The summary closes with the time taken, which changes from run to run, so only its unit is
  // checked.
  EXPECT_TRUE(lines.back().ends_with(" s"));
}

// --no-refine, and an effort of 0, switch Refine off, also under a look that switches it on; the
// status line says "refined" only for a refined run, and both ways of saying off give the same
// files.
TEST_F(CliTest, RefineOffHoldsUnderALook) {
  // The folder is set by the build as a macro. These cases use a picture kept with the examples,
  // not one made by the test.
  const std::string sunset = std::string(CHROMALINE_EXAMPLES) + "/sunset.png";
  // The switch that turns Refine off stands before --look in one case and after it in others, so
  // the outcome may not depend on their order. --prepare alone refines as well, and an effort
  // given after a bare --refine keeps it on.
  const struct {
    std::vector<std::string> args;
    bool refined;
  } cases[] = {
      {{"--prepare", "--look", "photo"}, true},
      {{"--prepare", "--look", "photo", "--no-refine"}, false},
      {{"--prepare", "--refine=0", "--look", "photo"}, false},
      {{"--prepare", "--look", "drawing", "--refine-effort", "0"}, false},
      {{"--prepare"}, true},
      {{"--prepare", "--no-refine"}, false},
      {{"--refine", "--refine=300"}, true},
      {{"--no-refine"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-o", dir.path().string(), sunset});
    const Outcome r = RunTool(args);
    ASSERT_EQ(r.code, kExitOk) << r.err;
    const auto lines = Lines(r.out, "\n");
    // A single picture without --verbose prints no heading, so the conversion's status is the
    // second line.
    ASSERT_EQ(lines.size(), 2u) << r.out;
    EXPECT_EQ(lines[1].ends_with("; refined"), c.refined) << lines[1];
  }
  std::map<std::string, std::vector<unsigned char>> files[2];
  for (int i = 0; i < 2; ++i) {
    const std::string off = i == 0 ? "--no-refine" : "--refine=0";
    ASSERT_EQ(
        RunTool({"--prepare", "--look", "photo", off, "-o", dir.path().string(), sunset}).code,
        kExitOk);
    // Read at once, because the second run writes the same four names in the same folder.
    for (const auto& name : kOutputs) files[i][name] = test::ReadFileBytes(dir / name);
  }
  EXPECT_EQ(files[0], files[1]);
}

TEST(CliUsageTest, ExitCodes) {
  EXPECT_EQ(RunTool({"--help"}).code, kExitOk);
  EXPECT_NE(RunTool({"--version"}).out.find("chromaline-cli "), std::string::npos);
  // The two options exclude each other, and this is reported as a usage error although no test
  // makes an x.png: the options are judged before the picture is opened.
  const Outcome r = RunTool({"--mode", "dli", "--cpu", "65816", "x.png"});
  EXPECT_EQ(r.code, kExitUsage);
  EXPECT_NE(r.err.find("--mode dli cannot be combined with --cpu 65816"), std::string::npos);
}

}  // namespace
}  // namespace chromaline::cli
