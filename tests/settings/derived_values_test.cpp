// The mask, colour count, change count and GED+ shift are computed from the choices. These
// tests hold them to the rules the commands are documented by, in which each command assigns
// them: replayed over command sequences, in every order, the computed values must be the
// assigned ones.

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "settings/settings.h"

namespace chromaline {
namespace {

enum class Cmd { gr15, gr10, gr9, gedp, dli, gedm, pgr, cpu6502, cpu65816 };

const char* NameOf(Cmd c) {
  static constexpr const char* kNames[] = {"gr15", "gr10", "gr9",     "gedp",    "dli",
                                           "gedm", "pgr",  "cpu6502", "cpu65816"};
  return kNames[static_cast<int>(c)];
}

void Apply(Cmd c, Settings& s) {
  switch (c) {
    case Cmd::gr15:
      return command::gr15(s);
    case Cmd::gr10:
      return command::gr10(s);
    case Cmd::gr9:
      return command::gr9(s);
    case Cmd::gedp:
      return command::targetMode(s, kGedPlus);
    case Cmd::dli:
      return command::targetMode(s, kDli);
    case Cmd::gedm:
      return command::targetMode(s, kGedMinus);
    case Cmd::pgr:
      return command::targetMode(s, kPgr);
    case Cmd::cpu6502:
      return command::cpu6502(s);
    case Cmd::cpu65816:
      return command::cpu65816(s);
  }
}

// The values as the command table assigns them, each stored: the start values, then every
// command's assignments. DLI leaves the shift as it found it.
struct Assigned {
  std::uint16_t PixelMask = 0xFFFE;
  std::uint8_t ColorCount = 4;
  std::uint8_t ChangesPerLine = 5;
  std::uint8_t GedPlusShift = 0;
  bool cpu6502 = true;

  void Apply(Cmd c) {
    switch (c) {
      case Cmd::gr15:
        PixelMask = 0xFFFE, ColorCount = 4;
        break;
      case Cmd::gr10:
        PixelMask = 0xFFFC, ColorCount = 9;
        break;
      case Cmd::gr9:
        PixelMask = 0xFFFC, ColorCount = 16;
        break;
      case Cmd::gedp:
        GedPlusShift = 4;
        break;
      case Cmd::dli:
        cpu6502 = true, ChangesPerLine = 5;
        break;
      case Cmd::gedm:
      case Cmd::pgr:
        GedPlusShift = 0;
        break;
      case Cmd::cpu6502:
        cpu6502 = true, ChangesPerLine = 5;
        break;
      case Cmd::cpu65816:
        cpu6502 = false, ChangesPerLine = 30;
        break;
    }
  }
  bool operator==(const Assigned&) const = default;
};

Assigned Computed(const Settings& s) {
  return {s.PixelMask(), s.ColorCount(), s.ChangesPerLine(), s.GedPlusShift(), s.cpu6502()};
}

std::string Describe(const std::vector<Cmd>& sequence) {
  std::ostringstream text;
  text << "after:";
  for (Cmd c : sequence) text << ' ' << NameOf(c);
  return text.str();
}

struct SequenceCase {
  std::vector<Cmd> commands;
  Assigned expected;
};

// The orders worth naming, with the values written out.
TEST(DerivedValuesTest, NamedSequences) {
  const SequenceCase cases[] = {
      {{}, {0xFFFE, 4, 5, 0, true}},
      {{Cmd::gr10}, {0xFFFC, 9, 5, 0, true}},
      {{Cmd::gr9}, {0xFFFC, 16, 5, 0, true}},
      {{Cmd::gr9, Cmd::gr15}, {0xFFFE, 4, 5, 0, true}},
      {{Cmd::cpu65816}, {0xFFFE, 4, 30, 0, false}},
      {{Cmd::gedp}, {0xFFFE, 4, 5, 4, true}},
      // A pixel command or a CPU keeps GED+'s shift.
      {{Cmd::gedp, Cmd::gr10}, {0xFFFC, 9, 5, 4, true}},
      {{Cmd::gedp, Cmd::gr9, Cmd::gr15}, {0xFFFE, 4, 5, 4, true}},
      {{Cmd::gedp, Cmd::cpu65816}, {0xFFFE, 4, 30, 4, false}},
      // DLI keeps whatever shift it found, however often it is chosen, and forces the 6502.
      {{Cmd::gedp, Cmd::dli}, {0xFFFE, 4, 5, 4, true}},
      {{Cmd::gedp, Cmd::dli, Cmd::dli}, {0xFFFE, 4, 5, 4, true}},
      {{Cmd::gedp, Cmd::dli, Cmd::gr9}, {0xFFFC, 16, 5, 4, true}},
      {{Cmd::gedm, Cmd::dli}, {0xFFFE, 4, 5, 0, true}},
      {{Cmd::cpu65816, Cmd::dli}, {0xFFFE, 4, 5, 0, true}},
      {{Cmd::cpu65816, Cmd::gedp, Cmd::dli}, {0xFFFE, 4, 5, 4, true}},
      // GED-- and PGR clear the shift DLI kept; the 6502 that DLI checked stays.
      {{Cmd::gedp, Cmd::dli, Cmd::gedm}, {0xFFFE, 4, 5, 0, true}},
      {{Cmd::gedp, Cmd::dli, Cmd::pgr}, {0xFFFE, 4, 5, 0, true}},
      {{Cmd::cpu65816, Cmd::dli, Cmd::gedm}, {0xFFFE, 4, 5, 0, true}},
      {{Cmd::gedp, Cmd::gedm, Cmd::dli}, {0xFFFE, 4, 5, 0, true}},
      {{Cmd::pgr, Cmd::gedp}, {0xFFFE, 4, 5, 4, true}},
  };
  for (const SequenceCase& c : cases) {
    SCOPED_TRACE(Describe(c.commands));
    Settings s;
    Assigned assigned;
    for (Cmd command : c.commands) {
      Apply(command, s);
      assigned.Apply(command);
    }
    EXPECT_EQ(assigned, c.expected) << "the assigned values of the table above";
    EXPECT_EQ(Computed(s), c.expected);
  }
}

// Every order of up to five of these commands: after each step the computed values are the
// assigned ones.
TEST(DerivedValuesTest, EverySequenceOfFive) {
  constexpr int kCommands = 9;
  constexpr int kLength = 5;
  int sequences = 1;
  for (int i = 0; i < kLength; ++i) sequences *= kCommands;
  for (int n = 0; n < sequences; ++n) {
    Settings s;
    Assigned assigned;
    std::vector<Cmd> done;
    for (int step = 0, rest = n; step < kLength; ++step, rest /= kCommands) {
      const Cmd c = static_cast<Cmd>(rest % kCommands);
      done.push_back(c);
      Apply(c, s);
      assigned.Apply(c);
      if (Computed(s) != assigned) {
        ADD_FAILURE() << Describe(done);
        return;
      }
    }
  }
}

}  // namespace
}  // namespace chromaline
