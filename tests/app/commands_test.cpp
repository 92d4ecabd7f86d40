#include "app/commands.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/parameters.h"

namespace chromaline::app {
namespace {

const Command& Named(std::string_view id) {
  const Command* command = CommandById(id);
  EXPECT_NE(command, nullptr) << id;
  return *command;
}

TEST(CommandTableTest, NamesAndOptionWordsAreUnique) {
  std::set<std::string_view> ids, items;
  std::set<std::string> words;
  for (const Command& c : kCommands) {
    SCOPED_TRACE(std::string(c.id));
    EXPECT_TRUE(ids.insert(c.id).second);
    if (!c.item.empty()) {
      EXPECT_TRUE(items.insert(c.item).second);
    }
    if (const Parameter* p = ParameterOf(c)) {
      EXPECT_TRUE(words.insert(std::string(OptionName(*p)) + " " + std::string(c.word)).second);
      EXPECT_NE(p->stage, Stage::asParsed);
    }
    if (!c.enabledBy.empty()) {
      EXPECT_NE(CommandById(c.enabledBy), nullptr);
    }
    if (!c.needs.empty()) {
      EXPECT_NE(CommandById(c.needs), nullptr);
    }
  }
}

// Each command's change leaves it checked: a radio command as the one of its group, a switch
// toggled. So the checked states the window shows follow from the settings alone.
TEST(CommandTableTest, ChangesAndCheckedStatesAgree) {
  const Settings start;
  std::map<int, int> checkedAtStart;
  for (const Command& c : kCommands) {
    if (c.checked && c.group != 0 && c.checked(start, c.tag)) ++checkedAtStart[c.group];
  }
  for (const Command& c : kCommands) {
    SCOPED_TRACE(std::string(c.id));
    if (!c.checked) continue;
    if (c.group != 0) {
      EXPECT_EQ(checkedAtStart[c.group], 1);
      Settings s;
      ASSERT_TRUE(c.change(s, c.tag));
      EXPECT_EQ(&CheckedInGroup(c.group, s), &c);
      for (const Command& other : kCommands) {
        if (other.group == c.group && &other != &c) {
          EXPECT_FALSE(other.checked(s, other.tag));
        }
      }
    } else {
      Settings s;
      const bool before = c.checked(s, c.tag);
      ASSERT_TRUE(c.change(s, c.tag));
      EXPECT_NE(c.checked(s, c.tag), before);
    }
  }
}

TEST(CommandTableTest, LookUpByTagAndWordInAnyCase) {
  EXPECT_EQ(CommandByTag(kTuneGroup, 4), &Named("tune_0"));
  EXPECT_EQ(CommandByTag(kPaletteGroup, 7), &Named("pal_kestrix"));
  EXPECT_EQ(CommandByTag(kPaletteGroup, 10), nullptr);
  EXPECT_EQ(CommandByWord("--mode", "GED+"), &Named("gedp"));
  EXPECT_EQ(CommandByWord("--colors", "16"), &Named("gr9"));
  EXPECT_EQ(CommandByWord("--colors", "8"), nullptr);
  EXPECT_EQ(CommandByWord("--restart", ""), &Named("raster_reload"));
}

TEST(CommandChoicesTest, ALaterChoiceOfAGroupReplacesTheEarlierOne) {
  CommandChoices choices;
  choices.Choose(Named("gr10"));
  choices.Choose(Named("bkg_const"));
  choices.Choose(Named("gr9"));
  EXPECT_FALSE(choices.chosen(Named("gr10")));
  EXPECT_TRUE(choices.chosen(Named("gr9")));
  EXPECT_TRUE(choices.chosen(Named("bkg_const")));
  CommandChoices same;
  same.Choose(Named("bkg_const"));
  same.Choose(Named("gr9"));
  EXPECT_EQ(choices, same);
}

CommandChoices Choices(const std::vector<std::string_view>& ids) {
  CommandChoices choices;
  for (const std::string_view id : ids) choices.Choose(Named(id));
  return choices;
}

// The replay follows the window's order-dependent rules: what a command refuses or finds
// disabled depends on the commands replayed before it, whatever order they were chosen in.
TEST(ReplayCommandsTest, RefusesWhatTheWindowWouldRefuseOrHaveDisabled) {
  const struct {
    std::vector<std::string_view> chosen;
    std::string_view refused;  // empty: everything accepted
    std::string_view blocker;
    bool disabled;
  } cases[] = {
      {{}, "", "", false},
      // GED+ disables "Restart at next line", but "Pixel 2x1" (replayed after it) enables it.
      {{"raster_reload", "gedp"}, "", "", false},
      {{"raster_reload", "bkg_const"}, "raster_reload", "bkg_const", false},
      {{"gr10", "raster_reload"}, "raster_reload", "gr10", true},
      {{"gr9", "raster_reload", "gedm"}, "raster_reload", "gr9", true},
      {{"cpu65816", "dli"}, "cpu65816", "dli", true},
      {{"dli", "bkg_const"}, "bkg_const", "dli", true},
      {{"raster_predication", "dli"}, "raster_predication", "dli", true},
      // The Offset menu is disabled in DLI mode and with the 65816, after its value is taken.
      {{"tune_2p", "dli", "automatic"}, "", "", false},
      {{"tune_1m", "cpu65816", "pal_real", "difEUC"}, "", "", false},
      // The switch "Solid color" is replayed before "Restart at next line" and "Predication".
      {{"raster_predication", "raster_reload", "bkg_const", "dli"}, "bkg_const", "dli", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.chosen.size() << " chosen, refused " << c.refused);
    Settings s;
    const std::optional<RefusedCommand> refused = ReplayCommands(Choices(c.chosen), s);
    if (c.refused.empty()) {
      EXPECT_FALSE(refused);
      continue;
    }
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->command->id, c.refused);
    ASSERT_NE(refused->blocker, nullptr);
    EXPECT_EQ(refused->blocker->id, c.blocker);
    EXPECT_EQ(refused->disabled, c.disabled);
  }
}

TEST(ReplayCommandsTest, LeavesTheSettingsTheWindowsCommandsLeave) {
  Settings replayed;
  ASSERT_FALSE(ReplayCommands(
      Choices({"automatic", "raster_reload", "gedp", "tune_1p", "pal_brennet", "difCIE"}),
      replayed));
  Settings clicked;  // the same commands as a window user gives them
  command::palette(clicked, 4);
  command::distance(clicked, 2);
  command::tune(clicked, 5);
  command::targetMode(clicked, kGedPlus);
  command::gr15(clicked);
  ASSERT_TRUE(command::raster_reload(clicked));
  command::automatic(clicked);
  EXPECT_EQ(replayed, clicked);
  EXPECT_TRUE(replayed.raster_reload);
  EXPECT_EQ(replayed.GedPlusShift(), 4);

  // DLI forces the 6502 and "Solid color" whatever came before it.
  Settings dli;
  ASSERT_FALSE(ReplayCommands(Choices({"dli"}), dli));
  EXPECT_TRUE(dli.cpu6502());
  EXPECT_TRUE(dli.bkg_const);
  EXPECT_FALSE(dli.raster_predication);
  EXPECT_EQ(dli.ChangesPerLine(), kChangesPerLine6502);
}

}  // namespace
}  // namespace chromaline::app
