/*
 * Checks which Settings values CheckRunSettings refuses and which it lets through. Both tests walk
 * a table whose entries edit a Settings that starts from its defaults: After applies the edit,
 * RefusalOf turns the outcome into a string, and the loop compares that with the expected reason
 * or with "". Every entry gets its own Settings, so nothing carries over and the order of the
 * entries is free; the order of the steps inside an entry does matter, because later commands act
 * on what earlier ones set.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "convert/conversion_context.h"
#include "settings/settings.h"

namespace chromaline {
namespace {

struct SettingsCase {
  const char* what;
  void (*change)(Settings&);
};

// The parameter is a plain function pointer, so a table entry can be a lambda only if it captures
// nothing.
Settings After(void (*change)(Settings&)) {
  Settings s;
  change(s);
  return s;
}

// The message of the std::invalid_argument that CheckRunSettings throws, "" when it accepts.
std::string RefusalOf(const Settings& s) {
  // Only std::invalid_argument becomes a string; another exception type passes through and fails
  // the test.
  try {
    CheckRunSettings(s);
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  return "";
}

struct RefusedCase {
  const char* what;
  const char* reason;  // what the refusal names
  void (*change)(Settings&);
};

// Each case starts from the start values; the commands keep every one of these out of reach.
// The mask, colour count, change count and shift are computed from the choices, so only a cast
// or a switch set against the menus' enabling can go wrong.
TEST(CheckRunSettingsTest, RefusesWhatNoCommandProduces) {
  const RefusedCase cases[] = {
      {"pixel mode 3", "PixelMode", [](Settings& s) { s.PixelMode = static_cast<PixelModes>(3); }},
      {"CPU 2", "Cpu", [](Settings& s) { s.Cpu = static_cast<Cpus>(2); }},
      {"TargetMode 0", "TargetMode",
       [](Settings& s) { s.TargetMode = static_cast<TargetModes>(0); }},
      {"TargetMode 5", "TargetMode",
       [](Settings& s) { s.TargetMode = static_cast<TargetModes>(5); }},
      {"DistanceMode 0", "DistanceMode",
       [](Settings& s) { s.DistanceMode = static_cast<DistanceModes>(0); }},
      {"DistanceMode 7", "DistanceMode",
       [](Settings& s) { s.DistanceMode = static_cast<DistanceModes>(7); }},
      {"TuneOffset 6", "TuneOffset", [](Settings& s) { s.TuneOffset = 6; }},
      {"GED-- with a kept shift", "a kept shift outside DLI",
       [](Settings& s) { s.dliKeepsGedPlusShift = true; }},
      {"GED+ with a kept shift", "a kept shift outside DLI",
       [](Settings& s) {
         // The field is written after the command, so nothing the command sets can overwrite it.
         command::targetMode(s, kGedPlus);
         s.dliKeepsGedPlusShift = true;
       }},
      {"DLI with the 65816", "DLI with the 65816",
       [](Settings& s) {
         // Two commands alone, in this order, leave the 65816 selected in DLI mode, and the check
         // has to stop that.
         command::targetMode(s, kDli);
         command::cpu65816(s);
       }},
      {"DLI without Solid color", "DLI without Solid color",
       [](Settings& s) {
         command::targetMode(s, kDli);
         s.bkg_const = false;
       }},
      {"DLI with Predication", "DLI with Predication",
       [](Settings& s) {
         command::targetMode(s, kDli);
         s.raster_predication = true;
       }},
      {"Restart with 9 colours", "Restart at next line without 4 colours",
       [](Settings& s) {
         command::gr10(s);
         s.raster_reload = true;
       }},
      {"Restart with 16 colours", "Restart at next line without 4 colours",
       [](Settings& s) {
         command::gr9(s);
         s.raster_reload = true;
       }},
      {"Restart without Solid color", "Restart at next line without Solid color",
       [](Settings& s) {
         // The pixel mode keeps its start value, so the missing Solid color is the only ground for
         // refusal and the message must name it, not the colour count.
         s.bkg_const = false;
         s.raster_reload = true;
       }},
  };
  for (const RefusedCase& c : cases) {
    // The whole message is compared: TuneOffset 6 must give exactly "conversion settings:
    // TuneOffset", so rewording a refusal breaks this test.
    EXPECT_EQ(RefusalOf(After(c.change)), std::string("conversion settings: ") + c.reason)
        << c.what;
  }
}

// Combinations the commands do reach, some of them only through a particular order.
TEST(CheckRunSettingsTest, AcceptsWhatTheCommandsReach) {
  const SettingsCase cases[] = {
      {"start values", [](Settings&) {}},
      {"DLI after GED+ keeps the shift",
       [](Settings& s) {
         // Counterpart of the refused kept shifts: going from GED+ straight to DLI is how the
         // shift comes to be kept legitimately.
         command::targetMode(s, kGedPlus);
         command::targetMode(s, kDli);
       }},
      {"DLI at offset 3 with Restart",
       [](Settings& s) {
         command::tune(s, 4);
         command::targetMode(s, kDli);
         command::raster_reload(s);
       }},
      {"Restart in GED+ once Pixel 2x1 enables it again",
       [](Settings& s) {
         command::targetMode(s, kGedPlus);
         command::gr15(s);
         command::raster_reload(s);
       }},
      {"the 65816 keeps offset 5",
       [](Settings& s) {
         // tune takes a menu tag one above the offset, so 6 stores offset 5, the highest accepted;
         // the refused table holds 6.
         command::tune(s, 6);
         command::cpu65816(s);
       }},
      {"GED+ with the 65816",
       [](Settings& s) {
         command::cpu65816(s);
         command::targetMode(s, kGedPlus);
       }},
      {"16 colours, PGR, Euclid, last palette",
       [](Settings& s) {
         command::gr9(s);
         command::targetMode(s, kPgr);
         command::distance(s, 3);
         command::palette(s, kPaletteCount);
       }},
      {"9 colours with every switch but Restart",
       [](Settings& s) {
         command::gr10(s);
         command::cpu65816(s);
         // bkg_const flips the switch, which starts on, so this case runs with Solid color off.
         command::bkg_const(s);
         command::raster_predication(s);
         command::automatic(s);
       }},
  };
  for (const SettingsCase& c : cases) {
    EXPECT_EQ(RefusalOf(After(c.change)), "") << c.what;
  }
  // Palette tags count from 1, so the loop includes kPaletteCount itself.
  for (int tag = 1; tag <= kPaletteCount; ++tag) {
    Settings s;
    command::palette(s, tag);
    EXPECT_EQ(RefusalOf(s), "") << "palette " << tag;
  }
}

}  // namespace
}  // namespace chromaline
