#pragma once
// The window's actions and its menu tree as data; the window builds both from these tables.
// Captions and tags of the setting choices come from the tables that the tool and the status
// line share.

#include <iterator>
#include <string_view>

#include "colour/palettes.h"
#include "settings/choices.h"

namespace chromaline::ui {

// The handler an action runs; one handler may serve a whole group.
enum class Handler {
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

struct ActionSpec {
  std::string_view name;
  std::string_view caption;
  std::string_view category;
  int tag;
  int group;  // radio group; 0 toggles on its own
  bool checked;
  bool checkable;
  Handler handler;
};

// Radio group numbers.
inline constexpr int kPaletteGroup = 2;
inline constexpr int kTargetModeGroup = 3;
inline constexpr int kTuneGroup = 4;
inline constexpr int kCpuGroup = 5;
inline constexpr int kDistanceGroup = 6;
inline constexpr int kPixelGroup = 7;

inline constexpr ActionSpec kActions[] = {
    {"pal_vexmoor", kPaletteNames[0], "Palette", 1, 2, false, true, Handler::pal_vexmoor},
    {"pal_twr", kPaletteNames[1], "Palette", 2, 2, true, true, Handler::pal_vexmoor},
    {"pal_quillan", kPaletteNames[2], "Palette", 3, 2, false, true, Handler::pal_vexmoor},
    {"pal_brennet", kPaletteNames[3], "Palette", 4, 2, false, true, Handler::pal_vexmoor},
    {"pal_harrowin", kPaletteNames[4], "Palette", 5, 2, false, true, Handler::pal_vexmoor},
    {"pal_zenthor", kPaletteNames[5], "Palette", 6, 2, false, true, Handler::pal_vexmoor},
    {"pal_kestrix", kPaletteNames[6], "Palette", 7, 2, false, true, Handler::pal_vexmoor},
    {"pal_pellum", kPaletteNames[7], "Palette", 8, 2, false, true, Handler::pal_vexmoor},
    {"pal_real", kPaletteNames[8], "Palette", 9, 2, false, true, Handler::pal_vexmoor},
    {"pal_save", "Save", "Palette", 0, 0, false, false, Handler::pal_save},
    {"bkg_const", "Solid color", "Background", 0, 0, true, true, Handler::bkg_const},
    {"raster_reload", "Restart at next line", "Raster", 0, 0, false, true, Handler::raster_reload},
    {"raster_predication", "Predication", "Raster", 0, 0, false, true, Handler::bkg_const},
    {"gr15", kPixelModes[0].menu, "Mode", 0, 7, true, true, Handler::gr15},
    {"gr10", kPixelModes[1].menu, "Mode", 0, 7, false, true, Handler::gr10},
    {"gr9", kPixelModes[2].menu, "Mode", 0, 7, false, true, Handler::gr9},
    {"gedp", kTargetModes[0].menu, "Mode", kTargetModes[0].value, 3, false, true, Handler::gedm},
    {"dli", kTargetModes[1].menu, "Mode", kTargetModes[1].value, 3, false, true, Handler::gedm},
    {"gedm", kTargetModes[2].menu, "Mode", kTargetModes[2].value, 3, true, true, Handler::gedm},
    {"pgr", kTargetModes[3].menu, "Mode", kTargetModes[3].value, 3, false, true, Handler::gedm},
    {"cpu6502", kCpus[0].menu, "CPU", 0, 5, true, true, Handler::cpu6502},
    {"cpu65816", kCpus[1].menu, "CPU", 0, 5, false, true, Handler::cpu65816},
    {"tune_3m", "+0 cycle", "Tune", 1, 4, true, true, Handler::tune_0},
    {"tune_2m", "+1 cycle", "Tune", 2, 4, false, true, Handler::tune_0},
    {"tune_1m", "+2 cycle", "Tune", 3, 4, false, true, Handler::tune_0},
    {"tune_0", "+3 cycle", "Tune", 4, 4, false, true, Handler::tune_0},
    {"tune_1p", "+4 cycle", "Tune", 5, 4, false, true, Handler::tune_0},
    {"tune_2p", "+5 cycle", "Tune", 6, 4, false, true, Handler::tune_0},
    {"automatic", "Auto", "Tune", 0, 0, false, true, Handler::bkg_const},
    {"difYUV", kDistances[0].menu, "Distance", kDistances[0].value, 6, true, true, Handler::difYUV},
    {"difCIE", kDistances[1].menu, "Distance", kDistances[1].value, 6, false, true,
     Handler::difYUV},
    {"difEUC", kDistances[2].menu, "Distance", kDistances[2].value, 6, false, true,
     Handler::difYUV},
};
static_assert(std::size(kActions) == 32);

struct MenuSpec {
  std::string_view name;
  std::string_view caption;
};

// The setting menus of the menu bar, in order after the File command.
inline constexpr MenuSpec kSettingMenus[] = {
    {"Mode1", "Mode"},     {"Palette1", "Palette"}, {"CPU1", "CPU"}, {"Background1", "Background"},
    {"Raster1", "Raster"}, {"Offset1", "Offset"},
};

enum class ItemKind {
  Action,     // shows `target`, an action of kActions
  Separator,  // named `name`
  Submenu,    // a submenu named `name` with the caption `target`
  Hidden,     // an invisible item captioned `target`; `bound` names the action it triggers
};

struct MenuItemSpec {
  std::string_view menu;  // the menu or submenu that holds the item
  ItemKind kind;
  std::string_view name;
  std::string_view target;
  std::string_view bound = {};
};

// Every item in menu order; a submenu is listed before its own items.
inline constexpr MenuItemSpec kMenuItems[] = {
    {"Mode1", ItemKind::Action, "Pixel2x1Graphics151", "gr15"},
    {"Mode1", ItemKind::Action, "Pixel4x1Graphics101", "gr10"},
    {"Mode1", ItemKind::Action, "Pixel4x116G1", "gr9"},
    {"Mode1", ItemKind::Separator, "N3", ""},
    {"Mode1", ItemKind::Action, "GED1", "gedp"},
    {"Mode1", ItemKind::Action, "DLI1", "dli"},
    {"Mode1", ItemKind::Action, "GED2", "gedm"},
    {"Mode1", ItemKind::Action, "PGR1", "pgr"},
    {"Palette1", ItemKind::Action, "Vexmoor1", "pal_vexmoor"},
    {"Palette1", ItemKind::Action, "Kestrix1", "pal_kestrix"},
    {"Palette1", ItemKind::Action, "TWR1", "pal_twr"},
    {"Palette1", ItemKind::Action, "Brennet1", "pal_brennet"},
    {"Palette1", ItemKind::Action, "Pellum1", "pal_pellum"},
    {"Palette1", ItemKind::Action, "Harrowin1", "pal_harrowin"},
    {"Palette1", ItemKind::Action, "Real1", "pal_real"},
    {"Palette1", ItemKind::Action, "Quillan1", "pal_quillan"},
    {"Palette1", ItemKind::Action, "Zenthor1", "pal_zenthor"},
    {"Palette1", ItemKind::Separator, "N1", ""},
    {"Palette1", ItemKind::Submenu, "Colordistance1", "Color distance"},
    {"Colordistance1", ItemKind::Action, "YUV1", "difYUV"},
    {"Colordistance1", ItemKind::Action, "CIE761", "difCIE"},
    {"Colordistance1", ItemKind::Action, "Euclid1", "difEUC"},
    {"Palette1", ItemKind::Hidden, "Save1", "Save"},
    {"CPU1", ItemKind::Action, "CPU65021", "cpu6502"},
    {"CPU1", ItemKind::Action, "CPU65816Rapidus1", "cpu65816"},
    {"Background1", ItemKind::Action, "Constant1", "bkg_const"},
    {"Raster1", ItemKind::Action, "ReloadAllcolorregisteratnextline1", "raster_reload"},
    {"Raster1", ItemKind::Action, "Predication1", "raster_predication"},
    {"Offset1", ItemKind::Action, "tune3m1", "tune_3m"},
    {"Offset1", ItemKind::Action, "tune2m1", "tune_2m"},
    {"Offset1", ItemKind::Action, "tune1m1", "tune_1m"},
    {"Offset1", ItemKind::Action, "tune01", "tune_0"},
    {"Offset1", ItemKind::Action, "tune1p1", "tune_1p"},
    {"Offset1", ItemKind::Action, "tune2p1", "tune_2p"},
    {"Offset1", ItemKind::Separator, "N2", ""},
    {"Offset1", ItemKind::Hidden, "Auto1", "Auto", "automatic"},
};

}  // namespace chromaline::ui
