#include "cli/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace chromaline::cli {
namespace {

std::optional<Options> Parse(std::vector<std::string> args, std::string* errorOut = nullptr) {
  std::string error;
  auto o = ParseOptions(args, error);
  if (errorOut) *errorOut = error;
  return o;
}

TEST(OptionsTest, DefaultsMatchTheWindowAtStart) {
  const auto o = Parse({"pic.png"});
  ASSERT_TRUE(o);
  EXPECT_EQ(o->action, Action::Convert);
  EXPECT_EQ(o->picture, "pic.png");
  EXPECT_EQ(o->outputDir, ".");
  EXPECT_EQ(SettingsFromOptions(*o), Settings{});
}

TEST(OptionsTest, EveryOptionReachesItsSetting) {
  const auto o = Parse({"--colors", "9", "--mode", "pgr", "--cpu", "65816", "--offset", "5",
                        "--distance", "cie76", "--palette", "bReNnEt", "--no-solid",
                        "--predication", "--auto", "-o", "out", "--row", "17", "--preview",
                        "p.png", "pic.png"});
  ASSERT_TRUE(o);
  EXPECT_EQ(o->outputDir, "out");
  EXPECT_EQ(o->row, 17);
  EXPECT_EQ(o->previewFile, std::filesystem::path("p.png"));
  const Settings s = SettingsFromOptions(*o);
  EXPECT_EQ(s.ColorCount, 9);
  EXPECT_EQ(s.PixelMask, 0xFFFC);
  EXPECT_EQ(s.TargetMode, kPgr);
  EXPECT_FALSE(s.cpu6502);
  EXPECT_EQ(s.ChangesPerLine, 30);
  EXPECT_EQ(s.TuneOffset, 5);
  EXPECT_EQ(s.DistanceMode, 2);
  EXPECT_EQ(s.PaletteName, "Brennet");
  EXPECT_FALSE(s.bkg_const);
  EXPECT_TRUE(s.raster_predication);
  EXPECT_TRUE(s.automatic);
}

TEST(OptionsTest, ReachableCombinationsAreAccepted) {
  // GED+ unchecks "Restart at next line", but "Pixel 2x1" enables it again in the window.
  auto o = Parse({"--mode", "ged+", "--restart", "pic.png"});
  ASSERT_TRUE(o);
  Settings s = SettingsFromOptions(*o);
  EXPECT_TRUE(s.raster_reload);
  EXPECT_EQ(s.GedPlusShift, 4);
  // The Offset menu is disabled with the 65816 and in DLI mode, but keeps its value.
  o = Parse({"--mode", "dli", "--offset", "3", "--restart", "pic.png"});
  ASSERT_TRUE(o);
  s = SettingsFromOptions(*o);
  EXPECT_EQ(s.TuneOffset, 3);
  EXPECT_TRUE(s.raster_reload);
  EXPECT_TRUE(Parse({"--cpu", "65816", "--offset", "2", "pic.png"}));
}

TEST(OptionsTest, UsageErrors) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
      {{}, "no picture given"},
      {{"--check"}, "no picture given"},
      {{"a.png", "b.png"}, "more than one picture given"},
      {{"--bogus", "a.png"}, "unknown option '--bogus'"},
      {{"a.png", "--row"}, "option '--row' needs a value"},
      {{"--row", "-1", "a.png"}, "invalid row '-1'"},
      {{"--row", "12x", "a.png"}, "invalid row '12x'"},
      {{"--colors", "8", "a.png"}, "invalid colour count '8'"},
      {{"--mode", "GED", "a.png"}, "invalid mode 'GED'"},
      {{"--cpu", "z80", "a.png"}, "invalid cpu 'z80'"},
      {{"--offset", "6", "a.png"}, "invalid offset '6'"},
      {{"--distance", "lab", "a.png"}, "invalid distance 'lab'"},
      {{"--palette", "Nope", "a.png"}, "invalid palette 'Nope'"},
      {{"--save-palette", "a.png"}, "--save-palette takes no picture"},
      {{"--mode", "dli", "--cpu", "65816", "a.png"}, "--mode dli cannot be combined with --cpu 65816"},
      {{"--mode", "dli", "--no-solid", "a.png"}, "--mode dli cannot be combined with --no-solid"},
      {{"--mode", "dli", "--predication", "a.png"},
       "--mode dli cannot be combined with --predication"},
      {{"--restart", "--no-solid", "a.png"}, "--restart cannot be combined with --no-solid"},
      {{"--restart", "--colors", "9", "a.png"}, "--restart needs --colors 4"},
      {{"--restart", "--colors", "16", "a.png"}, "--restart needs --colors 4"},
  };
  for (const auto& [args, expected] : cases) {
    std::string error;
    EXPECT_FALSE(Parse(args, &error)) << expected;
    EXPECT_EQ(error, expected);
  }
}

TEST(OptionsTest, HelpAndVersionNeedNoPicture) {
  EXPECT_EQ(Parse({"--help"})->action, Action::Help);
  EXPECT_EQ(Parse({"-h"})->action, Action::Help);
  EXPECT_EQ(Parse({"--version"})->action, Action::Version);
  EXPECT_EQ(Parse({"--save-palette", "-o", "d"})->action, Action::SavePalette);
  EXPECT_NE(UsageText().find("--preview FILE.png"), std::string::npos);
}

}  // namespace
}  // namespace chromaline::cli
