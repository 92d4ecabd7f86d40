// The window's commands: actions and menu items built from the command table, and the handlers
// that run a command through it and convert again.

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>
#include <iterator>
#include <map>

#include "app/commands.h"
#include "ui/form_tables.h"
#include "ui/main_window.h"

namespace chromaline::ui {
namespace {

QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

using Menus = std::map<std::string_view, QMenu*>;

void AddMenuItem(const MenuItemSpec& item, Menus& menus);

// The items of kMenuItems that go in front of `name`.
void AddItemsBefore(std::string_view name, Menus& menus) {
  for (const MenuItemSpec& item : kMenuItems) {
    if (item.before == name) AddMenuItem(item, menus);
  }
}

void AddMenuItem(const MenuItemSpec& item, Menus& menus) {
  AddItemsBefore(item.name, menus);
  QMenu* menu = menus.at(item.menu);
  switch (item.kind) {
    case ItemKind::Separator:
      menu->addSeparator()->setObjectName(ToQString(item.name));
      break;
    case ItemKind::Submenu: {
      QMenu* submenu = menu->addMenu(ToQString(item.caption));
      submenu->setObjectName(ToQString(item.name));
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
      QActionGroup*& group = groups[command.group];
      if (!group) group = new QActionGroup(ActionManager1);
      group->addAction(action);
    }
    connect(action, &QAction::triggered, this,
            [this, &command, action] { Execute(command.handler, action); });
    actions_.push_back(action);
  }
}

void TForm1::BuildMenus() {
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
    hiddenItems_.emplace_back(hidden, action);
  }
  for (const MenuItemSpec& item : kMenuItems) {
    if (item.before.empty() && item.kind != ItemKind::Submenu) AddMenuItem(item, menus);
  }
  Mode1 = menus.at("Mode1");
  Palette1 = menus.at("Palette1");
  CPU1 = menus.at("CPU1");
  Background1 = menus.at("Background1");
  Raster1 = menus.at("Raster1");
  Offset1 = menus.at("Offset1");
}

void TForm1::Execute(app::CommandHandler handler, QAction* action) {
  using Handler = void (TForm1::*)(QObject*);
  // In the order of app::CommandHandler.
  static constexpr Handler kHandlers[] = {
      &TForm1::pal_vexmoorExecute,   &TForm1::pal_saveExecute, &TForm1::bkg_constExecute,
      &TForm1::raster_reloadExecute, &TForm1::gr15Execute,     &TForm1::gr10Execute,
      &TForm1::gr9Execute,           &TForm1::gedmExecute,     &TForm1::cpu6502Execute,
      &TForm1::cpu65816Execute,      &TForm1::tune_0Execute,   &TForm1::difYUVExecute,
  };
  static_assert(std::size(kHandlers) == static_cast<std::size_t>(app::CommandHandler::difYUV) + 1);
  (this->*kHandlers[static_cast<std::size_t>(handler)])(action);
}

QAction* TForm1::Action(std::string_view name) const {
  for (std::size_t i = 0; i < actions_.size(); ++i) {
    if (app::kCommands[i].id == name) return actions_[i];
  }
  return nullptr;
}

const app::Command* TForm1::CommandOf(const QObject* caller) const {
  const auto it = std::find(actions_.begin(), actions_.end(), caller);
  if (it == actions_.end()) return nullptr;
  return &app::kCommands[static_cast<std::size_t>(it - actions_.begin())];
}

void TForm1::ApplyEnabling(EnablingCommand command) {
  const EnablingChanges changes = EnablingChangesOf(command, settings_);
  for (std::size_t i = 0; i < actions_.size(); ++i) {
    const app::CommandGate gate = app::kCommands[i].gate;
    // The Offset menu's state is the menu's; its commands stay enabled in it.
    if (gate == app::CommandGate::offsetMenu) continue;
    if (const std::optional<bool> on = app::ChangeOf(changes, gate)) actions_[i]->setEnabled(*on);
  }
  if (changes.offsetMenu) Offset1->setEnabled(*changes.offsetMenu);
}

void TForm1::SyncChecks() {
  for (std::size_t i = 0; i < actions_.size(); ++i) {
    const app::Command& command = app::kCommands[i];
    if (command.checked) actions_[i]->setChecked(command.checked(settings_, command.tag));
  }
  for (const auto& [hidden, action] : hiddenItems_) hidden->setChecked(action->isChecked());
  SyncRefineItems();
}

bool TForm1::RunCommand(const QObject* caller) {
  const app::Command* command = CommandOf(caller);
  if (!command || !command->change) return true;
  if (!command->change(settings_, command->tag)) {
    dialogs_->warning(this, ToQString(command->refusal.text), ToQString(command->refusal.caption));
    SyncChecks();
    return false;
  }
  if (!command->notice.text.empty()) {
    dialogs_->warning(this, ToQString(command->notice.text), ToQString(command->notice.caption));
  }
  if (command->enabling) ApplyEnabling(*command->enabling);
  return true;
}

void TForm1::pal_vexmoorExecute(QObject* caller) {
  RunCommand(caller);
  RerunConversion();
}

void TForm1::bkg_constExecute(QObject* caller) {
  // The scroll box calls this too; it runs no command.
  RunCommand(caller);
  SyncChecks();
  if (!PictureLoaded) return;
  RerunConversion();
}

void TForm1::raster_reloadExecute(QObject* caller) {
  if (RunCommand(caller)) RerunConversion();
}

void TForm1::tune_0Execute(QObject* caller) {
  RunCommand(caller);
  RerunConversion();
}

void TForm1::cpu6502Execute(QObject* caller) {
  RunCommand(caller);
  RerunConversion();
}

void TForm1::cpu65816Execute(QObject* caller) {
  RunCommand(caller);
  RerunConversion();
}

void TForm1::difYUVExecute(QObject* caller) {
  RunCommand(caller);
  RerunConversion();
}

void TForm1::gedmExecute(QObject* caller) {
  RunCommand(caller);
  RerunConversion();
}

void TForm1::gr15Execute(QObject* caller) {
  RunCommand(caller);
  RerunConversion();
}

void TForm1::gr10Execute(QObject* caller) {
  RunCommand(caller);
  RerunConversion();
}

void TForm1::gr9Execute(QObject* caller) {
  RunCommand(caller);
  RerunConversion();
}

}  // namespace chromaline::ui
