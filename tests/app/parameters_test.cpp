#include "app/parameters.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace chromaline::app {
namespace {

// Every value has one option, every choice its entries' words, and every setting-menu command
// the parameter it sets: the tool and the window cannot drift apart.
TEST(ParameterRegistryTest, EveryValueHasOneOptionAndEveryCommandItsParameter) {
  std::set<std::string_view> ids, options;
  for (const Parameter& p : kParameters) {
    SCOPED_TRACE(std::string(p.id));
    EXPECT_TRUE(ids.insert(p.id).second);
    EXPECT_TRUE(options.insert(OptionName(p)).second);
    EXPECT_EQ(ParameterById(p.id), &p);
    if (p.kind == ParameterKind::Choice) {
      ASSERT_GT(ChoiceCount(p), 1u);
      for (std::size_t i = 0; i < ChoiceCount(p); ++i) {
        EXPECT_EQ(ChoiceByWord(p, ChoiceWord(p, i)), i);
        // A choice of the setting menus is one command; any other has items of its own.
        EXPECT_EQ(CommandOfChoice(p, i) != nullptr, p.group != 0);
      }
      EXPECT_TRUE(p.group != 0 || (!p.menu.empty() && p.byte));
    }
    if (p.kind == ParameterKind::Switch) {
      // A switch of the setting menus, or one with an item and a field of its own.
      EXPECT_TRUE(p.command.empty() ? p.flag && !p.menu.empty()
                                    : CommandById(p.command) != nullptr);
    }
  }
  for (const Command& c : kCommands) {
    SCOPED_TRACE(std::string(c.id));
    EXPECT_EQ(ParameterOf(c) == nullptr, c.savesPalette);
  }
}

// Execute applies a value as its window command does, and the settings then hold that value.
TEST(ParameterRegistryTest, ExecuteAppliesEveryValueAsTheWindowDoes) {
  for (const Parameter& p : kParameters) {
    SCOPED_TRACE(std::string(p.id));
    Settings s;
    switch (p.kind) {
      case ParameterKind::Choice:
        for (std::size_t i = 0; i < ChoiceCount(p); ++i) {
          Settings viaCommand;
          ASSERT_TRUE(Execute(p, i, s));
          EXPECT_EQ(CurrentChoice(p, s), i);
          if (const Command* c = CommandOfChoice(p, i)) {
            Settings same = s;
            ASSERT_TRUE(c->change(same, c->tag));
            EXPECT_EQ(same, s);
          }
        }
        break;
      case ParameterKind::Switch:
      case ParameterKind::SwitchWithNumber: {
        const bool before = IsOn(p, s);
        ASSERT_TRUE(Execute(p, 0, s));
        EXPECT_NE(IsOn(p, s), before);
        break;
      }
      case ParameterKind::Number:
        ASSERT_TRUE(Execute(p, 1234, s));
        EXPECT_EQ(s.*p.number, 1234u);
        break;
    }
  }
}

TEST(ParameterRegistryTest, WordsReadInAnyCaseAndNumberWordsAsNumbers) {
  const Parameter& mode = *ParameterById("target_mode");
  EXPECT_EQ(ChoiceByWord(mode, "GED+"), 0u);
  EXPECT_EQ(ChoiceByWord(mode, "ged"), std::nullopt);
  const Parameter& offset = *ParameterById("offset");
  EXPECT_EQ(ChoiceByWord(offset, "03"), 3u);
  EXPECT_EQ(ChoiceByWord(offset, "6"), std::nullopt);
  EXPECT_EQ(ChoiceByWord(offset, "x"), std::nullopt);
  const Parameter& palette = *ParameterById("palette");
  // The palettes' words follow their numbers, not the menu's order.
  EXPECT_EQ(ChoiceWord(palette, 1), "TWR");
  EXPECT_EQ(CommandOfChoice(palette, 6), CommandById("pal_kestrix"));
  EXPECT_EQ(HelpText(palette), "Atari palette (default TWR)");
  EXPECT_EQ(HelpText(*ParameterById("pixel_mode")),
            "Pixel 2x1, Pixel 4x1- 9C, Pixel 4x1 - 16G (default 4)");
  EXPECT_EQ(HelpText(*ParameterById("solid")), "switch \"Solid color\" off");
}

// The replay applies the values in the order of their stages, one stage each.
TEST(ParameterRegistryTest, StagesOrderTheReplay) {
  std::set<Stage> stages;
  for (const Parameter& p : kParameters) {
    if (p.stage == Stage::asParsed) {
      EXPECT_EQ(p.group, 0) << p.id;
      EXPECT_TRUE(p.command.empty()) << p.id;
      continue;
    }
    EXPECT_TRUE(stages.insert(p.stage).second) << p.id;
  }
  EXPECT_LT(ParameterById("solid")->stage, ParameterById("restart")->stage);
  EXPECT_LT(ParameterById("solid")->stage, ParameterById("predication")->stage);
  EXPECT_LT(ParameterById("target_mode")->stage, ParameterById("pixel_mode")->stage);
}

// A session applies only what the window's menus leave enabled at that point, as the window's
// rules say: so the fuzz harness reaches only settings a user can reach.
TEST(WindowSessionTest, AppliesOnlyWhatTheWindowLeavesEnabled) {
  const Parameter& mode = *ParameterById("target_mode");
  const Parameter& cpu = *ParameterById("cpu");
  const Parameter& pixels = *ParameterById("pixel_mode");
  const Parameter& restart = *ParameterById("restart");
  const Parameter& offset = *ParameterById("offset");
  WindowSession session;
  Settings s;
  ASSERT_TRUE(session.Execute(mode, *ChoiceByWord(mode, "dli"), s));
  EXPECT_FALSE(session.Execute(cpu, *ChoiceByWord(cpu, "65816"), s));
  EXPECT_FALSE(session.Execute(*ParameterById("solid"), 0, s));
  EXPECT_FALSE(session.Execute(offset, 3, s));
  EXPECT_TRUE(s.cpu6502());
  EXPECT_TRUE(s.bkg_const);
  EXPECT_EQ(s.TuneOffset, 0);
  ASSERT_TRUE(session.Execute(pixels, *ChoiceByWord(pixels, "9"), s));
  EXPECT_FALSE(session.Execute(restart, 0, s));
  EXPECT_FALSE(s.raster_reload);
  ASSERT_TRUE(session.Execute(pixels, *ChoiceByWord(pixels, "4"), s));
  EXPECT_TRUE(session.Execute(restart, 0, s));
  EXPECT_TRUE(s.raster_reload);
  // Values without a command of the setting menus are always enabled.
  EXPECT_TRUE(session.Execute(*ParameterById("register_dither"), 2, s));
  EXPECT_EQ(s.ditherRegisters, kDitherAtkinson);
}

}  // namespace
}  // namespace chromaline::app
