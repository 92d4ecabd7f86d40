/*
 * Pins the start values of Settings and the exact effect of the commands on them. A parameterised
 * test takes a CommandCase, prepares a value, runs the command on one copy and the hand-written
 * changes on another, then compares the two as whole values. An unwanted side effect therefore
 * fails just as a missed change does. The mask, colour count, changes per line and shift are read
 * through methods, so the cases list the fields behind them instead.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace chromaline {
namespace {

TEST(SettingsTest, StartValues) {
  const Settings s;
  EXPECT_EQ(s.PaletteName, "TWR");
  EXPECT_EQ(s.PixelMask(), 0xFFFE);
  EXPECT_EQ(s.ColorCount(), 4);
  EXPECT_EQ(s.ChangesPerLine(), 5);
  EXPECT_EQ(s.TargetMode, kGedMinus);
  EXPECT_EQ(s.DistanceMode, 1);
  EXPECT_EQ(s.TuneOffset, 0);
  EXPECT_EQ(s.GedPlusShift(), 0);
  // The palette and its name are separate fields, so both are checked: palette 2 has to go with
  // the name "TWR" above.
  EXPECT_EQ(s.CurrentPalette, BuiltinPalette(2));
  EXPECT_TRUE(s.bkg_const);
  EXPECT_TRUE(s.cpu6502());
  EXPECT_FALSE(s.raster_reload);
  EXPECT_FALSE(s.raster_predication);
  EXPECT_FALSE(s.automatic);
}

// Each command applied to a settings value in which every switch that the command may touch
// is set the "other" way, so that a missed or extra change shows.
struct CommandCase {
  // Also becomes the test's name through the generator at the end of the suite, so it must be
  // unique and use only letters, digits and underscores.
  std::string name;
  // May be nullptr, which leaves the start values as they are.
  std::function<void(Settings&)> prepare;
  std::function<void(Settings&)> command;
  std::function<void(Settings&)> expectedChanges;  // applied to the prepared value
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the namespace of CommandCase. Without it a failure would show the raw bytes of the struct.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

Settings Prepared(const CommandCase& c) {
  Settings s;
  // An empty std::function throws std::bad_function_call when called, hence the check.
  if (c.prepare) c.prepare(s);
  return s;
}

class CommandTest : public testing::TestWithParam<CommandCase> {};

TEST_P(CommandTest, AppliesExactlyItsChanges) {
  const CommandCase& c = GetParam();
  Settings actual = Prepared(c);
  // Copied before the command runs, so both values start out equal and differ afterwards only by
  // what the command and expectedChanges do.
  Settings expected = actual;
  c.command(actual);
  c.expectedChanges(expected);
  EXPECT_EQ(actual, expected);
}

// raster_reload starts out false, so a command that clears it would show no change without this.
void ReloadOn(Settings& s) { s.raster_reload = true; }
// Sets the fields directly instead of through commands, because choosing GED+ with
// command::targetMode would clear raster_reload again and the combination could not be built in
// that order.
void FancyState(Settings& s) {
  s.raster_reload = true;
  s.raster_predication = true;
  s.bkg_const = false;
  s.Cpu = Cpus::k65816;
  // GED+ gives a non-zero shift, so the DLI case has one to keep and the GED-- and PGR cases have
  // one to drop.
  s.TargetMode = kGedPlus;
  s.TuneOffset = 3;
}

// The tags passed to tune are one above the stored offset: 6 gives 5, and 1 gives 0. An empty
// expectedChanges, as in the refused reload case, demands that the command leave the value
// untouched; that case also checks the false it returns.
INSTANTIATE_TEST_SUITE_P(
    Commands, CommandTest,
    testing::Values(
        CommandCase{"gr15_keeps_reload_unchecked", [](Settings& s) { command::gr10(s); },
                    command::gr15, [](Settings& s) { s.PixelMode = PixelModes::kFourColours; }},
        CommandCase{"gr10", ReloadOn, command::gr10,
                    [](Settings& s) {
                      // Both pixel modes with 4x1 pixels, this one and gr9, switch the reload off.
                      // gr15 does not switch it back on, which the case before this one checks by
                      // going through gr10 first.
                      s.raster_reload = false;
                      s.PixelMode = PixelModes::kNineColours;
                    }},
        CommandCase{"gr9", ReloadOn, command::gr9,
                    [](Settings& s) {
                      s.raster_reload = false;
                      s.PixelMode = PixelModes::kSixteenColours;
                    }},
        CommandCase{"gedp", ReloadOn, [](Settings& s) { command::targetMode(s, 1); },
                    [](Settings& s) {
                      s.TargetMode = kGedPlus;
                      s.raster_reload = false;
                    }},
        CommandCase{"dli_after_65816_keeps_shift", FancyState,
                    [](Settings& s) { command::targetMode(s, 2); },
                    [](Settings& s) {
                      s.TargetMode = kDli;
                      // Set because the mode before DLI was GED+. The shift is computed, so this
                      // flag is what remembers it once TargetMode has changed.
                      s.dliKeepsGedPlusShift = true;
                      s.bkg_const = true;
                      s.raster_predication = false;
                      // DLI forces the 6502, while raster_reload and the offset of 3 from
                      // FancyState are not listed here and so must survive.
                      s.Cpu = Cpus::k6502;
                    }},
        CommandCase{"gedm_resets_shift", FancyState, [](Settings& s) { command::targetMode(s, 3); },
                    [](Settings& s) { s.TargetMode = kGedMinus; }},
        CommandCase{"pgr_resets_shift", FancyState, [](Settings& s) { command::targetMode(s, 4); },
                    [](Settings& s) { s.TargetMode = kPgr; }},
        CommandCase{"cpu6502", FancyState, command::cpu6502,
                    [](Settings& s) { s.Cpu = Cpus::k6502; }},
        CommandCase{"cpu65816_keeps_offset", [](Settings& s) { s.TuneOffset = 4; },
                    command::cpu65816, [](Settings& s) { s.Cpu = Cpus::k65816; }},
        CommandCase{"tune_2p", nullptr, [](Settings& s) { command::tune(s, 6); },
                    [](Settings& s) { s.TuneOffset = 5; }},
        CommandCase{"tune_3m", FancyState, [](Settings& s) { command::tune(s, 1); },
                    [](Settings& s) { s.TuneOffset = 0; }},
        CommandCase{"difCIE", nullptr, [](Settings& s) { command::distance(s, 2); },
                    [](Settings& s) { s.DistanceMode = kDistanceCie76; }},
        CommandCase{"difEUC", nullptr, [](Settings& s) { command::distance(s, 3); },
                    [](Settings& s) { s.DistanceMode = kDistanceEuclid; }},
        CommandCase{"pal_brennet", nullptr, [](Settings& s) { command::palette(s, 4); },
                    [](Settings& s) {
                      // Palette and name have to change together; a command that updated only one
                      // of them would fail the comparison.
                      s.CurrentPalette = BuiltinPalette(4);
                      s.PaletteName = "Brennet";
                    }},
        CommandCase{"pal_real", nullptr, [](Settings& s) { command::palette(s, 9); },
                    [](Settings& s) {
                      s.CurrentPalette = BuiltinPalette(9);
                      s.PaletteName = "Real";
                    }},
        CommandCase{"bkg_const_off_leaves_reload", ReloadOn, command::bkg_const,
                    [](Settings& s) { s.bkg_const = false; }},
        CommandCase{"raster_reload_on", nullptr, [](Settings& s) { command::raster_reload(s); },
                    [](Settings& s) { s.raster_reload = true; }},
        CommandCase{"raster_reload_refused_without_solid", [](Settings& s) { s.bkg_const = false; },
                    [](Settings& s) { EXPECT_FALSE(command::raster_reload(s)); }, [](Settings&) {}},
        CommandCase{"raster_predication", nullptr, command::raster_predication,
                    [](Settings& s) { s.raster_predication = true; }},
        CommandCase{"automatic_toggles_off", [](Settings& s) { s.automatic = true; },
                    command::automatic, [](Settings& s) { s.automatic = false; }}),
    [](const testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

}  // namespace
}  // namespace chromaline
