#include "settings/enabling_rules.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace chromaline {
namespace {

// Runs the words of `commands` as the window would and returns the enabled states after them.
Enabling After(const std::string& commands) {
  Settings s;
  Enabling e;
  std::istringstream words(commands);
  for (std::string w; words >> w;) {
    EnablingCommand c;
    if (w == "open") {
      c = EnablingCommand::OpenPicture;
    } else if (w == "gr15") {
      command::gr15(s), c = EnablingCommand::gr15;
    } else if (w == "gr10") {
      command::gr10(s), c = EnablingCommand::gr10;
    } else if (w == "gr9") {
      command::gr9(s), c = EnablingCommand::gr9;
    } else if (w == "cpu6502") {
      command::cpu6502(s), c = EnablingCommand::cpu6502;
    } else if (w == "cpu65816") {
      command::cpu65816(s), c = EnablingCommand::cpu65816;
    } else {
      const int tag = w == "gedp" ? kGedPlus : w == "dli" ? kDli : w == "gedm" ? kGedMinus : kPgr;
      command::targetMode(s, tag), c = EnablingCommand::TargetMode;
    }
    e.Apply(EnablingChangesOf(c, s));
  }
  return e;
}

struct Case {
  const char* commands;
  Enabling expected;  // bkg_const, raster_reload, raster_predication, cpu65816, offsetMenu
};

TEST(EnablingRulesTest, CommandsEnableAndDisableAsTheWindowDoes) {
  const Case cases[] = {
      {"", {true, true, true, true, true}},
      {"gr10", {true, false, true, true, true}},
      {"gr9 gr15", {true, true, true, true, true}},
      {"gr10 gedm pgr", {true, false, true, true, true}},
      {"gedp", {true, false, true, true, true}},
      // "Pixel 2x1" enables the restart again while GED+ stays the mode.
      {"gedp gr15", {true, true, true, true, true}},
      {"gedp dli", {false, true, false, false, false}},
      {"gr9 dli", {false, false, false, false, false}},
      {"cpu65816 dli gedm", {true, true, true, true, true}},
      {"cpu65816", {true, true, true, true, false}},
      // A target mode other than DLI enables the Offset menu even with the 65816.
      {"cpu65816 pgr", {true, true, true, true, true}},
      {"cpu65816 pgr open", {true, true, true, true, false}},
      {"dli open", {false, true, false, false, true}},
      {"cpu65816 cpu6502", {true, true, true, true, true}},
  };
  for (const Case& c : cases) EXPECT_EQ(After(c.commands), c.expected) << c.commands;
}

}  // namespace
}  // namespace chromaline
