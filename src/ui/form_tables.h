#pragma once
// The window's menu tree around the command items: the setting menus, and the separators,
// submenus and hidden items between the items of the command table (app/commands.h), which
// places every command's own item.

#include <string_view>

namespace chromaline::ui {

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
  Separator,  // named `name`
  Submenu,    // a submenu named `name` with the caption `caption`, made for its first item
  Hidden,     // an invisible item captioned `caption`, bound to no command
};

struct MenuItemSpec {
  std::string_view menu;  // the menu that holds the item
  ItemKind kind;
  std::string_view name;
  std::string_view caption;
  std::string_view before;  // the item or submenu it goes in front of; empty: the menu's end
};

inline constexpr MenuItemSpec kMenuItems[] = {
    {"Mode1", ItemKind::Separator, "N3", "", "GED1"},
    {"Palette1", ItemKind::Separator, "N1", "", "Colordistance1"},
    {"Palette1", ItemKind::Submenu, "Colordistance1", "Color distance", ""},
    {"Palette1", ItemKind::Hidden, "Save1", "Save", ""},
    {"Offset1", ItemKind::Separator, "N2", "", "Auto1"},
};

}  // namespace chromaline::ui
