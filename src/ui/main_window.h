#pragma once
// The main window: the source picture and its conversion side by side in a scrolling view, the
// setting menus, and the handlers that change a setting and convert the picture again. The
// window's Settings value is the one source of truth; the actions' checked states follow it.
// Opening a picture, the preparation panel, Refine, Export and the palette files are done
// beside it, by controllers that see it as a PictureWindow.

#include <QMainWindow>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "app/commands.h"
#include "app/parameters.h"
#include "app/run_request.h"
#include "convert/conversion_run.h"
#include "settings/enabling_rules.h"
#include "settings/settings.h"
#include "source/preview_bitmap.h"
#include "ui/dialogs.h"
#include "ui/picture_window.h"

class QAction;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QMenu;
class QMimeData;
class QProgressBar;

namespace chromaline::ui {

class PanelStatusBar;
class PaletteFiles;
class PictureOpening;
class PreparationControl;
class ViewRefine;
class WindowExport;
class StretchedImage;
class TScrollBox;

class TForm1 : public QMainWindow, private RunObserver, private PictureWindow {
  Q_OBJECT

 public:
  // Builds the window with every setting at its start value; `dialogs` defaults to Qt's own.
  explicit TForm1(std::unique_ptr<Dialogs> dialogs = nullptr, QWidget* parent = nullptr);
  ~TForm1() override;

  const Settings& settings() const override { return settings_; }
  // True while a chosen picture has not failed the checks.
  bool pictureLoaded() const override { return PictureLoaded; }
  // Runs that went as far as loading the picture, counted from the start.
  int conversionCount() const { return conversionCount_; }
  // True while Refine works on the window in view; its result will replace the one-pass one.
  bool refining() const;
  // True until every refine thread, also a cancelled one, has ended.
  bool refineBusy() const;
  // A picture named to the program, as a desktop passes it: opened as File opens it when the
  // loader takes it, else imported as "Import picture..." imports it. Done once the event loop
  // runs, as a drop is.
  void OpenNamed(const QString& file);

 public slots:
  // Both views black, the view scrolled to the top.
  void FormCreate();
  // Nothing of a run outlives it, so there is nothing left to release at the end.
  void FormDestroy();
  // File: the user picks a picture, which is converted from the top.
  void F1Click(QObject* caller);
  // "Palette file...": the user picks a palette file, which becomes the palette in use under
  // the file's name, and the picture is converted again. A file that cannot be used is
  // reported and changes nothing.
  void pal_fileExecute(QObject* caller);
  // Export...: asks for a base name and writes the window in view as BASE.mic, BASE.rcl,
  // BASE.mch, BASE_diff.bmp and BASE.png, asking before it replaces any of them. The window's
  // own output files, views and status stay as they are.
  void picture_exportExecute(QObject* caller);
  // "Import picture...": the user picks a picture of any format, which is prepared and opens
  // the preparation panel (ImportPicture).
  void picture_importExecute(QObject* caller);
  // "Preparation...": the preparation panel for the picture in view, starting from the
  // settings it was prepared with (the defaults for a picture loaded as it stands).
  void picture_preparationExecute(QObject* caller);

  // One conversion run; without retry the user picks the picture first. Runs only while a
  // handler holds the preview bitmap.
  void Convert(bool retry);
  // Converts the last chosen picture again with the current settings.
  void RerunConversion() override;
  // Opens `file` as File does once its dialog has chosen it: both views black, the view at the
  // top, one run. Every way of opening a picture other than the File dialog comes here.
  void OpenPicture(const QString& file) override;
  // Prepares `file` with the default settings and shows it from the top with the preparation
  // panel open: the picture the window converts until the panel is cancelled. A picture that
  // cannot be prepared is reported and changes nothing.
  void ImportPicture(const QString& file) override;
  void ImportPictureBytes(const QString& file, LivePreparation::Bytes bytes) override;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void SourceLoaded(const SourcePicture& picture, const PreviewBitmap& preview) override;
  QWidget* widget() override { return this; }
  Dialogs& dialogs() override { return *dialogs_; }
  CurrentPicture& picture() override { return picture_; }
  BackgroundStep& step() override { return *step_; }
  const PictureViews& views() const override { return views_; }

  void BuildWindow();
  void BuildActions();
  void BuildMenus();
  // "Palette file..." after the items of the Palette menu.
  void BuildPaletteFileItem();
  // The Picture menu after the setting menus; its Export is usable while a picture is loaded.
  void BuildPictureMenu();
  // "Import picture..." and "Preparation..." after Export.
  void BuildPreparationItems();
  void BuildHelpMenu();  // after every other menu: "About ChromaLine"
  // "Refine" and "Dither within registers", in the Picture menu: the items of the parameters
  // that no command of the setting menus sets.
  void BuildRefineItems();
  void BuildParameterItems();
  void AddParameterItem(const app::Parameter& p, std::size_t choice, QAction* item,
                        const QString& name);
  void SyncParameterItems();  // their checks from settings_
  // Ctrl+O for File and Ctrl+Q to close the window.
  void BuildShortcuts();
  void SetPictureLoaded(bool loaded);
  // The setting menus as a picture that has been chosen makes them, or as none does.
  void EnablePictureCommands() override;
  void DisablePictureCommands() override;
  // Runs a command of the table: its change, message and enabling rule, then a run.
  void Execute(const app::Command& command);
  QAction* Action(std::string_view name) const;
  // Applies `command` with its message and enabling rule: false when the command refused.
  bool RunCommand(const app::Command& command);
  // Enables and disables the other commands as `command` does under the current settings.
  void ApplyEnabling(EnablingCommand command);
  // Sets every checkable action's state from settings_, and the hidden items' from theirs.
  void SyncChecks();
  // File's steps with the picture `chosen` already, or asked for when there is none.
  void OpenFrom(const std::optional<QString>& chosen);
  // `answered`: `chosen` is the open dialog's answer already (none: cancelled).
  void ConvertChosen(bool retry, const std::optional<QString>& chosen, bool answered = false);
  RunResult RunCurrentPicture(Settings& settings);
  // `settings` are those the run converted with, for the texts.
  void ShowResult(const RunResult& result, const Settings& settings);
  void CancelRefine() override;
  void SetRefineChoices(RefineChoices choices) override;
  void ReportError(const std::exception& error) override;
  // A refused picture: its name in Label1, what it is in the first status panel, the rest
  // cleared, and the picture remembered for the offer to import it.
  void ShowRefused();

  std::unique_ptr<Dialogs> dialogs_;
  BackgroundStep* step_ = nullptr;
  Settings settings_;
  bool PictureLoaded = false;
  CurrentPicture picture_;
  std::unique_ptr<PreparationControl> preparation_;
  std::unique_ptr<PictureOpening> opening_;
  std::unique_ptr<WindowExport> export_;
  std::unique_ptr<PaletteFiles> paletteFiles_;
  // Held only while a handler runs a conversion.
  std::unique_ptr<PreviewBitmap> preview_;
  int conversionCount_ = 0;
  std::unique_ptr<ViewRefine> refine_;
  PictureViews views_;  // the widgets below, for the controllers

  TScrollBox* ScrollBox1 = nullptr;
  StretchedImage* src_img = nullptr;
  StretchedImage* Image1 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* start_hint = nullptr;  // over the empty source view: how to start
  PanelStatusBar* StatusBar1 = nullptr;
  QProgressBar* refine_progress = nullptr;  // in the status bar while Refine works
  QObject* ActionManager1 = nullptr;
  std::vector<QAction*> actions_;  // in the order of app::kCommands
  // The hidden menu items and the actions they forward to.
  std::vector<std::pair<QAction*, QAction*>> hiddenItems_;
  QMenu* Mode1 = nullptr;
  QMenu* Palette1 = nullptr;
  QMenu* CPU1 = nullptr;
  QMenu* Background1 = nullptr;
  QMenu* Raster1 = nullptr;
  QMenu* Offset1 = nullptr;
  QMenu* PictureMenu = nullptr;
  QAction* pal_file = nullptr;
  QAction* picture_export = nullptr;
  QAction* picture_import = nullptr;
  QAction* picture_preparation = nullptr;
  QAction* help_about = nullptr;
  // The Picture menu's items of parameters ("Refine", "Dither within registers") and the entry
  // each one chooses.
  struct ParameterItem {
    QAction* item;
    const app::Parameter* parameter;
    std::size_t choice;
  };
  std::vector<ParameterItem> parameterItems_;
};

}  // namespace chromaline::ui
