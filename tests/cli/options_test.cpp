/*
 * Checks how command lines turn into Options, and how Options turn into the Settings of a
 * conversion and the preparation of a picture. Most tests go through the local Parse helper, which
 * hands back the parsed options or nothing, plus the error text, and then read single fields or
 * the result of SettingsFromOptions. The larger tests are tables of argument lists with the
 * expected values or the exact message, run by one loop each. Some tests hold the help text
 * against the word tables that the parser's choices come from. The last test drives one
 * OptionParser object through many command lines and compares it with fresh parses, since state
 * kept between calls would show only there.
 */
#include "cli/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/png_fixtures.h"
#include "support/temp_dir.h"

namespace chromaline::cli {
namespace {

// Starts from an empty error text on each call, so a message seen by a test belongs to that
// command line alone. A refused line gives an empty optional; tests that dereference the result at
// once do so only for lines that must be accepted, and the others assert it first.
std::optional<Options> Parse(std::vector<std::string> args, std::string* errorOut = nullptr) {
  std::string error;
  auto o = ParseOptions(args, error);
  // The text is copied out for accepted lines too, which lets a caller check that success leaves
  // it empty.
  if (errorOut) *errorOut = error;
  return o;
}

TEST(OptionsTest, DefaultsMatchTheWindowAtStart) {
  const auto o = Parse({"pic.png"});
  ASSERT_TRUE(o);
  EXPECT_EQ(o->action, Action::Convert);
  EXPECT_EQ(o->pictures, std::vector<std::filesystem::path>{"pic.png"});
  EXPECT_EQ(o->outputDir, ".");
  // The whole structure is compared with a default-constructed one, so a parser default that
  // drifts from the default of any compared setting fails here without that setting being named.
  EXPECT_EQ(SettingsFromOptions(*o), Settings{});
}

TEST(OptionsTest, EveryOptionReachesItsSetting) {
  // Non-default values are chosen so that an option that is read but not passed on shows up below.
  // The palette is typed in mixed case and must come out in its listed spelling: "bReNnEt" becomes
  // "Brennet". The preview file uses the joined form, because a bare --preview would not take the
  // next word.
  const auto o = Parse({"--colors",   "9",
                        "--mode",     "pgr",
                        "--cpu",      "65816",
                        "--offset",   "5",
                        "--distance", "cie76",
                        "--palette",  "bReNnEt",
                        "--no-solid", "--predication",
                        "--auto",     "-o",
                        "out",        "--row",
                        "17",         "--preview=p.png",
                        "pic.png"});
  ASSERT_TRUE(o);
  EXPECT_EQ(o->outputDir, "out");
  EXPECT_EQ(o->row, 17);
  EXPECT_EQ(o->previewFile, std::filesystem::path("p.png"));
  const Settings s = SettingsFromOptions(*o);
  EXPECT_EQ(s.ColorCount(), 9);
  EXPECT_EQ(s.PixelMask(), 0xFFFC);
  EXPECT_EQ(s.TargetMode, kPgr);
  EXPECT_FALSE(s.cpu6502());
  EXPECT_EQ(s.ChangesPerLine(), 30);
  EXPECT_EQ(s.TuneOffset, 5);
  // The setting holds a number, not the word: cie76 is stored as 2, and euclid as 3 in the prepare
  // test further down.
  EXPECT_EQ(s.DistanceMode, 2);
  EXPECT_EQ(s.PaletteName, "Brennet");
  EXPECT_FALSE(s.bkg_const);
  EXPECT_TRUE(s.raster_predication);
  EXPECT_TRUE(s.automatic);
}

// Refine is off unless asked for; without a number it takes the default effort.
TEST(OptionsTest, RefineAndDitherReachTheirSettings) {
  // The effort column is filled in even where refine is off, because the setting keeps its default
  // then. The rows also mix the order of options and picture, which must not matter, and show that
  // --refine-effort switches refine on by itself. In the row "--refine=9 --refine" the later bare
  // switch must not put the default back over the 9.
  const struct {
    std::vector<std::string> args;
    bool refine;
    std::uint64_t effort;
    std::uint8_t dither;
  } cases[] = {
      {{"a.png"}, false, kDefaultRefineEffort, kDitherNone},
      {{"a.png", "--refine"}, true, kDefaultRefineEffort, kDitherNone},
      {{"--refine", "--colors", "9", "a.png"}, true, kDefaultRefineEffort, kDitherNone},
      {{"--refine=123", "a.png"}, true, 123, kDitherNone},
      {{"--dither-registers", "bayer4", "a.png"}, false, kDefaultRefineEffort, kDitherBayer4},
      {{"--dither-registers", "atkinson", "a.png", "--refine-effort", "7"},
       true,
       7,
       kDitherAtkinson},
      {{"--refine=9", "--refine", "a.png"}, true, 9, kDitherNone},
      {{"--refine-effort=8", "a.png"}, true, 8, kDitherNone},
  };
  for (const auto& c : cases) {
    const auto o = Parse(c.args);
    ASSERT_TRUE(o) << c.args[0];
    const Settings s = SettingsFromOptions(*o);
    EXPECT_EQ(s.refine, c.refine) << c.args[0];
    EXPECT_EQ(s.refineEffort, c.effort) << c.args[0];
    EXPECT_EQ(s.ditherRegisters, c.dither) << c.args[0];
  }
}

// Refine is switched off by --no-refine or an effort of 0, and stays off under a look, which
// would switch it on. An effort is given once; on and off together are refused.
TEST(OptionsTest, RefineIsSwitchedOffOnceAndForAll) {
  // A row with an error text expects a refusal, and its refine and effort values are placeholders
  // that are not compared. For the accepted rows that switch refine off, the expected effort is
  // the default and not 0: "--refine=0" means off and leaves the stored effort untouched.
  const struct {
    std::vector<std::string> args;
    bool refine;
    std::uint64_t effort;
    std::string error;
  } cases[] = {
      {{"--no-refine", "a.png"}, false, kDefaultRefineEffort, ""},
      {{"--refine=0", "a.png"}, false, kDefaultRefineEffort, ""},
      {{"--refine-effort", "0", "a.png"}, false, kDefaultRefineEffort, ""},
      {{"--prepare", "--look", "photo", "--no-refine", "a.jpg"}, false, kDefaultRefineEffort, ""},
      {{"--look=drawing", "--prepare", "--refine=0", "a.jpg"}, false, kDefaultRefineEffort, ""},
      {{"--no-refine", "--no-refine", "--refine=0", "a.png"}, false, kDefaultRefineEffort, ""},
      {{"--refine", "--refine=7", "--refine", "a.png"}, true, 7, ""},
      {{"--refine-effort=9", "--refine", "a.png"}, true, 9, ""},
      {{"--no-refine", "--refine", "a.png"},
       false,
       0,
       "--refine cannot be combined with --no-refine"},
      {{"--refine=5", "--no-refine", "a.png"},
       false,
       0,
       "--no-refine cannot be combined with --refine=5"},
      {{"--refine=0", "--refine", "a.png"},
       false,
       0,
       "--refine cannot be combined with --refine=0"},
      {{"--refine-effort", "4", "--refine-effort", "0", "a.png"},
       false,
       0,
       "option '--refine-effort' is given more than once"},
      {{"--refine=3", "--refine=3", "a.png"},
       false,
       0,
       "option '--refine' is given more than once"},
      {{"--refine=3", "--refine-effort", "4", "a.png"},
       false,
       0,
       "--refine-effort 4 cannot be combined with --refine=3"},
      {{"prepare", "--no-refine", "a.jpg", "b.png"},
       false,
       0,
       "prepare writes the prepared picture only; --no-refine belongs to a conversion"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::string error;
    const auto o = Parse(c.args, &error);
    // Compared before the early continue, so refused rows have their message checked and accepted
    // rows must leave it empty.
    EXPECT_EQ(error, c.error);
    if (!o) continue;
    const Settings s = SettingsFromOptions(*o);
    EXPECT_EQ(s.refine, c.refine);
    EXPECT_EQ(s.refineEffort, c.effort);
    // The look leaves alone what an option chose.
    EXPECT_TRUE(o->lookOverrides.refine);
    // ApplyLook writes into its last two arguments, so it gets copies and the parsed options stay
    // as they were.
    Settings looked = s;
    PrepareSettings preparation = o->preparation;
    ApplyLook(Look::Photo, o->lookOverrides, preparation, looked);
    // The look must not win over the command line in either direction: after "--refine=0" refine
    // stays off, and after "--refine=7" it stays on.
    EXPECT_EQ(looked.refine, c.refine);
  }
}

// An option that sets one value is given once: given again it would silently replace the first.
// Switches may be repeated, and the pictures are a list. A bare --preview is a switch: the last
// --preview counts, as before, but it is given one file at most.
TEST(OptionsTest, RepeatedValueOptionsAreRefused) {
  // Two spellings of one option count as the same option, and the message quotes the spelling that
  // came first: "--colors 4 ... --colours=9" names --colors, while "--colours 9 --colors 9" names
  // --colours. The short forms behave alike, so -o followed by --output-dir names -o. Repeating
  // the same value is refused as well, as the two "--name x" show.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
      {{"--xex", "a.xex", "--xex", "b.xex", "a.png"}, "option '--xex' is given more than once"},
      {{"--colors", "4", "a.png", "--colours=9"}, "option '--colors' is given more than once"},
      {{"--colours", "9", "--colors", "9", "a.png"}, "option '--colours' is given more than once"},
      {{"-o", "a", "--output-dir=b", "a.png"}, "option '-o' is given more than once"},
      {{"--name", "x", "--name", "x", "a.png"}, "option '--name' is given more than once"},
      {{"-j", "2", "a.png", "b.png", "--jobs", "3"}, "option '-j' is given more than once"},
      {{"--palette", "real", "--palette", "twr", "a.png"},
       "option '--palette' is given more than once"},
      {{"--mode", "pgr", "--mode", "dli", "a.png"}, "option '--mode' is given more than once"},
      {{"--preview=a.png", "--preview=b.png", "c.png"},
       "option '--preview' is given more than one file"},
      {{"--preview=a.png", "--preview", "--preview=b.png", "c.png"},
       "option '--preview' is given more than one file"},
      {{"--prepare", "--look", "photo", "--look", "drawing", "a.jpg"},
       "option '--look' is given more than once"},
      {{"--prepare", "--keep-prepared", "k.png", "--keep-prepared=l.png", "a.jpg"},
       "option '--keep-prepared' is given more than once"},
      {{"prepare", "--fit", "width", "--fit", "crop:10", "a.jpg", "b.png"},
       "option '--fit' is given more than once"},
      {{"prepare", "--colors", "4", "--colors", "9", "a.jpg", "b.png"},
       "option '--colors' is given more than once"},
  };
  for (const auto& [args, expected] : cases) {
    std::string error;
    EXPECT_FALSE(Parse(args, &error)) << expected;
    EXPECT_EQ(error, expected);
  }
  // These lines must stay accepted, so a check for repeats has to tell switches from options with
  // a value. A bare --preview followed by --preview=b.png gives only one file and passes, whereas
  // two files with a bare one between them are refused in the table above.
  const std::vector<std::vector<std::string>> repeatable{
      {"--no-solid", "--no-solid", "a.png"}, {"-v", "--verbose", "a.png", "b.png", "c.png"},
      {"--preview", "a.png", "--preview"},   {"--preview", "--preview=b.png", "c.png"},
      {"--prepare", "--prepare", "a.jpg"},   {"--check", "--check", "a.png"},
  };
  for (const auto& args : repeatable) {
    std::string error;
    EXPECT_TRUE(Parse(args, &error)) << testing::PrintToString(args) << ": " << error;
  }
}

// Guards against the parser refusing too much: some settings look as if they exclude each other,
// yet the window can reach them together, so the command line must accept them as well.
TEST(OptionsTest, ReachableCombinationsAreAccepted) {
  // GED+ unchecks "Restart at next line", but "Pixel 2x1" enables it again in the window.
  auto o = Parse({"--mode", "ged+", "--restart", "pic.png"});
  ASSERT_TRUE(o);
  Settings s = SettingsFromOptions(*o);
  EXPECT_TRUE(s.raster_reload);
  EXPECT_EQ(s.GedPlusShift(), 4);
  // The Offset menu is disabled with the 65816 and in DLI mode, but keeps its value.
  o = Parse({"--mode", "dli", "--offset", "3", "--restart", "pic.png"});
  ASSERT_TRUE(o);
  s = SettingsFromOptions(*o);
  EXPECT_EQ(s.TuneOffset, 3);
  EXPECT_TRUE(s.raster_reload);
  // An offset given with the 65816 is accepted here without any claim about its effect; only the
  // refusal would be wrong.
  EXPECT_TRUE(Parse({"--cpu", "65816", "--offset", "2", "pic.png"}));
}

TEST(OptionsTest, UsageErrors) {
  // The messages are compared in full, so a change of wording, of a range or of a list of choices
  // has to be made here too. Some rows pin finer rules: "--row -1" takes -1 as the value and
  // refuses it by range, not as an unknown option; 1000000000001 is one above the largest effort;
  // and x/a.png with y/a.png clash because the outputs take only the file name without its folder
  // and ending.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
      {{}, "no picture given"},
      {{"--check"}, "no picture given"},
      {{"--name", "x", "a.png", "b.png"}, "--name takes one picture"},
      {{"--bogus", "a.png"}, "unknown option '--bogus'"},
      {{"a.png", "--row"}, "option '--row' needs a value"},
      {{"--row", "-1", "a.png"}, "invalid row '-1' (a whole number, 0 or more)"},
      {{"--row", "12x", "a.png"}, "invalid row '12x' (a whole number, 0 or more)"},
      {{"--colors", "8", "a.png"}, "invalid colour count '8' (choose from 4, 9, 16)"},
      {{"--mode", "GED", "a.png"}, "invalid mode 'GED' (choose from ged+, dli, ged--, pgr)"},
      {{"--cpu", "z80", "a.png"}, "invalid cpu 'z80' (choose from 6502, 65816)"},
      {{"--offset", "6", "a.png"}, "invalid offset '6' (choose from 0 to 5)"},
      {{"--distance", "lab", "a.png"}, "invalid distance 'lab' (choose from yuv, cie76, euclid)"},
      {{"--palette", "Nope", "a.png"},
       "invalid palette 'Nope' (choose from Vexmoor, TWR, Quillan, Brennet, Harrowin, Zenthor, "
       "Kestrix, Pellum, Real)"},
      {{"--save-palette", "a.png"}, "--save-palette takes no picture"},
      {{"--mode", "dli", "--cpu", "65816", "a.png"},
       "--mode dli cannot be combined with --cpu 65816"},
      {{"--mode", "dli", "--no-solid", "a.png"}, "--mode dli cannot be combined with --no-solid"},
      {{"--mode", "dli", "--predication", "a.png"},
       "--mode dli cannot be combined with --predication"},
      {{"--restart", "--no-solid", "a.png"}, "--restart cannot be combined with --no-solid"},
      {{"--restart", "--colors", "9", "a.png"}, "--restart needs --colors 4"},
      {{"--restart", "--colors", "16", "a.png"}, "--restart needs --colors 4"},
      {{"--jobs", "0", "a.png"}, "invalid job count '0' (a whole number from 1 to 1024)"},
      {{"-j", "x", "a.png"}, "invalid job count 'x' (a whole number from 1 to 1024)"},
      {{"--name", "a/b", "a.png"},
       "invalid name 'a/b' (a file name without a folder; -o gives the folder)"},
      {{"--name", "", "a.png"},
       "invalid name '' (a file name without a folder; -o gives the folder)"},
      {{"-o", "", "a.png"}, "empty output folder"},
      {{"--preview=", "a.png", ""}, "empty picture name"},
      {{"--palette-file", "", "a.png"}, "empty palette file name"},
      {{"--palette", "real", "--palette-file", "p.act", "a.png"},
       "--palette cannot be combined with --palette-file"},
      {{"--preview=p.png", "a.png", "b.png"},
       "--preview with a file takes one picture (without the file each picture has its own)"},
      {{"x/a.png", "y/a.png"}, "x/a.png and y/a.png would both write a.*"},
      {{"--restart=yes", "a.png"}, "option '--restart' takes no value"},
      {{"a.png", "--palette-file"}, "option '--palette-file' needs a value"},
      {{"--refine=a.png", "a.png"},
       "invalid refine effort 'a.png' (a whole number from 0 (off) to 1000000000000)"},
      {{"--refine-effort", "1000000000001", "a.png"},
       "invalid refine effort '1000000000001' (a whole number from 0 (off) to 1000000000000)"},
      {{"--dither-registers", "sierra", "a.png"},
       "invalid dither 'sierra' (choose from none, floyd, atkinson, bayer4)"},
  };
  // A refusal has two halves, an empty result and the right text, and both are checked: a message
  // beside an accepted line would be as wrong as a refusal for another reason.
  for (const auto& [args, expected] : cases) {
    std::string error;
    EXPECT_FALSE(Parse(args, &error)) << expected;
    EXPECT_EQ(error, expected);
  }
}

// Every long value option reads "--opt value" and "--opt=value" alike.
TEST(OptionsTest, ValueOptionsTakeBothForms) {
  // Each value has to differ from the default of its option, otherwise the last check in the loop
  // fails. For example 9 and 16 serve for the colour count because a line without --colors already
  // means 4. A new long option with a required value for conversions belongs in this list.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"--output-dir", "out"},
      {"--name", "sunset"},
      {"--row", "12"},
      {"--colors", "9"},
      {"--mode", "dli"},
      {"--cpu", "65816"},
      {"--offset", "4"},
      {"--distance", "cie76"},
      {"--palette", "kestrix"},
      {"--palette-file", "p.act"},
      {"--colours", "16"},
      {"--jobs", "3"},
      {"--refine-effort", "5000"},
      {"--dither-registers", "floyd"},
  };
  // The baseline uses the same picture as the rows, so the option under test is the only
  // difference.
  const Options defaults = *Parse({"a.png"});
  for (const auto& [option, value] : cases) {
    const auto spaced = Parse({option, value, "a.png"});
    const auto joined = Parse({option + "=" + value, "a.png"});
    ASSERT_TRUE(spaced && joined) << option;
    EXPECT_TRUE(*spaced == *joined) << option;
    // Equality of the two forms alone would also hold if both were read and then ignored, so the
    // result must differ from a line without the option as well.
    EXPECT_FALSE(*spaced == defaults) << option << " changed nothing";
  }
  // The short forms are held against the long ones here because the table covers only names that
  // can be joined to their value with an equals sign.
  EXPECT_TRUE(*Parse({"-o", "out", "-j", "3", "a.png"}) ==
              *Parse({"--output-dir=out", "--jobs=3", "a.png"}));
}

TEST(OptionsTest, SeveralPicturesAndNamedOutputs) {
  // Options and pictures are mixed on purpose: pictures are collected in the order given, wherever
  // the options stand, and --preview as the very last word has nothing after it to look at.
  auto o = Parse({"-v", "a.png", "--jobs", "2", "sub/b.png", "--preview"});
  ASSERT_TRUE(o);
  EXPECT_EQ(o->pictures, (std::vector<std::filesystem::path>{"a.png", "sub/b.png"}));
  EXPECT_EQ(o->jobs, 2);
  EXPECT_TRUE(o->verbose);
  EXPECT_TRUE(o->previewBesideOutputs);
  // A preview beside the outputs and a named preview file are two separate fields, and the last
  // --preview decides which one is set. The line below gives p.png first and a bare --preview
  // after it, so the file must be forgotten again.
  EXPECT_FALSE(o->previewFile);
  // Before another option, --preview has no file either; the last --preview counts.
  o = Parse({"--preview=p.png", "--preview", "--row", "3", "--name", "x", "a.png"});
  ASSERT_TRUE(o);
  EXPECT_TRUE(o->previewBesideOutputs);
  EXPECT_FALSE(o->previewFile);
  EXPECT_EQ(o->name, "x");
  EXPECT_EQ(o->row, 3);
  // Checking takes a list of pictures too, without -o or --name.
  EXPECT_EQ(Parse({"--check", "a.png", "b.png"})->pictures.size(), 2u);
}

// A base named with the ending of one of its files names the same files, never out.mic.mic.
TEST(OptionsTest, NameDropsTheEndingOfItsFiles) {
  // Only one ending is removed, in any case, and only when a name remains: "out.RCL" gives "out",
  // "out.mic.mic" gives "out.mic", and ".mic" stays whole because nothing would be left.
  // "out_diff.bmp" loses its entire tail, but "out.bmp" is kept, since a plain .bmp is not one of
  // the output files. "v1.2" shows that an unknown ending counts as part of the name.
  const struct {
    const char* given;
    const char* base;
  } cases[] = {{"out.mic", "out"},      {"out.RCL", "out"},         {"out.mch", "out"},
               {"out_diff.bmp", "out"}, {"out.png", "out"},         {"out.xex", "out"},
               {"out.pal", "out"},      {"out.mic.mic", "out.mic"}, {"v1.2", "v1.2"},
               {".mic", ".mic"},        {"out.bmp", "out.bmp"}};
  for (const auto& c : cases) {
    const auto o = Parse({"--name", c.given, "a.png"});
    ASSERT_TRUE(o) << c.given;
    EXPECT_EQ(o->name, c.base) << c.given;
  }
}

TEST(OptionsTest, HelpListsEveryChoice) {
  const std::string help = UsageText();
  // The words come from the same tables that list the choices, so a choice added to a table but
  // left out of the help fails here without a change to this test.
  std::vector<std::string_view> words(kPaletteNames.begin(), kPaletteNames.end());
  for (const auto& c : kPixelModes) words.push_back(c.word);
  for (const auto& c : kTargetModes) words.push_back(c.word);
  for (const auto& c : kCpus) words.push_back(c.word);
  for (const auto& c : kDistances) words.push_back(c.word);
  for (const std::string_view word : words) {
    // The search respects case, so the help has to print each word as its table spells it,
    // although the parser accepts it in any case.
    EXPECT_NE(help.find(word), std::string::npos) << word;
  }
  for (const char* option : {"--palette-file FILE", "--name BASE", "-j,--jobs N", "--verbose"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
}

TEST(OptionsTest, PreparationOptionsReachTheirSettings) {
  // Several values sit on an end of their range, such as 1600 for the crop, -100 for brightness
  // and 0.2 for gamma, so a limit that excludes its own end value is caught. The colour is typed
  // in mixed case, and the ending .PNG shows that the check for .png ignores case.
  const auto o = Parse(
      {"--prepare", "--fit",        "crop:1600", "--columns",       "full",     "--filter",
       "cubic",     "--brightness", "-100",      "--contrast",      "100",      "--saturation",
       "0",         "--gamma",      "0.2",       "--dither",        "jarvis",   "--dither-strength",
       "0",         "--background", "fF8000",    "--keep-prepared", "kept.PNG", "a.jpg"});
  ASSERT_TRUE(o);
  EXPECT_EQ(o->action, Action::Convert);
  EXPECT_TRUE(o->prepare);
  EXPECT_EQ(o->keepPrepared, std::filesystem::path("kept.PNG"));
  // Starts from the defaults and sets each field the command line names, then compares the whole,
  // so an option that writes into a neighbouring field as well is noticed.
  PrepareSettings expected;
  expected.fit = {FitKind::Crop, 1600};
  expected.columns = ColumnsMode::Full;
  expected.filter = ResampleFilter::Cubic;
  expected.brightness = -100;
  expected.contrast = 100;
  expected.saturation = 0;
  // Compared as a double without tolerance: the parsed "0.2" must give the same value as the
  // literal, as correctly rounded conversion does.
  expected.gamma = 0.2;
  expected.dither = DitherKind::JarvisJudiceNinke;
  expected.ditherStrength = 0;
  expected.background = MakeColor(0xFF, 0x80, 0x00);
  EXPECT_TRUE(o->preparation == expected);
  // The other ends of the ranges.
  const auto high = Parse({"--prepare", "--fit", "height:1", "--brightness", "100", "--contrast",
                           "-100", "--saturation", "200", "--gamma", "5", "a.jpg"});
  ASSERT_TRUE(high);
  EXPECT_EQ(high->preparation.fit, (FitSetting{FitKind::Height, 1}));
  EXPECT_EQ(high->preparation.gamma, 5.0);
  // --prepare on its own switches the step on but leaves its settings at their defaults.
  EXPECT_EQ(Parse({"--prepare", "a.jpg"})->preparation, PrepareSettings{});
}

TEST(OptionsTest, PrepareTakesOnePictureAndTheFileItWrites) {
  // The first word selects the command. The two remaining plain words are then split up: the first
  // is the picture to read and the last is the file to write. Colours, palette and distance are
  // accepted here, unlike options such as --row, which belong to a conversion.
  auto o = Parse({"prepare", "--colors", "9", "--palette", "real", "--distance", "euclid",
                  "--dither", "floyd", "-v", "in.jpg", "out.png"});
  ASSERT_TRUE(o);
  EXPECT_EQ(o->action, Action::Prepare);
  // This flag belongs to the --prepare option of a conversion. The prepare command is told by the
  // action alone, so code that tests the flag does not see the command.
  EXPECT_FALSE(o->prepare);
  EXPECT_EQ(o->pictures, std::vector<std::filesystem::path>{"in.jpg"});
  EXPECT_EQ(o->preparedFile, "out.png");
  EXPECT_EQ(o->preparation.dither, DitherKind::FloydSteinberg);
  EXPECT_TRUE(o->verbose);
  const Settings s = SettingsFromOptions(*o);
  EXPECT_EQ(s.ColorCount(), 9);
  EXPECT_EQ(s.PaletteName, "Real");
  EXPECT_EQ(s.DistanceMode, 3);
  // Only as the first word: elsewhere it names a picture, as it always did.
  o = Parse({"a.png", "prepare"});
  ASSERT_TRUE(o);
  EXPECT_EQ(o->action, Action::Convert);
  EXPECT_EQ(o->pictures, (std::vector<std::filesystem::path>{"a.png", "prepare"}));
  // After "--" the words are pictures, so "prepare" is no longer the first word and is read as a
  // file name.
  EXPECT_EQ(Parse({"--", "prepare"})->pictures, std::vector<std::filesystem::path>{"prepare"});
  // Help is answered before the missing INPUT and OUTPUT are complained about.
  EXPECT_EQ(Parse({"prepare", "--help"})->action, Action::Help);
}

TEST(OptionsTest, PreparationUsageErrors) {
  // Shared tail of the messages for a bad --fit, kept in one place so that the rows stay short.
  const std::string fit = " (choose from width, height:N, crop:N; N from 1 to 1600)";
  // Each row holds only the words placed between "--prepare" and "a.jpg". Many sit just outside a
  // limit: height:0 and crop:1601 for a range of 1 to 1600, 101 for brightness, 0.19 for gamma.
  // "nan" needs a refusal of its own kind, because a comparison with NaN is false and a simple
  // test for too small or too large lets it through. "+5" is refused for its sign, though 5 is in
  // range.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
      {{"--fit", "wide"}, "invalid fit 'wide'" + fit},
      {{"--fit", "height:0"}, "invalid fit 'height:0'" + fit},
      {{"--fit", "crop:1601"}, "invalid fit 'crop:1601'" + fit},
      {{"--fit", "width:320"}, "invalid fit 'width:320'" + fit},
      {{"--fit", "height"}, "invalid fit 'height'" + fit},
      {{"--columns", "half"}, "invalid columns 'half' (choose from mode, full)"},
      {{"--filter", "box"}, "invalid filter 'box' (choose from nearest, linear, cubic, lanczos3)"},
      {{"--brightness", "101"}, "invalid brightness '101' (a whole number from -100 to 100)"},
      {{"--contrast", "-101"}, "invalid contrast '-101' (a whole number from -100 to 100)"},
      {{"--contrast", "+5"}, "invalid contrast '+5' (a whole number from -100 to 100)"},
      {{"--saturation", "201"}, "invalid saturation '201' (a whole number from 0 to 200)"},
      {{"--gamma", "0.19"}, "invalid gamma '0.19' (a number from 0.2 to 5)"},
      {{"--gamma", "nan"}, "invalid gamma 'nan' (a number from 0.2 to 5)"},
      {{"--gamma", "1,5"}, "invalid gamma '1,5' (a number from 0.2 to 5)"},
      {{"--dither", "floyd-steinberg"},
       "invalid dither 'floyd-steinberg' (choose from none, floyd, atkinson, jarvis, bayer4, "
       "bayer8)"},
      {{"--dither-strength", "101"},
       "invalid dither strength '101' (a whole number from 0 to 100)"},
      {{"--background", "#FF0000"},
       "invalid background '#FF0000' (six hexadecimal digits, RRGGBB)"},
      {{"--background", "FF000"}, "invalid background 'FF000' (six hexadecimal digits, RRGGBB)"},
      {{"--keep-prepared", "kept.jpg"},
       "invalid prepared picture 'kept.jpg' (a file name ending in .png)"},
      {{"--keep-prepared", "k.png", "b.jpg"}, "--keep-prepared takes one picture"},
      {{"--save-palette"}, "--prepare cannot be combined with --save-palette"},
  };
  for (const auto& [options, expected] : cases) {
    std::vector<std::string> args{"--prepare", "a.jpg"};
    // Inserting after the first word gives, for the first row, "--prepare --fit wide a.jpg". A row
    // that brings a picture of its own therefore ends up with two, which the --keep-prepared row
    // uses. In the --save-palette row the clash with --prepare must be reported ahead of the
    // picture that --save-palette does not take.
    args.insert(args.begin() + 1, options.begin(), options.end());
    std::string error;
    EXPECT_FALSE(Parse(args, &error)) << expected;
    EXPECT_EQ(error, expected);
  }
}

TEST(OptionsTest, PreparationOptionsNeedAPreparationAndPrepareOnlyItsOwn) {
  // The message names the option without its value, so "--gamma=2" is reported as --gamma and
  // "--row=3" as --row, and it keeps the short form when -o was typed. An unknown option after
  // prepare is still called unknown and is not mistaken for one that belongs to a conversion.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
      {{"--dither", "floyd", "a.png"}, "--dither needs --prepare or the prepare command"},
      {{"--check", "--gamma=2", "a.png"}, "--gamma needs --prepare or the prepare command"},
      {{"--keep-prepared", "k.png", "a.png"}, "--keep-prepared needs --prepare"},
      {{"prepare", "a.jpg"}, "prepare takes INPUT and OUTPUT.png"},
      {{"prepare", "a.jpg", "b.png", "c.png"}, "prepare takes INPUT and OUTPUT.png"},
      {{"prepare", "a.jpg", "b.jpg"},
       "invalid prepared picture 'b.jpg' (a file name ending in .png)"},
      {{"prepare", "-o", "d", "a.jpg", "b.png"},
       "prepare writes the prepared picture only; -o belongs to a conversion"},
      {{"prepare", "a.jpg", "b.png", "--row=3"},
       "prepare writes the prepared picture only; --row belongs to a conversion"},
      {{"prepare", "--refine", "photo.jpg", "x.png"},
       "prepare writes the prepared picture only; --refine belongs to a conversion"},
      {{"prepare", "--check", "a.jpg", "b.png"}, "--check cannot be combined with prepare"},
      {{"prepare", "--prepare", "a.jpg", "b.png"}, "--prepare cannot be combined with prepare"},
      {{"prepare", "--keep-prepared", "k.png", "a.jpg", "b.png"},
       "--keep-prepared cannot be combined with prepare"},
      {{"prepare", "--bogus", "a.jpg", "b.png"}, "unknown option '--bogus'"},
      {{"--prepare", "a.jpg", "--dither"}, "option '--dither' needs a value"},
  };
  for (const auto& [args, expected] : cases) {
    std::string error;
    EXPECT_FALSE(Parse(args, &error)) << expected;
    EXPECT_EQ(error, expected);
  }
}

// The preparation's value options read "--opt value" and "--opt=value" alike too.
TEST(OptionsTest, PreparationValueOptionsTakeBothForms) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"--fit", "height:200"},    {"--columns", "full"},        {"--filter", "linear"},
      {"--brightness", "-20"},    {"--contrast", "15"},         {"--saturation", "150"},
      {"--gamma", "1.8"},         {"--dither", "bayer8"},       {"--dither-strength", "50"},
      {"--background", "FFFFFF"}, {"--keep-prepared", "k.png"},
  };
  // --prepare has to be in the baseline too: without it the comparison below would differ through
  // that switch alone and prove nothing about the option.
  const Options defaults = *Parse({"--prepare", "a.jpg"});
  for (const auto& [option, value] : cases) {
    const auto spaced = Parse({"--prepare", option, value, "a.jpg"});
    const auto joined = Parse({"--prepare", option + "=" + value, "a.jpg"});
    ASSERT_TRUE(spaced && joined) << option;
    EXPECT_TRUE(*spaced == *joined) << option;
    EXPECT_FALSE(*spaced == defaults) << option << " changed nothing";
  }
}

TEST(OptionsTest, HelpListsThePreparation) {
  const std::string help = UsageText();
  // Gathered from the parser's word tables, as in the test of the conversion choices, so the help
  // cannot fall behind them. The literal texts further down cover what no table holds, such as the
  // ranges of the numbers.
  std::vector<std::string_view> words;
  for (const auto& w : kFitWords) words.push_back(w.word);
  for (const auto& w : kColumnsWords) words.push_back(w.word);
  for (const auto& w : kFilterWords) words.push_back(w.word);
  for (const auto& w : kDitherWords) words.push_back(w.word);
  for (const std::string_view word : words) {
    EXPECT_NE(help.find(word), std::string::npos) << word;
  }
  for (const char* text : {"chromaline-cli prepare ", "--prepare", "--keep-prepared FILE.png",
                           "--gamma 0.2..5", "--background RRGGBB", "--dither-strength 0..100"}) {
    EXPECT_NE(help.find(text), std::string::npos) << text;
  }
}

// Each line here lacks a picture, which is an error for a conversion or a check, as the usage
// table shows; these actions must be recognised before that rule applies.
TEST(OptionsTest, HelpAndVersionNeedNoPicture) {
  EXPECT_EQ(Parse({"--help"})->action, Action::Help);
  EXPECT_EQ(Parse({"-h"})->action, Action::Help);
  EXPECT_EQ(Parse({"--version"})->action, Action::Version);
  EXPECT_EQ(Parse({"--save-palette", "-o", "d"})->action, Action::SavePalette);
  EXPECT_NE(UsageText().find("--preview [=FILE.png]"), std::string::npos);
}

// A flag with an optional value never takes the next word: that word is a picture. The old
// spelling with a separate word is refused unless the word is an existing file.
TEST(OptionsTest, OptionsNeverSwallowAPicture) {
  const test::TempDir dir;
  const std::string existing = (dir / "7").string();
  // The file has to be on disk before the parser runs, because the last two rows depend on the
  // parser finding it there.
  test::WriteBytes(existing, {1});
  // An empty refine stands for refine switched off. The rows with "7" and "new.png" name relative
  // paths and so count on no such file in the working folder; if one existed, it would be read as
  // a picture and the expected refusal would not come. Each row needs at least two words, since
  // the second one labels its failures.
  const struct {
    std::vector<std::string> args;
    std::vector<std::filesystem::path> pictures;
    bool previewBeside;
    std::optional<std::filesystem::path> previewFile;
    std::optional<std::uint64_t> refine;
    std::string error;
  } cases[] = {
      {{"--prepare", "--refine", "photo.jpg"}, {"photo.jpg"}, false, {}, kDefaultRefineEffort, ""},
      {{"--preview", "pic.png"}, {"pic.png"}, true, {}, {}, ""},
      {{"--preview=p.png", "pic.png"}, {"pic.png"}, false, "p.png", {}, ""},
      {{"--refine=70", "--preview", "a.png", "-v"}, {"a.png"}, true, {}, 70, ""},
      {{"--refine", "7", "a.png"}, {}, false, {}, {}, "--refine takes its number as --refine=7"},
      {{"--preview", "new.png", "a.png"},
       {},
       false,
       {},
       {},
       "--preview takes its file as --preview=new.png"},
      // An existing file is a picture, whatever it follows.
      {{"--preview", existing, "a.png"}, {existing, "a.png"}, true, {}, {}, ""},
      {{"--refine", existing, "a.png"}, {existing, "a.png"}, false, {}, kDefaultRefineEffort, ""},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto o = Parse(c.args, &error);
    EXPECT_EQ(error, c.error) << c.args[1];
    if (!o) continue;
    EXPECT_EQ(o->pictures, c.pictures) << c.args[1];
    EXPECT_EQ(o->previewBesideOutputs, c.previewBeside) << c.args[1];
    EXPECT_EQ(o->previewFile, c.previewFile) << c.args[1];
    const Settings& s = SettingsFromOptions(*o);
    // Folds the switch and its effort into one optional to match the table. With refine off the
    // effort is left out of the comparison, as it still holds the default then.
    EXPECT_EQ(s.refine ? std::optional(s.refineEffort) : std::nullopt, c.refine) << c.args[1];
  }
}

// Every choice option reads its words in any case, as the menus and the status line write them.
TEST(OptionsTest, ChoicesInAnyCase) {
  // Only the case differs from the listed words. The numeric results are the same as for lower
  // case, for example 2 for "CIE76".
  const auto o = Parse({"--mode", "GED+", "--distance", "CIE76", "--cpu", "6502", "--colours", "9",
                        "--dither-registers", "Floyd", "a.png"});
  ASSERT_TRUE(o);
  const Settings s = SettingsFromOptions(*o);
  EXPECT_EQ(s.TargetMode, kGedPlus);
  EXPECT_EQ(s.DistanceMode, 2);
  EXPECT_EQ(s.ColorCount(), 9);
  EXPECT_EQ(s.ditherRegisters, kDitherFloyd);
  const auto p = Parse({"--prepare", "--dither", "Floyd", "--fit", "Crop:200", "--filter",
                        "Lanczos3", "--columns", "FULL", "a.jpg"});
  ASSERT_TRUE(p);
  EXPECT_EQ(p->preparation.dither, DitherKind::FloydSteinberg);
  // The case is ignored for the word before the colon only; the number after it is read as usual,
  // so "Crop:200" equals "crop:200".
  EXPECT_EQ(p->preparation.fit, (FitSetting{FitKind::Crop, 200}));
  EXPECT_EQ(p->preparation.columns, ColumnsMode::Full);
}

TEST(OptionsTest, UnknownOptionsSuggestTheNearest) {
  // The complaint quotes the word as typed, including "=3", while the suggestion is the bare
  // option name. "--colour" lies closest to the alias --colours, yet --colors is what must be
  // suggested. A word far from every option, and a short one such as -x, gets no suggestion at
  // all.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"--colour", "unknown option '--colour'; did you mean '--colors'?"},
      {"--pallete", "unknown option '--pallete'; did you mean '--palette'?"},
      {"--refine-efort=3", "unknown option '--refine-efort=3'; did you mean '--refine-effort'?"},
      {"--outptu-dir", "unknown option '--outptu-dir'; did you mean '--output-dir'?"},
      {"--zzzzzz", "unknown option '--zzzzzz'"},
      {"-x", "unknown option '-x'"},
  };
  for (const auto& [option, expected] : cases) {
    std::string error;
    EXPECT_FALSE(Parse({option, "a.png"}, &error));
    EXPECT_EQ(error, expected);
  }
}

// One parser used for many command lines gives what a fresh one gives, whatever came before:
// every line of the table is parsed after every other, accepted or refused.
TEST(OptionParserTest, ParsingAgainLeavesNothingOfTheLastCommandLine) {
  // The lines are picked so that a leftover changes a later result. If --prepare were remembered,
  // "--fit width a.png" would be accepted; a remembered --no-refine would clash with "--refine=5";
  // and a remembered --xex would make the single one in the last line count as a repeat. Refused
  // lines are included because parsing may stop halfway through them.
  const std::vector<std::vector<std::string>> lines{
      {"pic.png"},
      {"--colors", "9", "--mode", "pgr", "--no-solid", "-o", "out", "--name", "n", "a.png"},
      {"--prepare", "--fit", "crop:100", "--columns", "full", "--keep-prepared", "k.png", "a.jpg"},
      {"prepare", "--fit", "height:50", "--colors", "9", "in.jpg", "out.png"},
      {"prepare", "--no-solid", "in.jpg", "out.png"},
      {"--fit", "width", "a.png"},
      {"--palette", "real", "--palette-file", "p.pal", "a.png"},
      {"--refine=500", "--preview", "a.png"},
      {"--colour", "9", "a.png"},
      {"a.png", "--row"},
      {"--help"},
      {"--save-palette", "-o", "pal"},
      {"-j", "2", "a.png", "b.png"},
      {"a.png", "--", "-b.png"},
      {"--no-refine", "a.png"},
      {"--refine=5", "a.png"},
      {"--xex", "a.xex", "--xex", "b.xex", "a.png"},
      {"--xex", "b.xex", "a.png"},
  };
  // Reference results, stored at the same index as their line, with an empty optional and a
  // message where the line is refused.
  std::vector<std::optional<Options>> fresh;
  std::vector<std::string> freshErrors;
  for (const auto& line : lines) {
    std::string error;
    fresh.push_back(ParseOptions(line, error));
    freshErrors.push_back(error);
  }
  // Declared outside both loops on purpose, so it also carries whatever the earlier pairs left
  // behind. With 18 lines there are 324 ordered pairs, each line following itself included.
  OptionParser parser;
  for (std::size_t before = 0; before < lines.size(); ++before) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "line " << i << " after line " << before);
      std::string error;
      // The result is dropped, since this call only puts the parser in a used state. The same
      // error string is passed on uncleared, so the second call has to replace or empty it: after
      // "a.png --row" leaves its message, "pic.png" must not still show it.
      parser.Parse(lines[before], error);
      // Two empty optionals compare equal, so a refused line must be refused again, and an
      // accepted one must match in its options as a whole.
      EXPECT_EQ(parser.Parse(lines[i], error), fresh[i]);
      EXPECT_EQ(error, freshErrors[i]);
    }
  }
}

}  // namespace
}  // namespace chromaline::cli
