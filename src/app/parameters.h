#pragma once
// Every value a user can set, once: where it lives in the settings, its words and texts (read
// from the choice tables), the window commands or Picture-menu items that set it, its
// command-line option and help, and when a command line's replay applies it. The window builds
// its commands and items from it, the tool its value options and their replay, and the tests
// their valid configurations; `Execute` applies any of them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "app/commands.h"
#include "settings/settings.h"

namespace chromaline::app {

// When a command line's values are applied: in this order, as a window user could have given
// them ("Solid color" before "Restart at next line" and "Predication", whose rules read it).
enum class Stage {
  palette,
  distance,
  offset,
  targetMode,
  pixelMode,
  cpu,
  solid,
  predication,
  restart,
  automatic,
  asParsed,  // applied where the command line gives it, outside the replay
};

enum class ParameterKind {
  Choice,            // one entry of a choice table
  Switch,            // on or off
  SwitchWithNumber,  // on or off, and on with a number of its own (Refine and its effort)
  Number,            // a whole number
};

// A choice table seen through its entries' words, menu texts and values.
struct ChoiceTable {
  std::size_t size = 0;
  std::string_view (*word)(std::size_t) = nullptr;
  std::string_view (*menu)(std::size_t) = nullptr;
  std::uint64_t (*value)(std::size_t) = nullptr;
};

// The view of a table of settings/choices.h, or of a table of names (a name is its own word
// and menu text, and entry i stands for number i + 1).
template <const auto& Table>
constexpr ChoiceTable TableOf() {
  using Entry = typename std::remove_cvref_t<decltype(Table)>::value_type;
  if constexpr (std::is_same_v<Entry, std::string_view>) {
    return {Table.size(), [](std::size_t i) { return Table[i]; },
            [](std::size_t i) { return Table[i]; },
            [](std::size_t i) { return std::uint64_t{i + 1}; }};
  } else {
    return {Table.size(), [](std::size_t i) { return Table[i].word; },
            [](std::size_t i) { return Table[i].menu; },
            [](std::size_t i) { return static_cast<std::uint64_t>(Table[i].value); }};
  }
}

struct Parameter {
  std::string_view id{};
  ParameterKind kind = ParameterKind::Choice;
  Stage stage = Stage::asParsed;
  ChoiceTable choices{};  // a choice's table; none where its commands hold the words
  // Its commands of the setting menus (commands.h): a choice's radio group, a switch's command.
  int group = 0;
  std::string_view command{};
  // A value no command of the setting menus sets has items of its own in `menu`: a switch the
  // item `item` captioned `caption`, a choice a submenu `item` captioned `caption` whose items
  // are named `itemPrefix` + word and captioned with the menu texts.
  std::string_view menu{};
  std::string_view item{};
  std::string_view caption{};
  std::string_view itemPrefix{};
  // Its place in the settings where no command sets it.
  bool Settings::*flag = nullptr;
  std::uint8_t Settings::*byte = nullptr;
  std::uint64_t Settings::*number = nullptr;
  // The command line: the option's names, its value's name in the help (empty: the words,
  // "4|9|16"), the help (empty for a choice: the menu texts; a choice's start word follows),
  // the value's name in a refusal and what it accepts (empty: "choose from" the words).
  std::string_view option{};
  std::string_view valueName{};
  std::string_view help{};
  std::string_view what{};
  std::string_view accepted{};
  bool numberWords = false;     // the words are whole numbers and read as numbers ("03" is 3)
  std::string_view negation{};  // a switch's option that turns it off, with its help
  std::string_view negationHelp{};
  std::uint64_t most = 0;  // a number's largest value
};

inline constexpr std::uint64_t kMostRefineEffort = 1'000'000'000'000;

// In the order of the tool's help.
// clang-format off
inline constexpr Parameter kParameters[] = {
    {.id = "pixel_mode", .stage = Stage::pixelMode, .choices = TableOf<kPixelModes>(),
     .group = kPixelGroup, .option = "--colors,--colours", .what = "colour count"},
    {.id = "target_mode", .stage = Stage::targetMode, .choices = TableOf<kTargetModes>(),
     .group = kTargetModeGroup, .option = "--mode", .help = "target mode", .what = "mode"},
    {.id = "cpu", .stage = Stage::cpu, .choices = TableOf<kCpus>(), .group = kCpuGroup,
     .option = "--cpu", .help = "CPU", .what = "cpu"},
    {.id = "offset", .stage = Stage::offset, .group = kTuneGroup, .option = "--offset",
     .valueName = "0..5", .help = "timing offset in cycles", .what = "offset",
     .accepted = "choose from 0 to 5", .numberWords = true},
    {.id = "distance", .stage = Stage::distance, .choices = TableOf<kDistances>(),
     .group = kDistanceGroup, .option = "--distance", .help = "colour distance",
     .what = "distance"},
    {.id = "palette", .stage = Stage::palette, .choices = TableOf<kPaletteNames>(),
     .group = kPaletteGroup, .option = "--palette", .valueName = "NAME", .help = "Atari palette",
     .what = "palette"},
    {.id = "solid", .kind = ParameterKind::Switch, .stage = Stage::solid, .command = "bkg_const",
     .option = "--no-solid"},
    {.id = "restart", .kind = ParameterKind::Switch, .stage = Stage::restart,
     .command = "raster_reload", .option = "--restart"},
    {.id = "predication", .kind = ParameterKind::Switch, .stage = Stage::predication,
     .command = "raster_predication", .option = "--predication"},
    {.id = "automatic", .kind = ParameterKind::Switch, .stage = Stage::automatic,
     .command = "automatic", .option = "--auto",
     .help = "choose the timing offset of every line (\"Auto\")"},
    {.id = "refine", .kind = ParameterKind::SwitchWithNumber, .menu = "picture_menu",
     .item = "picture_refine", .caption = "Refine", .flag = &Settings::refine,
     .number = &Settings::refineEffort, .option = "--refine", .valueName = "N",
     .help = "search the register schedule for a closer picture, scoring N register sets",
     .what = "refine effort", .negation = "--no-refine",
     .negationHelp = "no Refine, under a --look too (as --refine=0)", .most = kMostRefineEffort},
    {.id = "refine_effort", .kind = ParameterKind::Number, .number = &Settings::refineEffort,
     .option = "--refine-effort", .valueName = "N", .help = "--refine, scoring N register sets",
     .what = "refine effort", .most = kMostRefineEffort},
    {.id = "register_dither", .choices = TableOf<kRegisterDithers>(), .menu = "picture_menu",
     .item = "dither_menu", .caption = "Dither within registers", .itemPrefix = "dither_",
     .byte = &Settings::ditherRegisters, .option = "--dither-registers",
     .help = "dither each segment's pixels among its registers", .what = "dither"},
};
// clang-format on

// The parameter `id`, or none.
const Parameter* ParameterById(std::string_view id);
// The parameter a command of the setting menus sets.
const Parameter* ParameterOf(const Command& command);  // none for "Save"
// The option's first name: "--colors".
std::string_view OptionName(const Parameter& p);

// A choice's entries: their number, and each one's word and menu text (from its table, or from
// its commands where it has none).
std::size_t ChoiceCount(const Parameter& p);
std::string_view ChoiceWord(const Parameter& p, std::size_t choice);
std::string_view ChoiceMenu(const Parameter& p, std::size_t choice);
// The entry whose word is `word` in any case (a number for number words), or none.
std::optional<std::size_t> ChoiceByWord(const Parameter& p, std::string_view word);
// The entry the settings hold.
std::size_t CurrentChoice(const Parameter& p, const Settings& s);
// The command of the setting menus that chooses entry `choice`, or none.
const Command* CommandOfChoice(const Parameter& p, std::size_t choice);
// Whether a switch is on.
bool IsOn(const Parameter& p, const Settings& s);

// The command of the setting menus that `option` chooses with `word` (in any case; empty for a
// switch), or none.
const Command* CommandByWord(std::string_view option, std::string_view word);

// The help of its option, with the start value where it has one.
std::string HelpText(const Parameter& p);

// Applies `value` of `p` to `s` as the window does: a choice's entry (by its place in the
// table), a switch toggled (`value` unread), a number set. A command's change may refuse
// (false, nothing else changes).
bool Execute(const Parameter& p, std::uint64_t value, Settings& s);

// The command of the setting menus that applies `value` of `p`, or none.
const Command* CommandOfValue(const Parameter& p, std::uint64_t value);

// Values applied one after another as a window user applies them: a value whose command the
// enabling rules have disabled by then is not applied, and each command's rule is applied after
// it. Whatever it leaves is a setting the window can reach.
class WindowSession {
 public:
  // False when the value's command is disabled or refuses (nothing changes).
  bool Execute(const Parameter& p, std::uint64_t value, Settings& s);
  const Enabling& enabled() const { return enabled_; }

 private:
  Enabling enabled_;
};

}  // namespace chromaline::app
