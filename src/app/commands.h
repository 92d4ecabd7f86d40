#pragma once
// The commands of the window's setting menus, each once: its action name, the change it applies
// to the settings, the enabled state it needs and the enabling rule it runs, its checked state,
// its menu item and its word on the command line. The parameter each one sets (parameters.h)
// gives its option; the window builds its actions and menus from this table and executes them
// through it, and the command-line tool replays the commands its options chose, so both follow
// the same rules.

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
  // The window converts again after it only while a picture is loaded (else every command's
  // run starts, which clears "Restart at next line" while "Solid color" is off).
  bool convertsOnlyLoaded = false;
  bool savesPalette = false;  // writes the palette in use instead of changing a setting
  // Its word among its option's values on the command line (parameters.h); none for a switch.
  std::string_view word{};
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
  return s.PixelMode == kPixelModes[Mode].value;
}
template <bool Is6502>
bool CpuIs(const Settings& s, int) {
  return s.cpu6502() == Is6502;
}

// In menu order; the command-line tool replays them in the order of their parameters' stages
// (parameters.h).
// clang-format off
inline constexpr Command kCommands[] = {
    {.id = "gr15", .caption = kPixelModes[0].menu, .category = "Mode", .group = kPixelGroup,
     .menu = "Mode1", .item = "Pixel2x1Graphics151", .change = &Applies<command::gr15>,
     .checked = &PixelModeIs<0>, .enabling = EnablingCommand::gr15, .word = kPixelModes[0].word},
    {.id = "gr10", .caption = kPixelModes[1].menu, .category = "Mode", .group = kPixelGroup,
     .menu = "Mode1", .item = "Pixel4x1Graphics101", .change = &Applies<command::gr10>,
     .checked = &PixelModeIs<1>, .enabling = EnablingCommand::gr10, .word = kPixelModes[1].word},
    {.id = "gr9", .caption = kPixelModes[2].menu, .category = "Mode", .group = kPixelGroup,
     .menu = "Mode1", .item = "Pixel4x116G1", .change = &Applies<command::gr9>,
     .checked = &PixelModeIs<2>, .enabling = EnablingCommand::gr9, .word = kPixelModes[2].word},
    {.id = "gedp", .caption = kTargetModes[0].menu, .category = "Mode",
     .tag = kTargetModes[0].value, .group = kTargetModeGroup, .menu = "Mode1", .item = "GED1",
     .change = &AppliesTag<command::targetMode>, .checked = &TargetModeIs,
     .enabling = EnablingCommand::TargetMode, .notice = {kGedPlusText, "GED+"},
     .word = kTargetModes[0].word},
    {.id = "dli", .caption = kTargetModes[1].menu, .category = "Mode", .tag = kTargetModes[1].value,
     .group = kTargetModeGroup, .menu = "Mode1", .item = "DLI1",
     .change = &AppliesTag<command::targetMode>, .checked = &TargetModeIs,
     .enabling = EnablingCommand::TargetMode, .word = kTargetModes[1].word},
    {.id = "gedm", .caption = kTargetModes[2].menu, .category = "Mode",
     .tag = kTargetModes[2].value, .group = kTargetModeGroup, .menu = "Mode1", .item = "GED2",
     .change = &AppliesTag<command::targetMode>, .checked = &TargetModeIs,
     .enabling = EnablingCommand::TargetMode, .word = kTargetModes[2].word},
    {.id = "pgr", .caption = kTargetModes[3].menu, .category = "Mode", .tag = kTargetModes[3].value,
     .group = kTargetModeGroup, .menu = "Mode1", .item = "PGR1",
     .change = &AppliesTag<command::targetMode>, .checked = &TargetModeIs,
     .enabling = EnablingCommand::TargetMode, .word = kTargetModes[3].word},
    {.id = "pal_vexmoor", .caption = kPaletteNames[0], .category = "Palette", .tag = 1,
     .group = kPaletteGroup, .menu = "Palette1", .item = "Vexmoor1",
     .change = &AppliesTag<command::palette>, .checked = &PaletteIs, .word = kPaletteNames[0]},
    {.id = "pal_kestrix", .caption = kPaletteNames[6], .category = "Palette", .tag = 7,
     .group = kPaletteGroup, .menu = "Palette1", .item = "Kestrix1",
     .change = &AppliesTag<command::palette>, .checked = &PaletteIs, .word = kPaletteNames[6]},
    {.id = "pal_twr", .caption = kPaletteNames[1], .category = "Palette", .tag = 2,
     .group = kPaletteGroup, .menu = "Palette1", .item = "TWR1",
     .change = &AppliesTag<command::palette>, .checked = &PaletteIs, .word = kPaletteNames[1]},
    {.id = "pal_brennet", .caption = kPaletteNames[3], .category = "Palette", .tag = 4,
     .group = kPaletteGroup, .menu = "Palette1", .item = "Brennet1",
     .change = &AppliesTag<command::palette>, .checked = &PaletteIs, .word = kPaletteNames[3]},
    {.id = "pal_pellum", .caption = kPaletteNames[7], .category = "Palette", .tag = 8,
     .group = kPaletteGroup, .menu = "Palette1", .item = "Pellum1",
     .change = &AppliesTag<command::palette>, .checked = &PaletteIs, .word = kPaletteNames[7]},
    {.id = "pal_harrowin", .caption = kPaletteNames[4], .category = "Palette", .tag = 5,
     .group = kPaletteGroup, .menu = "Palette1", .item = "Harrowin1",
     .change = &AppliesTag<command::palette>, .checked = &PaletteIs, .word = kPaletteNames[4]},
    {.id = "pal_real", .caption = kPaletteNames[8], .category = "Palette", .tag = 9,
     .group = kPaletteGroup, .menu = "Palette1", .item = "Real1",
     .change = &AppliesTag<command::palette>, .checked = &PaletteIs, .word = kPaletteNames[8]},
    {.id = "pal_quillan", .caption = kPaletteNames[2], .category = "Palette", .tag = 3,
     .group = kPaletteGroup, .menu = "Palette1", .item = "Quillan1",
     .change = &AppliesTag<command::palette>, .checked = &PaletteIs, .word = kPaletteNames[2]},
    {.id = "pal_zenthor", .caption = kPaletteNames[5], .category = "Palette", .tag = 6,
     .group = kPaletteGroup, .menu = "Palette1", .item = "Zenthor1",
     .change = &AppliesTag<command::palette>, .checked = &PaletteIs, .word = kPaletteNames[5]},
    {.id = "difYUV", .caption = kDistances[0].menu, .category = "Distance",
     .tag = kDistances[0].value, .group = kDistanceGroup, .menu = "Colordistance1", .item = "YUV1",
     .change = &AppliesTag<command::distance>, .checked = &DistanceIs, .word = kDistances[0].word},
    {.id = "difCIE", .caption = kDistances[1].menu, .category = "Distance",
     .tag = kDistances[1].value, .group = kDistanceGroup, .menu = "Colordistance1",
     .item = "CIE761", .change = &AppliesTag<command::distance>, .checked = &DistanceIs,
     .word = kDistances[1].word},
    {.id = "difEUC", .caption = kDistances[2].menu, .category = "Distance",
     .tag = kDistances[2].value, .group = kDistanceGroup, .menu = "Colordistance1",
     .item = "Euclid1", .change = &AppliesTag<command::distance>, .checked = &DistanceIs,
     .word = kDistances[2].word},
    {.id = "pal_save", .caption = "Save", .category = "Palette", .savesPalette = true},
    {.id = "cpu6502", .caption = kCpus[0].menu, .category = "CPU", .group = kCpuGroup,
     .menu = "CPU1", .item = "CPU65021", .change = &Applies<command::cpu6502>,
     .checked = &CpuIs<true>, .enabling = EnablingCommand::cpu6502, .word = kCpus[0].word},
    {.id = "cpu65816", .caption = kCpus[1].menu, .category = "CPU", .group = kCpuGroup,
     .menu = "CPU1", .item = "CPU65816Rapidus1", .change = &Applies<command::cpu65816>,
     .checked = &CpuIs<false>, .enabling = EnablingCommand::cpu65816, .gate = CommandGate::cpu65816,
     .word = kCpus[1].word},
    {.id = "bkg_const", .caption = "Solid color", .category = "Background", .menu = "Background1",
     .item = "Constant1", .change = &Applies<command::bkg_const>,
     .checked = &IsOn<&Settings::bkg_const>, .gate = CommandGate::bkg_const,
     .convertsOnlyLoaded = true},
    {.id = "raster_reload", .caption = "Restart at next line", .category = "Raster",
     .menu = "Raster1", .item = "ReloadAllcolorregisteratnextline1", .change = &RestartAtNextLine,
     .checked = &IsOn<&Settings::raster_reload>, .gate = CommandGate::raster_reload,
     .enabledBy = "gr15", .refusal = {"Enable solid background color first",
                                      "Raster: Restart all color register at next line"},
     .needs = "bkg_const"},
    {.id = "raster_predication", .caption = "Predication", .category = "Raster", .menu = "Raster1",
     .item = "Predication1", .change = &Applies<command::raster_predication>,
     .checked = &IsOn<&Settings::raster_predication>, .gate = CommandGate::raster_predication,
     .convertsOnlyLoaded = true},
    {.id = "tune_3m", .caption = "+0 cycle", .category = "Tune", .tag = 1, .group = kTuneGroup,
     .menu = "Offset1", .item = "tune3m1", .change = &AppliesTag<command::tune>, .checked = &TuneIs,
     .gate = CommandGate::offsetMenu, .word = "0"},
    {.id = "tune_2m", .caption = "+1 cycle", .category = "Tune", .tag = 2, .group = kTuneGroup,
     .menu = "Offset1", .item = "tune2m1", .change = &AppliesTag<command::tune>, .checked = &TuneIs,
     .gate = CommandGate::offsetMenu, .word = "1"},
    {.id = "tune_1m", .caption = "+2 cycle", .category = "Tune", .tag = 3, .group = kTuneGroup,
     .menu = "Offset1", .item = "tune1m1", .change = &AppliesTag<command::tune>, .checked = &TuneIs,
     .gate = CommandGate::offsetMenu, .word = "2"},
    {.id = "tune_0", .caption = "+3 cycle", .category = "Tune", .tag = 4, .group = kTuneGroup,
     .menu = "Offset1", .item = "tune01", .change = &AppliesTag<command::tune>, .checked = &TuneIs,
     .gate = CommandGate::offsetMenu, .word = "3"},
    {.id = "tune_1p", .caption = "+4 cycle", .category = "Tune", .tag = 5, .group = kTuneGroup,
     .menu = "Offset1", .item = "tune1p1", .change = &AppliesTag<command::tune>, .checked = &TuneIs,
     .gate = CommandGate::offsetMenu, .word = "4"},
    {.id = "tune_2p", .caption = "+5 cycle", .category = "Tune", .tag = 6, .group = kTuneGroup,
     .menu = "Offset1", .item = "tune2p1", .change = &AppliesTag<command::tune>, .checked = &TuneIs,
     .gate = CommandGate::offsetMenu, .word = "5"},
    {.id = "automatic", .caption = "Auto", .category = "Tune", .menu = "Offset1", .item = "Auto1",
     .hiddenItem = true, .change = &Applies<command::automatic>,
     .checked = &IsOn<&Settings::automatic>, .convertsOnlyLoaded = true},
};
// clang-format on

// The command of action `id`, or none.
const Command* CommandById(std::string_view id);
// The command of radio group `group` with this tag, or none.
const Command* CommandByTag(int group, int tag);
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
