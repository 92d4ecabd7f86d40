#include "ui/main_window.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QShortcut>
#include <exception>
#include <map>
#include <utility>

#include "app/run_request.h"
#include "colour/palettes.h"
#include "report/status_texts.h"
#include "ui/file_paths.h"
#include "ui/palette_files.h"
#include "ui/panel_status_bar.h"
#include "ui/picture_opening.h"
#include "ui/preparation_control.h"
#include "ui/scroll_box.h"
#include "ui/stretched_image.h"
#include "ui/view_refine.h"
#include "ui/window_export.h"
#include "ui/window_layout.h"

namespace chromaline::ui {
namespace {

constexpr std::string_view kReloadRefusedText = "Enable solid background color first";
constexpr std::string_view kReloadRefusedCaption =
    "Raster: Restart all color register at next line";
constexpr std::string_view kGedPlusCaption = "GED+";

QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

int TagOf(const QObject* caller) { return caller ? caller->property("tag").toInt() : 0; }

// The number of the built-in palette in use, 0 while a palette file's is. A file may carry a
// built-in palette's name, so the colours decide.
int BuiltinPaletteInUse(const Settings& s) {
  const int number = PaletteNumberByName(s.PaletteName);
  return number != 0 && s.CurrentPalette == BuiltinPalette(number) ? number : 0;
}

// Creates the preview bitmap for one run and releases it when the handler returns, also after
// an error.
class ScopedPreview {
 public:
  explicit ScopedPreview(std::unique_ptr<PreviewBitmap>& slot) : slot_(slot) {
    slot_ = std::make_unique<PreviewBitmap>();
  }
  ~ScopedPreview() { slot_.reset(); }
  ScopedPreview(const ScopedPreview&) = delete;
  ScopedPreview& operator=(const ScopedPreview&) = delete;

 private:
  std::unique_ptr<PreviewBitmap>& slot_;
};

}  // namespace

TForm1::TForm1(std::unique_ptr<Dialogs> dialogs, QWidget* parent)
    : QMainWindow(parent), dialogs_(dialogs ? std::move(dialogs) : std::make_unique<QtDialogs>()) {
  BuildWindow();
  PictureWindow& window = *this;
  preparation_ = std::make_unique<PreparationControl>(window);
  opening_ = std::make_unique<PictureOpening>(window);
  refine_ = std::make_unique<ViewRefine>(window, refine_progress);
  export_ = std::make_unique<WindowExport>(window);
  paletteFiles_ = std::make_unique<PaletteFiles>(window);
  BuildActions();
  BuildMenus();
  BuildPaletteFileItem();
  for (const MenuSpec& menu : kSettingMenus) {
    findChild<QMenu*>(ToQString(menu.name))->setEnabled(false);
  }
  BuildPictureMenu();
  BuildPreparationItems();
  BuildRefineItems();
  BuildShortcuts();
  FormCreate();
}

TForm1::~TForm1() {
  // The panel and the refine go first: they report to this window, whose members are about
  // to go.
  preparation_.reset();
  refine_.reset();
  FormDestroy();
}

void TForm1::BuildWindow() {
  const WindowWidgets widgets = BuildWindowWidgets(*this);
  views_ = widgets.views;
  ScrollBox1 = views_.scrollBox;
  src_img = views_.source;
  Image1 = views_.output;
  Label1 = views_.inputLabel;
  Label2 = views_.outputLabel;
  start_hint = views_.startHint;
  StatusBar1 = views_.statusBar;
  refine_progress = widgets.refineProgress;
  connect(ScrollBox1, &TScrollBox::userScrolled, this, [this] { bkg_constExecute(ScrollBox1); });
}

void TForm1::BuildActions() {
  ActionManager1 = new QObject(this);
  ActionManager1->setObjectName(QStringLiteral("ActionManager1"));
  std::map<int, QActionGroup*> groups;
  for (const ActionSpec& spec : kActions) {
    auto* action = new QAction(ToQString(spec.caption), ActionManager1);
    action->setObjectName(ToQString(spec.name));
    action->setData(spec.tag);
    action->setProperty("tag", spec.tag);
    action->setProperty("category", ToQString(spec.category));
    action->setProperty("group", spec.group);
    action->setCheckable(spec.checkable);
    action->setChecked(spec.checked);
    if (spec.group != 0) {
      QActionGroup*& group = groups[spec.group];
      if (!group) group = new QActionGroup(ActionManager1);
      group->addAction(action);
    }
    const Handler handler = spec.handler;
    connect(action, &QAction::triggered, this,
            [this, handler, action] { Execute(handler, action); });
    actions_.push_back(action);
  }
}

void TForm1::BuildMenus() {
  auto* file = menuBar()->addAction(QStringLiteral("File"));
  file->setObjectName(QStringLiteral("F1"));
  connect(file, &QAction::triggered, this, [this, file] { F1Click(file); });

  std::map<std::string_view, QMenu*> menus;
  for (const MenuSpec& spec : kSettingMenus) {
    QMenu* menu = menuBar()->addMenu(ToQString(spec.caption));
    menu->setObjectName(ToQString(spec.name));
    menus[spec.name] = menu;
  }
  for (const MenuItemSpec& item : kMenuItems) {
    QMenu* menu = menus.at(item.menu);
    switch (item.kind) {
      case ItemKind::Action:
        menu->addAction(Action(item.target));
        Action(item.target)->setProperty("menuItem", ToQString(item.name));
        break;
      case ItemKind::Separator:
        menu->addSeparator()->setObjectName(ToQString(item.name));
        break;
      case ItemKind::Submenu: {
        QMenu* submenu = menu->addMenu(ToQString(item.target));
        submenu->setObjectName(ToQString(item.name));
        menus[item.name] = submenu;
        break;
      }
      case ItemKind::Hidden: {
        // Hiding an action in Qt also disables it, so a hidden item is its own action that
        // forwards to the one it is bound to.
        QAction* hidden = menu->addAction(ToQString(item.target));
        hidden->setObjectName(ToQString(item.name));
        hidden->setVisible(false);
        if (!item.bound.empty()) {
          QAction* bound = Action(item.bound);
          hidden->setCheckable(true);
          hidden->setChecked(bound->isChecked());
          connect(hidden, &QAction::triggered, bound, &QAction::trigger);
          Auto1 = hidden;
        }
        break;
      }
    }
  }
  Mode1 = menus.at("Mode1");
  Palette1 = menus.at("Palette1");
  CPU1 = menus.at("CPU1");
  Background1 = menus.at("Background1");
  Raster1 = menus.at("Raster1");
  Offset1 = menus.at("Offset1");
}

void TForm1::BuildPaletteFileItem() {
  pal_file = Palette1->addAction(QStringLiteral("Palette file..."));
  pal_file->setObjectName(QStringLiteral("pal_file"));
  connect(pal_file, &QAction::triggered, this, [this] { pal_fileExecute(pal_file); });
}

void TForm1::BuildPictureMenu() {
  PictureMenu = menuBar()->addMenu(QStringLiteral("Picture"));
  PictureMenu->setObjectName(QStringLiteral("picture_menu"));
  picture_export = PictureMenu->addAction(QStringLiteral("Export..."));
  picture_export->setObjectName(QStringLiteral("picture_export"));
  picture_export->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
  picture_export->setEnabled(false);
  connect(picture_export, &QAction::triggered, this,
          [this] { picture_exportExecute(picture_export); });
}

void TForm1::BuildRefineItems() {
  PictureMenu->addSeparator()->setObjectName(QStringLiteral("picture_separator"));
  picture_refine = PictureMenu->addAction(QStringLiteral("Refine"));
  picture_refine->setObjectName(QStringLiteral("picture_refine"));
  picture_refine->setCheckable(true);
  picture_refine->setChecked(settings_.refine);
  connect(picture_refine, &QAction::triggered, this, [this](bool checked) {
    settings_.refine = checked;
    RerunConversion();
  });
  QMenu* dither = PictureMenu->addMenu(QStringLiteral("Dither within registers"));
  dither->setObjectName(QStringLiteral("dither_menu"));
  auto* group = new QActionGroup(dither);
  for (const RegisterDitherChoice& choice : kRegisterDithers) {
    QAction* item = dither->addAction(ToQString(choice.menu));
    item->setObjectName(QStringLiteral("dither_") + ToQString(choice.word));
    item->setCheckable(true);
    item->setChecked(settings_.ditherRegisters == choice.value);
    group->addAction(item);
    connect(item, &QAction::triggered, this, [this, value = choice.value] {
      settings_.ditherRegisters = value;
      RerunConversion();
    });
  }
}

void TForm1::BuildPreparationItems() {
  picture_import = PictureMenu->addAction(QStringLiteral("Import picture..."));
  picture_import->setObjectName(QStringLiteral("picture_import"));
  connect(picture_import, &QAction::triggered, this,
          [this] { picture_importExecute(picture_import); });
  picture_preparation = PictureMenu->addAction(QStringLiteral("Preparation..."));
  picture_preparation->setObjectName(QStringLiteral("picture_preparation"));
  picture_preparation->setEnabled(false);
  connect(picture_preparation, &QAction::triggered, this,
          [this] { picture_preparationExecute(picture_preparation); });
}

void TForm1::BuildShortcuts() {
  // File stays the menu bar entry it is; its key is a window shortcut that clicks it.
  auto* open = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), this);
  open->setObjectName(QStringLiteral("open_shortcut"));
  QAction* file = findChild<QAction*>(QStringLiteral("F1"));
  connect(open, &QShortcut::activated, file, &QAction::trigger);
  auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
  quit->setObjectName(QStringLiteral("quit_shortcut"));
  // From the preparation panel too, which is a window of its own.
  quit->setContext(Qt::ApplicationShortcut);
  connect(quit, &QShortcut::activated, this, &QWidget::close);
}

void TForm1::Execute(Handler handler, QAction* action) {
  switch (handler) {
    case Handler::pal_vexmoor:
      pal_vexmoorExecute(action);
      break;
    case Handler::pal_save:
      pal_saveExecute(action);
      break;
    case Handler::bkg_const:
      bkg_constExecute(action);
      break;
    case Handler::raster_reload:
      raster_reloadExecute(action);
      break;
    case Handler::gr15:
      gr15Execute(action);
      break;
    case Handler::gr10:
      gr10Execute(action);
      break;
    case Handler::gr9:
      gr9Execute(action);
      break;
    case Handler::gedm:
      gedmExecute(action);
      break;
    case Handler::cpu6502:
      cpu6502Execute(action);
      break;
    case Handler::cpu65816:
      cpu65816Execute(action);
      break;
    case Handler::tune_0:
      tune_0Execute(action);
      break;
    case Handler::difYUV:
      difYUVExecute(action);
      break;
  }
}

QAction* TForm1::Action(std::string_view name) const {
  for (std::size_t i = 0; i < actions_.size(); ++i) {
    if (kActions[i].name == name) return actions_[i];
  }
  return nullptr;
}

void TForm1::SetActionEnabled(std::string_view name, bool on) { Action(name)->setEnabled(on); }

void TForm1::ApplyEnabling(EnablingCommand command) {
  const EnablingChanges changes = EnablingChangesOf(command, settings_);
  const auto apply = [this](const std::optional<bool>& on, std::string_view name) {
    if (on) SetActionEnabled(name, *on);
  };
  apply(changes.bkg_const, "bkg_const");
  apply(changes.raster_reload, "raster_reload");
  apply(changes.raster_predication, "raster_predication");
  apply(changes.cpu65816, "cpu65816");
  if (changes.offsetMenu) Offset1->setEnabled(*changes.offsetMenu);
}

template <typename Chosen>
void TForm1::CheckInGroup(int group, Chosen chosen) {
  for (std::size_t i = 0; i < actions_.size(); ++i) {
    if (kActions[i].group == group) actions_[i]->setChecked(chosen(kActions[i]));
  }
}

void TForm1::CheckByTag(int group, int tag) {
  CheckInGroup(group, [tag](const ActionSpec& spec) { return spec.tag == tag; });
}

void TForm1::SyncChecks() {
  const Settings& s = settings_;
  Action("bkg_const")->setChecked(s.bkg_const);
  Action("raster_reload")->setChecked(s.raster_reload);
  Action("raster_predication")->setChecked(s.raster_predication);
  Action("automatic")->setChecked(s.automatic);
  Auto1->setChecked(s.automatic);
  // The CPU and pixel-mode actions carry no tags; their captions come from the choice tables.
  const std::string_view cpu = ChoiceOf(kCpus, &CpuChoice::cpu6502, s.cpu6502).menu;
  CheckInGroup(kCpuGroup, [cpu](const ActionSpec& spec) { return spec.caption == cpu; });
  const std::string_view pixelMode =
      ChoiceOf(kPixelModes, &PixelModeChoice::colorCount, s.ColorCount, kPixelModes.size() - 1)
          .menu;
  CheckInGroup(kPixelGroup,
               [pixelMode](const ActionSpec& spec) { return spec.caption == pixelMode; });
  CheckByTag(kTargetModeGroup, s.TargetMode);
  CheckByTag(kTuneGroup, s.TuneOffset + 1);
  CheckByTag(kDistanceGroup, s.DistanceMode);
  // No built-in item is checked while a palette file's colours are in use.
  CheckByTag(kPaletteGroup, BuiltinPaletteInUse(s));
}

void TForm1::FormCreate() {
  src_img->fillBlack();
  Image1->fillBlack();
  ScrollBox1->verticalScrollBar()->setValue(0);
}

void TForm1::FormDestroy() {}

void TForm1::F1Click(QObject* /*caller*/) { OpenFrom(std::nullopt); }

void TForm1::OpenPicture(const QString& file) { OpenFrom(file); }

void TForm1::OpenFrom(const std::optional<QString>& chosen) {
  preparation_->Close();
  views_.fillBlack();
  opening_->Forget();
  {
    const ScopedPreview run(preview_);
    views_.scrollTo(0);
    ConvertChosen(false, chosen);
  }
  opening_->OfferImport();
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (PictureOpening::DroppedFile(event->mimeData())) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  const std::optional<QString> file = PictureOpening::DroppedFile(event->mimeData());
  if (!file) return;
  event->acceptProposedAction();
  // Opened once the drop has returned, so that a warning about the picture does not keep the
  // program the file was dragged from waiting.
  QMetaObject::invokeMethod(
      this, [this, path = *file] { opening_->OpenDropped(path); }, Qt::QueuedConnection);
}

void TForm1::RerunConversion() {
  const ScopedPreview run(preview_);
  Convert(true);
}

void TForm1::pal_vexmoorExecute(QObject* caller) {
  command::palette(settings_, TagOf(caller));
  RerunConversion();
}

void TForm1::bkg_constExecute(QObject* caller) {
  // The scroll box calls this too; only the three switch actions change a setting.
  if (caller == Action("bkg_const")) command::bkg_const(settings_);
  if (caller == Action("raster_predication")) command::raster_predication(settings_);
  if (caller == Action("automatic")) command::automatic(settings_);
  SyncChecks();
  if (!PictureLoaded) return;
  RerunConversion();
}

void TForm1::raster_reloadExecute(QObject* /*caller*/) {
  if (!command::raster_reload(settings_)) {
    dialogs_->warning(this, ToQString(kReloadRefusedText), ToQString(kReloadRefusedCaption));
    SyncChecks();
    return;
  }
  RerunConversion();
}

void TForm1::tune_0Execute(QObject* caller) {
  command::tune(settings_, TagOf(caller));
  RerunConversion();
}

void TForm1::cpu6502Execute(QObject* /*caller*/) {
  command::cpu6502(settings_);
  ApplyEnabling(EnablingCommand::cpu6502);
  RerunConversion();
}

void TForm1::cpu65816Execute(QObject* /*caller*/) {
  command::cpu65816(settings_);
  ApplyEnabling(EnablingCommand::cpu65816);
  RerunConversion();
}

void TForm1::difYUVExecute(QObject* caller) {
  command::distance(settings_, TagOf(caller));
  RerunConversion();
}

void TForm1::gedmExecute(QObject* caller) {
  const int tag = TagOf(caller);
  command::targetMode(settings_, tag);
  if (tag == kGedPlus) {
    dialogs_->warning(this, ToQString(kGedPlusText), ToQString(kGedPlusCaption));
  }
  ApplyEnabling(EnablingCommand::TargetMode);
  RerunConversion();
}

void TForm1::gr15Execute(QObject* /*caller*/) {
  command::gr15(settings_);
  ApplyEnabling(EnablingCommand::gr15);
  RerunConversion();
}

void TForm1::gr10Execute(QObject* /*caller*/) {
  command::gr10(settings_);
  ApplyEnabling(EnablingCommand::gr10);
  RerunConversion();
}

void TForm1::gr9Execute(QObject* /*caller*/) {
  command::gr9(settings_);
  ApplyEnabling(EnablingCommand::gr9);
  RerunConversion();
}

void TForm1::pal_saveExecute(QObject* /*caller*/) { paletteFiles_->Save(settings_); }

void TForm1::pal_fileExecute(QObject* /*caller*/) {
  if (paletteFiles_->Choose(settings_)) RerunConversion();
}

void TForm1::EnablePictureCommands() {
  SetPictureLoaded(true);
  for (QMenu* menu : {Mode1, Palette1, Background1, Raster1, CPU1}) menu->setEnabled(true);
  ApplyEnabling(EnablingCommand::OpenPicture);
}

void TForm1::DisablePictureCommands() {
  for (QMenu* menu : {Mode1, Palette1, CPU1, Background1, Raster1, Offset1}) {
    menu->setEnabled(false);
  }
  SetPictureLoaded(false);
}

void TForm1::Convert(bool retry) { ConvertChosen(retry, std::nullopt); }

void TForm1::ConvertChosen(bool retry, const std::optional<QString>& chosen) {
  // Every command ends here, so this is where the actions' checked states follow the settings.
  // The run clears raster_reload as well; clearing it first keeps the rule for runs that stop
  // early.
  PrepareRunSettings(settings_);
  SyncChecks();
  // A scroll or a changed setting makes a refine still running out of date.
  CancelRefine();
  if (!retry && !opening_->Choose(chosen)) return;
  if (!PictureLoaded || !preview_) return;
  ++conversionCount_;
  try {
    // The one-pass result shows at once; with Refine on, the refined one follows.
    Settings onePass = settings_;
    onePass.refine = false;
    const RunResult result = RunCurrentPicture(onePass);
    settings_.raster_reload = onePass.raster_reload;
    SyncChecks();
    ShowResult(result, onePass);
    if (settings_.refine && result.filesWritten()) refine_->Start(settings_, result.windowStart);
  } catch (const std::exception& error) {
    SyncChecks();
    ReportError(error);
  }
}

RunResult TForm1::RunCurrentPicture(Settings& settings) {
  app::RunRequest request{picture_.UpToDate(settings_), settings, views_.windowStart(),
                          ToPath(QDir::currentPath())};
  request.measureColourDifference = true;  // shown in the status bar
  const RunResult result = app::Run(request, *preview_, this);
  settings = request.settings;
  return result;
}

void TForm1::CancelRefine() { refine_->Cancel(); }

bool TForm1::refining() const { return refine_->running(); }

bool TForm1::refineBusy() const { return refine_->busy(); }

void TForm1::SetPictureLoaded(bool loaded) {
  PictureLoaded = loaded;
  picture_export->setEnabled(loaded);
  picture_preparation->setEnabled(loaded);
}

void TForm1::picture_exportExecute(QObject* /*caller*/) {
  if (PictureLoaded) export_->Run(settings_, views_.windowStart());
}

void TForm1::SourceLoaded(const SourcePicture& picture, const PreviewBitmap& preview) {
  views_.showSource(picture, preview, settings_);
}

void TForm1::ShowResult(const RunResult& result, const Settings& settings) {
  switch (result.status) {
    case RunStatus::PictureRefused:
      SetPictureLoaded(false);
      dialogs_->warning(this, ToQString(LoadWarningText(result.loadStatus)),
                        ToQString(kPngCaption));
      ShowRefused();
      break;
    case RunStatus::WindowBelowPicture:
      break;
    case RunStatus::Converted:
      views_.showConverted(*preview_, result, settings);
      break;
  }
}

void TForm1::ShowRefused() {
  views_.showRefused(picture_.path);
  opening_->Refused(picture_.path);
}

void TForm1::ReportError(const std::exception& error) {
  // FileError's text already reads "FILE: problem".
  dialogs_->error(this, QString::fromLocal8Bit(error.what()));
}

void TForm1::picture_importExecute(QObject* /*caller*/) {
  const std::optional<QString> file = dialogs_->importPicture(this, picture_.folder);
  if (file) ImportPicture(*file);
}

void TForm1::picture_preparationExecute(QObject* /*caller*/) { preparation_->OpenForPicture(); }

void TForm1::ImportPicture(const QString& file) { preparation_->Import(file); }

}  // namespace chromaline::ui
