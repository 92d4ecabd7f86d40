// The tool over pictures of any kind: `prepare` writes the indexed PNG that the conversion takes
// as it stands, --prepare converts any picture in one step, a refused picture points to
// --prepare, and bad pictures and bad places end in "chromaline-cli: FILE: problem" with
// nothing written.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/preparation.h"
#include "colour/palettes.h"
#include "source/png_reader.h"
#include "support/png_chunks.h"
#include "support/png_fixtures.h"
#include "support/temp_dir.h"
#include "support/vips_pictures.h"

namespace chromaline::cli {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

Outcome RunTool(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int code = Run(args, out, err);
  return {code, out.str(), err.str()};
}

vips::VImage WithAlpha(const vips::VImage& rgb) {
  const vips::VImage alpha =
      vips::VImage::xyz(rgb.width(), rgb.height())[0] * (255.0 / rgb.width());
  return rgb.bandjoin(alpha.cast(VIPS_FORMAT_UCHAR));
}

vips::VImage SixteenBit(const vips::VImage& rgb) {
  return (rgb.cast(VIPS_FORMAT_USHORT) * 257)
      .cast(VIPS_FORMAT_USHORT)
      .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_RGB16));
}

// A PNG header that claims `width` x `height` pixels over one tiny row of data.
Bytes ClaimedSize(std::uint32_t width, std::uint32_t height) {
  return test::PngFile({test::Chunk("IHDR", test::Ihdr(width, height, 8, 2)),
                        test::Chunk("IDAT", test::Deflate(Bytes(1 + 3 * 16, 0))),
                        test::Chunk("IEND")});
}

class PrepareCliTest : public testing::Test {
 protected:
  fs::path Write(const std::string& name, const Bytes& bytes) {
    const fs::path file = dir / name;
    test::WriteBytes(file, bytes);
    return file;
  }
  fs::path Folder(const std::string& name) {
    const fs::path folder = dir / name;
    fs::create_directories(folder);
    return folder;
  }
  test::TempDir dir;
};

// The difference picture a conversion writes is a BMP, and the preparation reads it back.
TEST_F(PrepareCliTest, TheToolsOwnBmpIsPrepared) {
  const fs::path photo = Write("photo.jpg", test::Encode(test::PhotoLike(200, 150), ".jpg"));
  const fs::path a = Folder("a");
  ASSERT_EQ(RunTool({"--prepare", "-o", a.string(), photo.string()}).code, kExitOk);
  const fs::path prepared = dir / "diff.png";
  const Outcome r = RunTool({"prepare", (a / "output_diff.bmp").string(), prepared.string()});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  const Bytes png = test::ReadFileBytes(prepared);
  ASSERT_GT(png.size(), 24u);
  // IHDR: 320 x 240, as the difference picture is.
  EXPECT_EQ(Bytes(png.begin() + 16, png.begin() + 24), (Bytes{0, 0, 1, 64, 0, 0, 0, 240}));
  const Outcome converted =
      RunTool({"--prepare", "-o", Folder("b").string(), (a / "output_diff.bmp").string()});
  EXPECT_EQ(converted.code, kExitOk) << converted.err;
}

// A photo prepared with the photo look comes out dithered and refined, plainly closer than the
// one-pass picture: the mean colour difference shown says so, while pixel by pixel the dither
// counts against it.
TEST_F(PrepareCliTest, ColourDifferenceShownGoesDownWithTheDitheredRefine) {
  const fs::path photo = Write("photo.jpg", test::Encode(test::PhotoLike(640, 480), ".jpg"));
  const Outcome r = RunTool({"--prepare", "--look", "photo", "--refine-effort", "300000",
                             "--verbose", "-o", Folder("out").string(), photo.string()});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  double onePass = -1, refined = -1, pixelOnePass = -1, pixelRefined = -1;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    std::sscanf(line.c_str(), "Mean colour difference: %lf one pass, %lf refined (CIE76)", &onePass,
                &refined);
    std::sscanf(line.c_str(), "Per-pixel colour difference: %lf one pass, %lf refined (YUV)",
                &pixelOnePass, &pixelRefined);
  }
  ASSERT_GT(refined, 0) << r.out;
  ASSERT_GT(pixelRefined, 0) << r.out;
  EXPECT_LT(refined, onePass) << r.out;
  EXPECT_GT(pixelRefined, pixelOnePass) << r.out;
}

TEST_F(PrepareCliTest, PrepareWritesAnIndexedPngThatConvertsAsItStandsAndAsInOneStep) {
  const fs::path photo = Write("photo.jpg", test::Encode(test::PhotoLike(800, 600), ".jpg"));
  const fs::path prepared = dir / "prepared.png";
  // The drawing look (Refine on, no dither within the registers) with the same options on both
  // ways.
  const std::vector<std::string> prep = {"--look",   "drawing",  "--dither",
                                         "atkinson", "--colors", "9"};
  std::vector<std::string> args = {"prepare"};
  args.insert(args.end(), prep.begin(), prep.end());
  args.insert(args.end(), {photo.string(), prepared.string()});
  const Outcome made = RunTool(args);
  ASSERT_EQ(made.code, kExitOk) << made.err;
  EXPECT_EQ(made.out + made.err, "");

  PngPicture png;
  ASSERT_TRUE(ReadPng(
      prepared, [](const PngHeader&) { return true; }, png));
  EXPECT_EQ(png.header.colorType, 3);
  EXPECT_EQ(png.header.bitDepth, 8);
  EXPECT_EQ(png.header.width, 320u);
  EXPECT_EQ(png.header.height, 240u);
  const Palette& twr = BuiltinPalette(kDefaultPalette);
  ASSERT_EQ(png.palette.size(), 256u);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(png.palette[i], RgbOnly(twr[i])) << "entry " << i;
  for (std::size_t i = 0; i < png.pixels.size(); ++i) {
    ASSERT_EQ(png.pixels[i], png.pixels[i / 4 * 4]) << "pixel " << i << ": 80 columns in 4x1";
  }

  // Converted as it stands, and in one step with the same options: the same files and lines.
  const fs::path a = Folder("a"), b = Folder("b");
  const Outcome twoSteps =
      RunTool({"-o", a.string(), "--colors", "9", "--refine", "--", prepared.string()});
  args = {"-o", b.string(), "--prepare", "--keep-prepared", (b / "kept.png").string()};
  args.insert(args.end(), prep.begin(), prep.end());
  args.push_back(photo.string());
  const Outcome oneStep = RunTool(args);
  ASSERT_EQ(twoSteps.code, kExitOk) << twoSteps.err;
  ASSERT_EQ(oneStep.code, kExitOk) << oneStep.err;
  EXPECT_EQ(oneStep.out, twoSteps.out);
  EXPECT_EQ(oneStep.err, "");
  auto kept = test::FilesIn(b);
  EXPECT_EQ(kept["kept.png"], test::ReadFileBytes(prepared));
  kept.erase("kept.png");
  EXPECT_TRUE(kept == test::FilesIn(a));
}

// --verbose names the look each picture was prepared with; options given win over the look.
TEST_F(PrepareCliTest, VerboseNamesTheLookAndOptionsGivenWinOverIt) {
  const fs::path photo = Write("photo.jpg", test::Encode(test::PhotoLike(640, 480), ".jpg"));
  const fs::path flat = Write("flat.png", test::Encode(test::Flat(640, 480, 0x3060C0), ".png"));
  const fs::path out = Folder("out");
  const Outcome r = RunTool(
      {"--prepare", "--verbose", "-j", "1", "-o", out.string(), photo.string(), flat.string()});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_NE(r.err.find(photo.string() + ": prepared as a photo (auto)\n"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find(flat.string() + ": prepared as a drawing (auto)\n"), std::string::npos)
      << r.err;
  const Outcome chosen =
      RunTool({"--prepare", "--verbose", "--look", "drawing", "-o", out.string(), photo.string()});
  EXPECT_NE(chosen.err.find(": prepared as a drawing\n"), std::string::npos) << chosen.err;

  // The photo look with no dither, and the drawing look with a smooth filter: the same picture.
  const fs::path a = dir / "a.png", b = dir / "b.png";
  ASSERT_EQ(
      RunTool({"prepare", "--look", "photo", "--dither", "none", photo.string(), a.string()}).code,
      kExitOk);
  ASSERT_EQ(
      RunTool({"prepare", "--look", "drawing", "--filter", "lanczos3", photo.string(), b.string()})
          .code,
      kExitOk);
  EXPECT_EQ(test::ReadFileBytes(a), test::ReadFileBytes(b));
}

struct Kind {
  std::string name;
  Bytes bytes;
  int lines;  // of the prepared picture
};

TEST_F(PrepareCliTest, EveryKindOfPictureConvertsInOneCommandAtOnceAsOneByOne) {
  const std::vector<Kind> kinds = {
      {"photo.jpg", test::Encode(test::PhotoLike(1200, 900), ".jpg"), 240},
      {"rgba.png", test::Encode(WithAlpha(test::PhotoLike(300, 200)), ".png"), 213},
      {"deep.png", test::Encode(SixteenBit(test::PhotoLike(160, 120)), ".png"), 240},
      {"wide.png", test::Encode(test::PhotoLike(640, 400), ".png"), 200},
      {"tall.jpg", test::Encode(test::PhotoLike(100, 600), ".jpg"), 1600},
  };
  // The PNGs are what they claim: colour type 6 (RGBA), bit depth 16.
  ASSERT_EQ(kinds[1].bytes[25], 6);
  ASSERT_EQ(kinds[2].bytes[24], 16);
  std::vector<std::string> pictures;
  for (const Kind& k : kinds) pictures.push_back(Write(k.name, k.bytes).string());

  std::map<std::string, Bytes> first;
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(std::string("-j ") + jobs);
    const fs::path out = Folder(std::string("out") + jobs);
    std::vector<std::string> args = {"--prepare", "-j", jobs, "-o", out.string()};
    args.insert(args.end(), pictures.begin(), pictures.end());
    const Outcome r = RunTool(args);
    ASSERT_EQ(r.code, kExitOk) << r.err;
    EXPECT_EQ(r.err, "chromaline-cli: " + pictures.back() +
                         ": cropped to 1600 lines (the picture is 1920 lines at this width)\n");
    for (const Kind& k : kinds) {
      const std::string stem = fs::path(k.name).stem().string();
      EXPECT_NE(r.out.find("] " + (dir / k.name).string() + "\nColors: "), std::string::npos)
          << k.name;
      EXPECT_EQ(fs::file_size(out / (stem + ".mic")), 9600u) << k.name;
      // The difference picture is 320 x the picture's height, 24-bit, after a 54-byte header.
      EXPECT_EQ(fs::file_size(out / (stem + "_diff.bmp")), 54u + 960u * k.lines) << k.name;
    }
    const auto files = test::FilesIn(out);
    EXPECT_EQ(files.size(), 4 * kinds.size());
    if (first.empty()) {
      first = files;
    } else {
      EXPECT_TRUE(files == first);
    }
  }
}

TEST_F(PrepareCliTest, ARefusedPicturePointsToPrepareOnceARun) {
  const fs::path rgb = Write("rgb.png", test::Encode(test::PhotoLike(640, 400), ".png"));
  const fs::path text = Write("text.png", {'h', 'e', 'l', 'l', 'o'});
  const std::string hint = "chromaline-cli: try --prepare to convert any picture\n";
  Outcome r = RunTool({"-o", dir.path().string(), rgb.string()});
  EXPECT_EQ(r.code, kExitRefused);
  const std::string rgbRefused = "chromaline-cli: " + rgb.string() +
                                 ": PNG file supported: 320 x 1600 x 8 bpp\n"
                                 "chromaline-cli: " +
                                 rgb.string() + " is 640 x 400, RGB, 8 bits a channel\n";
  EXPECT_EQ(r.err, rgbRefused + hint);
  r = RunTool({"--check", rgb.string(), text.string()});
  EXPECT_EQ(r.code, kExitRefused);
  EXPECT_EQ(r.err, rgbRefused + "chromaline-cli: " + text.string() +
                       ": This is not PNG file\n"
                       "chromaline-cli: " +
                       text.string() + " is not a picture this program reads\n" + hint);
  EXPECT_EQ(test::FilesIn(dir.path()).size(), 2u);
  // A file that is no picture at all gets no hint that --prepare would take it.
  r = RunTool({"--check", text.string()});
  EXPECT_EQ(r.code, kExitRefused);
  EXPECT_EQ(r.err, "chromaline-cli: " + text.string() +
                       ": This is not PNG file\n"
                       "chromaline-cli: " +
                       text.string() + " is not a picture this program reads\n");

  r = RunTool({"--check", "--prepare", rgb.string()});
  EXPECT_EQ(r.code, kExitOk) << r.err;
  EXPECT_EQ(r.out.rfind("Colors: ", 0), 0u) << r.out;
  r = RunTool({"-o", dir.path().string(), "--prepare", rgb.string()});
  EXPECT_EQ(r.code, kExitOk) << r.err;
  EXPECT_EQ(r.err, "");
}

struct BadPicture {
  std::string name;
  std::optional<Bytes> bytes;  // none: no such file
  std::string problem;         // the start of the problem text
};

// A GIF of 7500 x 7500 whose one frame holds no pixels: its decoder would hold the whole
// picture, beyond the budget, though its header reads well.
Bytes OverBudgetGif() {
  Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 0x4C, 0x1D, 0x4C, 0x1D, 0x80, 0, 0};
  gif.insert(gif.end(), {0, 0, 0, 255, 255, 255});                       // two colours
  gif.insert(gif.end(), {0x2C, 0, 0, 0, 0, 0x4C, 0x1D, 0x4C, 0x1D, 0});  // the frame
  gif.insert(gif.end(), {2, 1, 0x2C, 0, 0x3B});  // clear code, end code; the trailer
  return gif;
}

TEST_F(PrepareCliTest, APictureOverTheBudgetIsNamedForWhatItIs) {
  const fs::path gif = Write("big.gif", OverBudgetGif());
  const std::string problem =
      "the picture would take about 215 MB to decode (a GIF is decoded whole); at most 192 MB "
      "are used for one picture";
  Outcome r = RunTool({"--check", gif.string()});
  EXPECT_EQ(r.code, kExitRefused);
  EXPECT_EQ(r.err, "chromaline-cli: " + gif.string() +
                       ": This is not PNG file\n"
                       "chromaline-cli: " +
                       gif.string() + " is a GIF picture, 7500 x 7500; " + problem + "\n");
  r = RunTool({"--check", "--prepare", gif.string()});
  EXPECT_EQ(r.code, kExitError);
  EXPECT_EQ(r.err, "chromaline-cli: " + gif.string() + ": " + problem + "\n");
}

// Pictures prepared at once together stay within the budget of one, each with at least the
// share that takes an ordinary photo: more jobs than that wait their turn.
TEST(PreparedAtOnceTest, TheSharesAddUpToTheBudgetOfOne) {
  const struct {
    int jobs;
    std::size_t pictures;
    std::size_t atOnce;
  } cases[] = {{1, 8, 1}, {2, 8, 2}, {3, 8, 3}, {8, 8, 3}, {8, 2, 2}, {8, 1, 1}, {1024, 100, 3}};
  for (const auto& c : cases) {
    Options o;
    o.jobs = c.jobs;
    o.pictures.assign(c.pictures, "p.jpg");
    const std::size_t atOnce = PreparedAtOnce(o);
    EXPECT_EQ(atOnce, c.atOnce) << c.jobs << " jobs, " << c.pictures << " pictures";
    EXPECT_LE(atOnce * (kDefaultDecodeBudget / atOnce), kDefaultDecodeBudget);
    EXPECT_GE(kDefaultDecodeBudget / atOnce, kSmallestDecodeBudget);
  }
}

TEST_F(PrepareCliTest, BadPicturesAreErrorsNamingTheFileAndNothingIsWritten) {
  const std::string unsupported =
      "unsupported picture format; the formats read are PNG, JPEG, GIF, WebP, TIFF and BMP";
  Bytes cut = test::Encode(test::PhotoLike(200, 150), ".jpg");
  cut.resize(1500);
  const std::vector<BadPicture> pictures = {
      {"missing.jpg", std::nullopt, "cannot open file: No such file or directory"},
      {"notes.png", Bytes{'h', 'e', 'l', 'l', 'o'}, unsupported},
      {"photo.ppm", test::Encode(test::PhotoLike(40, 30), ".ppm"), unsupported},
      {"huge.png", ClaimedSize(20000, 5001),
       "the picture is 20000 x 5001 pixels; at most 100 million pixels are read"},
      {"cut.jpg", cut, "cannot read JPEG: "},
  };
  const fs::path out = Folder("out");
  const fs::path old = out / "old.png";
  test::WriteBytes(old, {'o', 'l', 'd'});
  for (const BadPicture& p : pictures) {
    SCOPED_TRACE(p.name);
    const fs::path file = dir / p.name;
    if (p.bytes) test::WriteBytes(file, *p.bytes);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"prepare", file.string(), old.string()},
          {"--prepare", "-o", out.string(), "--keep-prepared", (out / "k.png").string(),
           file.string()}}) {
      const Outcome r = RunTool(args);
      EXPECT_EQ(r.code, kExitError) << args[0];
      EXPECT_EQ(r.err.rfind("chromaline-cli: " + file.string() + ": " + p.problem, 0), 0u) << r.err;
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;  // one line, no hint
      EXPECT_EQ(r.out, "");
      EXPECT_TRUE(test::FilesIn(out) ==
                  (std::map<std::string, Bytes>{{"old.png", {'o', 'l', 'd'}}}));
    }
  }
}

struct PlaceCase {
  std::string name;
  std::vector<std::string> args;
  int code;
  std::string err;  // the start of the error
};

// Once any picture can be prepared, a photo where the preview or a prepared picture would go is
// a picture to convert; and every place is checked before anything is written.
TEST_F(PrepareCliTest, NoPictureToConvertIsReplacedAndPlacesAreCheckedFirst) {
  const fs::path photo = Write("photo.png", test::Encode(test::PhotoLike(640, 400), ".png"));
  const fs::path other = Write("other.jpg", test::Encode(test::PhotoLike(64, 40), ".jpg"));
  const std::string p = photo.string(), o = other.string(), d = dir.path().string();
  const std::string kept = (dir / "kept.png").string(), nowhere = (dir / "no").string();
  const std::vector<PlaceCase> cases = {
      {"prepare onto its input",
       {"prepare", p, p},
       kExitError,
       p + ": is the picture being prepared; the prepared picture would replace it"},
      {"kept onto the input",
       {"--prepare", "-o", d, "--keep-prepared", p, p},
       kExitError,
       p + ": is the picture being prepared; the prepared picture would replace it"},
      {"preview onto a JPEG",
       {"--prepare", "-o", d, "--preview=" + o, p},
       kExitError,
       o + ": is a picture to convert; the preview would replace it"},
      {"preview onto the input",
       {"--prepare", "-o", d, "--preview=" + p, p},
       kExitError,
       p + ": is the picture being prepared; the preview would replace it"},
      {"kept where the preview goes",
       {"--prepare", "-o", d, "--preview", "--keep-prepared", (dir / "output.png").string(), p},
       kExitError,
       (dir / "output.png").string() + ": is the preview's file too"},
      {"kept into a missing folder",
       {"--prepare", "-o", d, "--keep-prepared", (dir / "no" / "k.png").string(), p},
       kExitError,
       nowhere + ": "},
      {"prepared into a missing folder", {"prepare", p, nowhere + "/k.png"}, kExitError, nowhere},
      {"window below the prepared picture",
       {"--prepare", "-o", d, "--row", "201", "--keep-prepared", kept, p},
       kExitWindowBelowPicture,
       p + ": the window starts at row 201, below the picture's last row"},
  };
  const auto before = test::FilesIn(dir.path());
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome r = RunTool(c.args);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.err.rfind("chromaline-cli: " + c.err, 0), 0u) << r.err;
    EXPECT_TRUE(test::FilesIn(dir.path()) == before);
  }
  // The window that starts on the last row converts and keeps the prepared picture.
  const Outcome r = RunTool({"--prepare", "-o", d, "--row", "199", "--keep-prepared", kept, p});
  EXPECT_EQ(r.code, kExitOk) << r.err;
  EXPECT_TRUE(fs::exists(kept));
}

}  // namespace
}  // namespace chromaline::cli
