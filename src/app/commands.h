#pragma once
// The window's commands, each once: its action name, the change it applies to the settings,
// the enabled state it needs and the enabling rule it runs, its checked state, its menu item
// and its word on the command line. The window builds its actions and menus from this table
// and runs its handlers through it; the command-line tool declares its flags from it and
// replays the commands its options chose, so both follow the same rules.

#include <array>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string_view>

#include "colour/palettes.h"
#include "report/status_texts.h"
#include "settings/enabling_rules.h"
#include "settings/settings.h"

namespace chromaline::app {

// The window handler that serves a command; one handler may serve a whole group.
enum class CommandHandler {
  pal_vexmoor,
  pal_save,
  bkg_const,
  raster_reload,
  gr15,
  gr10,
  gr9,
  gedm,
  cpu6502,
  cpu65816,
  tune_0,
  difYUV,
};

// Radio groups: executing a command of a group checks it and unchecks the others.
inline constexpr int kPaletteGroup = 2;
inline constexpr int kTargetModeGroup = 3;
inline constexpr int kTuneGroup = 4;
inline constexpr int kCpuGroup = 5;
inline constexpr int kDistanceGroup = 6;
inline constexpr int kPixelGroup = 7;

// The enabled state a command needs; other commands switch it (settings/enabling_rules.h).
enum class CommandGate { none, bkg_const, raster_reload, raster_predication, cpu65816, offsetMenu };

// A message box: its text and caption.
struct CommandMessage {
  std::string_view text{};
  std::string_view caption{};
};

struct Command {
  std::string_view id{};  // the action's name
  std::string_view caption{};
  std::string_view category{};
  int tag = 0;
  int group = 0;  // radio group; 0 toggles on its own
  CommandHandler handler = CommandHandler::bkg_const;
  // The menu item: the menu holding it and its name; no item when `menu` is empty. A hidden
  // item is its own action that forwards to the command.
  std::string_view menu{};
  std::string_view item{};
  bool hiddenItem = false;
  // Applies the command's changes; false when the command is refused (nothing else happens).
  bool (*change)(Settings&, int tag) = nullptr;
  // Its checked state under the settings; none for a command that is not checkable.
  bool (*checked)(const Settings&, int tag) = nullptr;
  std::optional<EnablingCommand> enabling{};  // what it does to the enabled state of others
  CommandGate gate = CommandGate::none;
  std::string_view enabledBy{};  // the command that enables it again whatever came before
  CommandMessage notice{};       // shown each time the command runs
  CommandMessage refusal{};      // shown when its change refuses
  std::string_view needs{};      // the switch whose checked state its change needs
  // On the command line: the option that chooses it, and its word among the option's values
  // (none for a flag); a flag's help when it says more than switching the caption.
  std::string_view option{};
  std::string_view word{};
  std::string_view help{};
  // When the command line's replay runs it; 0: the command line has no word for it.
  int replay = 0;
};

// A switch: the command toggles `Field`, and its checked state is the field.
template <bool Settings::*Field>
bool Toggle(Settings& s, int) {
  s.*Field = !(s.*Field);
  return true;
}
template <bool Settings::*Field>
bool IsOn(const Settings& s, int) {
  return s.*Field;
}

// The changes and checked states the rows name.
template <void (*Run)(Settings&)>
bool Applies(Settings& s, int) {
  Run(s);
  return true;
}
template <void (*Run)(Settings&, int)>
bool AppliesTag(Settings& s, int tag) {
  Run(s, tag);
  return true;
}
bool RestartAtNextLine(Settings& s, int);
bool PaletteIs(const Settings& s, int tag);  // no palette while a palette file's is in use
bool TargetModeIs(const Settings& s, int tag);
bool TuneIs(const Settings& s, int tag);
bool DistanceIs(const Settings& s, int tag);
template <std::size_t Mode>
bool PixelModeIs(const Settings& s, int) {
  return &ChoiceOf(kPixelModes, &PixelModeChoice::colorCount, s.ColorCount,
                   kPixelModes.size() - 1) == &kPixelModes[Mode];
}
template <bool Is6502>
bool CpuIs(const Settings& s, int) {
  return s.cpu6502 == Is6502;
}

// In menu order; the command-line tool replays them in the order of `replay`.
// clang-format off
inline constexpr Command kCommands[] = {
    {.id = "gr15", .caption = kPixelModes[0].menu, .category = "Mode", .group = kPixelGroup,
     .handler = CommandHandler::gr15, .menu = "Mode1", .item = "Pixel2x1Graphics151",
     .change = &Applies<command::gr15>, .checked = &PixelModeIs<0>,
     .enabling = EnablingCommand::gr15, .option = "--colors", .word = kPixelModes[0].word,
     .replay = 5},
    {.id = "gr10", .caption = kPixelModes[1].menu, .category = "Mode", .group = kPixelGroup,
     .handler = CommandHandler::gr10, .menu = "Mode1", .item = "Pixel4x1Graphics101",
     .change = &Applies<command::gr10>, .checked = &PixelModeIs<1>,
     .enabling = EnablingCommand::gr10, .option = "--colors", .word = kPixelModes[1].word,
     .replay = 5},
    {.id = "gr9", .caption = kPixelModes[2].menu, .category = "Mode", .group = kPixelGroup,
     .handler = CommandHandler::gr9, .menu = "Mode1", .item = "Pixel4x116G1",
     .change = &Applies<command::gr9>, .checked = &PixelModeIs<2>, .enabling = EnablingCommand::gr9,
     .option = "--colors", .word = kPixelModes[2].word, .replay = 5},
    {.id = "gedp", .caption = kTargetModes[0].menu, .category = "Mode",
     .tag = kTargetModes[0].value, .group = kTargetModeGroup, .handler = CommandHandler::gedm,
     .menu = "Mode1", .item = "GED1",
     .change = &AppliesTag<command::targetMode>, .checked = &TargetModeIs,
     .enabling = EnablingCommand::TargetMode, .notice = {kGedPlusText, "GED+"}, .option = "--mode",
     .word = kTargetModes[0].word, .replay = 4},
    {.id = "dli", .caption = kTargetModes[1].menu, .category = "Mode", .tag = kTargetModes[1].value,
     .group = kTargetModeGroup, .handler = CommandHandler::gedm, .menu = "Mode1", .item = "DLI1",
     .change = &AppliesTag<command::targetMode>, .checked = &TargetModeIs,
     .enabling = EnablingCommand::TargetMode, .option = "--mode", .word = kTargetModes[1].word,
     .replay = 4},
    {.id = "gedm", .caption = kTargetModes[2].menu, .category = "Mode",
     .tag = kTargetModes[2].value, .group = kTargetModeGroup, .handler = CommandHandler::gedm,
     .menu = "Mode1", .item = "GED2",
     .change = &AppliesTag<command::targetMode>, .checked = &TargetModeIs,
     .enabling = EnablingCommand::TargetMode, .option = "--mode", .word = kTargetModes[2].word,
     .replay = 4},
    {.id = "pgr", .caption = kTargetModes[3].menu, .category = "Mode", .tag = kTargetModes[3].value,
     .group = kTargetModeGroup, .handler = CommandHandler::gedm, .menu = "Mode1", .item = "PGR1",
     .change = &AppliesTag<command::targetMode>, .checked = &TargetModeIs,
     .enabling = EnablingCommand::TargetMode, .option = "--mode", .word = kTargetModes[3].word,
     .replay = 4},
    {.id = "pal_vexmoor", .caption = kPaletteNames[0], .category = "Palette", .tag = 1,
     .group = kPaletteGroup, .handler = CommandHandler::pal_vexmoor, .menu = "Palette1",
     .item = "Vexmoor1", .change = &AppliesTag<command::palette>, .checked = &PaletteIs,
     .option = "--palette", .word = kPaletteNames[0], .replay = 1},
    {.id = "pal_kestrix", .caption = kPaletteNames[6], .category = "Palette", .tag = 7,
     .group = kPaletteGroup, .handler = CommandHandler::pal_vexmoor, .menu = "Palette1",
     .item = "Kestrix1", .change = &AppliesTag<command::palette>, .checked = &PaletteIs,
     .option = "--palette", .word = kPaletteNames[6], .replay = 1},
    {.id = "pal_twr", .caption = kPaletteNames[1], .category = "Palette", .tag = 2,
     .group = kPaletteGroup, .handler = CommandHandler::pal_vexmoor, .menu = "Palette1",
     .item = "TWR1", .change = &AppliesTag<command::palette>, .checked = &PaletteIs,
     .option = "--palette", .word = kPaletteNames[1], .replay = 1},
    {.id = "pal_brennet", .caption = kPaletteNames[3], .category = "Palette", .tag = 4,
     .group = kPaletteGroup, .handler = CommandHandler::pal_vexmoor, .menu = "Palette1",
     .item = "Brennet1", .change = &AppliesTag<command::palette>, .checked = &PaletteIs,
     .option = "--palette", .word = kPaletteNames[3], .replay = 1},
    {.id = "pal_pellum", .caption = kPaletteNames[7], .category = "Palette", .tag = 8,
     .group = kPaletteGroup, .handler = CommandHandler::pal_vexmoor, .menu = "Palette1",
     .item = "Pellum1", .change = &AppliesTag<command::palette>, .checked = &PaletteIs,
     .option = "--palette", .word = kPaletteNames[7], .replay = 1},
    {.id = "pal_harrowin", .caption = kPaletteNames[4], .category = "Palette", .tag = 5,
     .group = kPaletteGroup, .handler = CommandHandler::pal_vexmoor, .menu = "Palette1",
     .item = "Harrowin1", .change = &AppliesTag<command::palette>, .checked = &PaletteIs,
     .option = "--palette", .word = kPaletteNames[4], .replay = 1},
    {.id = "pal_real", .caption = kPaletteNames[8], .category = "Palette", .tag = 9,
     .group = kPaletteGroup, .handler = CommandHandler::pal_vexmoor, .menu = "Palette1",
     .item = "Real1", .change = &AppliesTag<command::palette>, .checked = &PaletteIs,
     .option = "--palette", .word = kPaletteNames[8], .replay = 1},
    {.id = "pal_quillan", .caption = kPaletteNames[2], .category = "Palette", .tag = 3,
     .group = kPaletteGroup, .handler = CommandHandler::pal_vexmoor, .menu = "Palette1",
     .item = "Quillan1", .change = &AppliesTag<command::palette>, .checked = &PaletteIs,
     .option = "--palette", .word = kPaletteNames[2], .replay = 1},
    {.id = "pal_zenthor", .caption = kPaletteNames[5], .category = "Palette", .tag = 6,
     .group = kPaletteGroup, .handler = CommandHandler::pal_vexmoor, .menu = "Palette1",
     .item = "Zenthor1", .change = &AppliesTag<command::palette>, .checked = &PaletteIs,
     .option = "--palette", .word = kPaletteNames[5], .replay = 1},
    {.id = "difYUV", .caption = kDistances[0].menu, .category = "Distance",
     .tag = kDistances[0].value, .group = kDistanceGroup, .handler = CommandHandler::difYUV,
     .menu = "Colordistance1", .item = "YUV1", .change = &AppliesTag<command::distance>,
     .checked = &DistanceIs, .option = "--distance", .word = kDistances[0].word, .replay = 2},
    {.id = "difCIE", .caption = kDistances[1].menu, .category = "Distance",
     .tag = kDistances[1].value, .group = kDistanceGroup, .handler = CommandHandler::difYUV,
     .menu = "Colordistance1", .item = "CIE761", .change = &AppliesTag<command::distance>,
     .checked = &DistanceIs, .option = "--distance", .word = kDistances[1].word, .replay = 2},
    {.id = "difEUC", .caption = kDistances[2].menu, .category = "Distance",
     .tag = kDistances[2].value, .group = kDistanceGroup, .handler = CommandHandler::difYUV,
     .menu = "Colordistance1", .item = "Euclid1", .change = &AppliesTag<command::distance>,
     .checked = &DistanceIs, .option = "--distance", .word = kDistances[2].word, .replay = 2},
    {.id = "pal_save", .caption = "Save", .category = "Palette",
     .handler = CommandHandler::pal_save},
    {.id = "cpu6502", .caption = kCpus[0].menu, .category = "CPU", .group = kCpuGroup,
     .handler = CommandHandler::cpu6502, .menu = "CPU1", .item = "CPU65021",
     .change = &Applies<command::cpu6502>, .checked = &CpuIs<true>,
     .enabling = EnablingCommand::cpu6502, .option = "--cpu", .word = kCpus[0].word, .replay = 6},
    {.id = "cpu65816", .caption = kCpus[1].menu, .category = "CPU", .group = kCpuGroup,
     .handler = CommandHandler::cpu65816, .menu = "CPU1", .item = "CPU65816Rapidus1",
     .change = &Applies<command::cpu65816>, .checked = &CpuIs<false>,
     .enabling = EnablingCommand::cpu65816, .gate = CommandGate::cpu65816, .option = "--cpu",
     .word = kCpus[1].word, .replay = 6},
    {.id = "bkg_const", .caption = "Solid color", .category = "Background",
     .handler = CommandHandler::bkg_const, .menu = "Background1", .item = "Constant1",
     .change = &Applies<command::bkg_const>, .checked = &IsOn<&Settings::bkg_const>,
     .gate = CommandGate::bkg_const, .option = "--no-solid", .replay = 7},
    {.id = "raster_reload", .caption = "Restart at next line", .category = "Raster",
     .handler = CommandHandler::raster_reload, .menu = "Raster1",
     .item = "ReloadAllcolorregisteratnextline1", .change = &RestartAtNextLine,
     .checked = &IsOn<&Settings::raster_reload>, .gate = CommandGate::raster_reload,
     .enabledBy = "gr15", .refusal = {"Enable solid background color first",
     "Raster: Restart all color register at next line"}, .needs = "bkg_const",
     .option = "--restart", .replay = 9},
    {.id = "raster_predication", .caption = "Predication", .category = "Raster",
     .handler = CommandHandler::bkg_const, .menu = "Raster1", .item = "Predication1",
     .change = &Applies<command::raster_predication>,
     .checked = &IsOn<&Settings::raster_predication>, .gate = CommandGate::raster_predication,
     .option = "--predication", .replay = 8},
    {.id = "tune_3m", .caption = "+0 cycle", .category = "Tune", .tag = 1, .group = kTuneGroup,
     .handler = CommandHandler::tune_0, .menu = "Offset1", .item = "tune3m1",
     .change = &AppliesTag<command::tune>, .checked = &TuneIs, .gate = CommandGate::offsetMenu,
     .option = "--offset", .word = "0", .replay = 3},
    {.id = "tune_2m", .caption = "+1 cycle", .category = "Tune", .tag = 2, .group = kTuneGroup,
     .handler = CommandHandler::tune_0, .menu = "Offset1", .item = "tune2m1",
     .change = &AppliesTag<command::tune>, .checked = &TuneIs, .gate = CommandGate::offsetMenu,
     .option = "--offset", .word = "1", .replay = 3},
    {.id = "tune_1m", .caption = "+2 cycle", .category = "Tune", .tag = 3, .group = kTuneGroup,
     .handler = CommandHandler::tune_0, .menu = "Offset1", .item = "tune1m1",
     .change = &AppliesTag<command::tune>, .checked = &TuneIs, .gate = CommandGate::offsetMenu,
     .option = "--offset", .word = "2", .replay = 3},
    {.id = "tune_0", .caption = "+3 cycle", .category = "Tune", .tag = 4, .group = kTuneGroup,
     .handler = CommandHandler::tune_0, .menu = "Offset1", .item = "tune01",
     .change = &AppliesTag<command::tune>, .checked = &TuneIs, .gate = CommandGate::offsetMenu,
     .option = "--offset", .word = "3", .replay = 3},
    {.id = "tune_1p", .caption = "+4 cycle", .category = "Tune", .tag = 5, .group = kTuneGroup,
     .handler = CommandHandler::tune_0, .menu = "Offset1", .item = "tune1p1",
     .change = &AppliesTag<command::tune>, .checked = &TuneIs, .gate = CommandGate::offsetMenu,
     .option = "--offset", .word = "4", .replay = 3},
    {.id = "tune_2p", .caption = "+5 cycle", .category = "Tune", .tag = 6, .group = kTuneGroup,
     .handler = CommandHandler::tune_0, .menu = "Offset1", .item = "tune2p1",
     .change = &AppliesTag<command::tune>, .checked = &TuneIs, .gate = CommandGate::offsetMenu,
     .option = "--offset", .word = "5", .replay = 3},
    {.id = "automatic", .caption = "Auto", .category = "Tune", .handler = CommandHandler::bkg_const,
     .menu = "Offset1", .item = "Auto1", .hiddenItem = true, .change = &Applies<command::automatic>,
     .checked = &IsOn<&Settings::automatic>, .option = "--auto",
     .help = "choose the timing offset of every line (\"Auto\")", .replay = 10},
};
// clang-format on

// The command of action `id`, or none.
const Command* CommandById(std::string_view id);
// The command of radio group `group` with this tag, or none.
const Command* CommandByTag(int group, int tag);
// The command of `option` whose word is `word` in any case, or none.
const Command* CommandByWord(std::string_view option, std::string_view word);
// The command of a radio group that is checked under `s`.
const Command& CheckedInGroup(int group, const Settings& s);

// Whether `gate` is on in `enabled`, and what `changes` do to it.
bool IsEnabled(const Enabling& enabled, CommandGate gate);
std::optional<bool> ChangeOf(const EnablingChanges& changes, CommandGate gate);

// The commands a command line chose: at most one of each radio group, and switches.
class CommandChoices {
 public:
  // A later choice in the same radio group replaces the earlier one.
  void Choose(const Command& command);
  bool chosen(const Command& command) const;
  bool operator==(const CommandChoices&) const = default;

 private:
  std::array<bool, std::size(kCommands)> chosen_{};
};

// A command the replay refused: its change refused because `blocker` (the switch it needs)
// is off, or it was disabled by `blocker`, the last command that disabled it.
struct RefusedCommand {
  const Command* command;
  const Command* blocker;
  bool disabled;
};

// Applies `choices` to `s` as a window user could have given them: in the replay order, each
// radio group's chosen command (the one checked at start when none is chosen) and each chosen
// switch, each refused when the window would refuse or have disabled it at that point. Stops
// at the first refused command.
std::optional<RefusedCommand> ReplayCommands(const CommandChoices& choices, Settings& s);

}  // namespace chromaline::app
