// The window's commands: actions and menu items built from the command table and the parameter
// registry, and the one way a command runs and converts again.

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>
#include <iterator>
#include <map>

#include "app/commands.h"
#include "app/parameters.h"
#include "ui/form_tables.h"
#include "ui/main_window.h"
#include "ui/palette_files.h"

namespace chromaline::ui {
namespace {

// A string_view need not end in a null character, so the length goes along with the pointer.
QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

using Menus = std::map<std::string_view, QMenu*>;

// Declared ahead because AddItemsBefore and AddMenuItem call each other.
void AddMenuItem(const MenuItemSpec& item, Menus& menus);

// The items of kMenuItems that go in front of `name`.
void AddItemsBefore(std::string_view name, Menus& menus) {
  for (const MenuItemSpec& item : kMenuItems) {
    if (item.before == name) AddMenuItem(item, menus);
  }
}

// Adds one table entry, after the entries that name it in `before`. The recursion resolves chains:
// if A goes before B and B before C, adding C yields A, B, C. The `before` links must therefore
// form no cycle, and each name must be non-empty, since an empty name would match every entry
// whose `before` is empty.
void AddMenuItem(const MenuItemSpec& item, Menus& menus) {
  AddItemsBefore(item.name, menus);
  // at() throws for an unknown name, so the parent menu has to be in `menus` before its items are
  // added.
  QMenu* menu = menus.at(item.menu);
  switch (item.kind) {
    case ItemKind::Separator:
      menu->addSeparator()->setObjectName(ToQString(item.name));
      break;
    case ItemKind::Submenu: {
      QMenu* submenu = menu->addMenu(ToQString(item.caption));
      submenu->setObjectName(ToQString(item.name));
      // Registered under its name so that later items and commands can use it as their menu.
      menus[item.name] = submenu;
      break;
    }
    case ItemKind::Hidden: {
      QAction* hidden = menu->addAction(ToQString(item.caption));
      hidden->setObjectName(ToQString(item.name));
      hidden->setVisible(false);
      break;
    }
  }
}

// The menu `name`; a submenu is made when its first item needs it.
QMenu* MenuNamed(std::string_view name, Menus& menus) {
  if (!menus.contains(name)) {
    for (const MenuItemSpec& item : kMenuItems) {
      if (item.kind == ItemKind::Submenu && item.name == name) AddMenuItem(item, menus);
    }
  }
  return menus.at(name);
}

}  // namespace

// Makes one action per command, in table order. The other methods rely on actions_[i] belonging to
// kCommands[i], so no command may be skipped or reordered here.
void TForm1::BuildActions() {
  ActionManager1 = new QObject(this);
  ActionManager1->setObjectName(QStringLiteral("ActionManager1"));
  std::map<int, QActionGroup*> groups;
  for (const app::Command& command : app::kCommands) {
    auto* action = new QAction(ToQString(command.caption), ActionManager1);
    action->setObjectName(ToQString(command.id));
    action->setData(command.tag);
    action->setProperty("tag", command.tag);
    action->setProperty("category", ToQString(command.category));
    action->setProperty("group", command.group);
    action->setCheckable(command.checked != nullptr);
    action->setChecked(command.checked && command.checked(settings_, command.tag));
    if (command.group != 0) {
      // The reference binds to the map's slot, which starts as null; the first command of a group
      // creates the QActionGroup there and later ones join it. The group is exclusive by default,
      // so checking one action unchecks the others.
      QActionGroup*& group = groups[command.group];
      if (!group) group = new QActionGroup(ActionManager1);
      group->addAction(action);
    }
    // The lambda refers to the table's element, not to the loop's variable. It hangs on triggered,
    // which setChecked does not emit, so syncing the check marks never runs a command.
    connect(action, &QAction::triggered, this, [this, &command] { Execute(command); });
    actions_.push_back(action);
  }
}

// Needs the actions from BuildActions. Commands are placed in table order, each after the entries
// that go before it, and the entries without a `before` follow at the end.
void TForm1::BuildMenus() {
  // File is a plain action in the menu bar, so a click calls F1Click directly instead of opening a
  // menu.
  auto* file = menuBar()->addAction(QStringLiteral("File"));
  file->setObjectName(QStringLiteral("F1"));
  connect(file, &QAction::triggered, this, [this, file] { F1Click(file); });

  Menus menus;
  for (const MenuSpec& spec : kSettingMenus) {
    QMenu* menu = menuBar()->addMenu(ToQString(spec.caption));
    menu->setObjectName(ToQString(spec.name));
    menus[spec.name] = menu;
  }
  for (std::size_t i = 0; i < actions_.size(); ++i) {
    const app::Command& command = app::kCommands[i];
    if (command.menu.empty()) continue;
    // The command needs a non-empty item name here, or every entry with an empty `before` would be
    // added at this point.
    AddItemsBefore(command.item, menus);
    QMenu* menu = MenuNamed(command.menu, menus);
    QAction* action = actions_[i];
    if (!command.hiddenItem) {
      menu->addAction(action);
      action->setProperty("menuItem", ToQString(command.item));
      continue;
    }
    // Hiding an action in Qt also disables it, so a hidden item is its own action that
    // forwards to the command's.
    QAction* hidden = menu->addAction(ToQString(command.caption));
    hidden->setObjectName(ToQString(command.item));
    hidden->setVisible(false);
    hidden->setCheckable(action->isCheckable());
    hidden->setChecked(action->isChecked());
    connect(hidden, &QAction::triggered, action, &QAction::trigger);
    // Remembered as a pair so that SyncChecks can copy the action's check mark to its hidden item.
    hiddenItems_.emplace_back(hidden, action);
  }
  for (const MenuItemSpec& item : kMenuItems) {
    // Submenus are left out because MenuNamed has made them when a command first needed them;
    // adding them again would show them twice.
    if (item.before.empty() && item.kind != ItemKind::Submenu) AddMenuItem(item, menus);
  }
  Mode1 = menus.at("Mode1");
  Palette1 = menus.at("Palette1");
  CPU1 = menus.at("CPU1");
  Background1 = menus.at("Background1");
  Raster1 = menus.at("Raster1");
  Offset1 = menus.at("Offset1");
}

// Saving the palette and a refused change both end without a conversion. A convertsOnlyLoaded
// command still changes the settings and check marks when no picture is loaded, and only the
// conversion is left out.
void TForm1::Execute(const app::Command& command) {
  if (command.savesPalette) {
    paletteFiles_->Save(settings_);
    return;
  }
  if (!RunCommand(command)) return;
  if (command.convertsOnlyLoaded) {
    SyncChecks();
    if (!PictureLoaded) return;
  }
  RerunConversion();
}

void TForm1::BuildParameterItems() {
  for (const app::Parameter& p : app::kParameters) {
    if (p.menu.empty()) continue;
    // The menu is found by the object name BuildMenus gave it, so BuildMenus has to run first.
    QMenu* menu = findChild<QMenu*>(ToQString(p.menu));
    if (p.kind != app::ParameterKind::Choice) {
      AddParameterItem(p, 0, menu->addAction(ToQString(p.caption)), ToQString(p.item));
      continue;
    }
    QMenu* submenu = menu->addMenu(ToQString(p.caption));
    submenu->setObjectName(ToQString(p.item));
    auto* group = new QActionGroup(submenu);
    for (std::size_t i = 0; i < app::ChoiceCount(p); ++i) {
      QAction* item = submenu->addAction(ToQString(app::ChoiceMenu(p, i)));
      group->addAction(item);
      AddParameterItem(p, i, item, ToQString(p.itemPrefix) + ToQString(app::ChoiceWord(p, i)));
    }
  }
}

// Registers a menu item for one parameter, or for one choice of it. A parameter of another kind
// passes 0 as `choice`, which SyncParameterItems ignores. `p` must be an element of a lasting
// table, as its address is kept.
void TForm1::AddParameterItem(const app::Parameter& p, std::size_t choice, QAction* item,
                              const QString& name) {
  item->setObjectName(name);
  item->setCheckable(true);
  parameterItems_.push_back({item, &p, choice});
  // Gives the new item its check mark from the settings; the item has to be checkable and in the
  // list by now.
  SyncParameterItems();
  connect(item, &QAction::triggered, this, [this, &p, choice] {
    app::Execute(p, choice, settings_);
    RerunConversion();
  });
}

void TForm1::SyncParameterItems() {
  for (const auto& [item, p, choice] : parameterItems_) {
    item->setChecked(p->kind == app::ParameterKind::Choice
                         ? app::CurrentChoice(*p, settings_) == choice
                         : app::IsOn(*p, settings_));
  }
}

QAction* TForm1::Action(std::string_view name) const {
  for (std::size_t i = 0; i < actions_.size(); ++i) {
    if (app::kCommands[i].id == name) return actions_[i];
  }
  return nullptr;
}

void TForm1::ApplyEnabling(EnablingCommand command) {
  const EnablingChanges changes = EnablingChangesOf(command, settings_);
  for (std::size_t i = 0; i < actions_.size(); ++i) {
    const app::CommandGate gate = app::kCommands[i].gate;
    // The Offset menu's state is the menu's; its commands stay enabled in it.
    if (gate == app::CommandGate::offsetMenu) continue;
    // The condition tests whether there is a change, not its value: an optional holding false
    // disables the action, while an empty one leaves it as it was.
    if (const std::optional<bool> on = app::ChangeOf(changes, gate)) actions_[i]->setEnabled(*on);
  }
  if (changes.offsetMenu) Offset1->setEnabled(*changes.offsetMenu);
}

void TForm1::SyncChecks() {
  for (std::size_t i = 0; i < actions_.size(); ++i) {
    const app::Command& command = app::kCommands[i];
    if (command.checked) actions_[i]->setChecked(command.checked(settings_, command.tag));
  }
  // Comes after the loop above, because the hidden items copy the marks just set there.
  for (const auto& [hidden, action] : hiddenItems_) hidden->setChecked(action->isChecked());
  SyncParameterItems();
}

// Returns whether the caller may go on to convert; a command without a change function always may.
bool TForm1::RunCommand(const app::Command& command) {
  if (!command.change) return true;
  if (!command.change(settings_, command.tag)) {
    dialogs_->warning(this, ToQString(command.refusal.text), ToQString(command.refusal.caption));
    // The click may already have altered the action's check mark, so a refusal sets the marks back
    // to what the settings say.
    SyncChecks();
    return false;
  }
  if (!command.notice.text.empty()) {
    dialogs_->warning(this, ToQString(command.notice.text), ToQString(command.notice.caption));
  }
  // Runs after the change, since the enabling is worked out from the new settings.
  if (command.enabling) ApplyEnabling(*command.enabling);
  return true;
}

}  // namespace chromaline::ui
