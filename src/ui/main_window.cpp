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
#include "ui/form_tables.h"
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

QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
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
  step_ = new BackgroundStep(this);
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
  BuildHelpMenu();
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
  // A scroll converts the new window, as "Solid color" converts again, with a picture loaded.
  connect(ScrollBox1, &TScrollBox::userScrolled, this, [this] {
    SyncChecks();
    if (PictureLoaded) RerunConversion();
  });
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
  BuildParameterItems();
}

void TForm1::SetRefineChoices(RefineChoices choices) {
  settings_.refine = choices.refine;
  settings_.ditherRegisters = choices.ditherRegisters;
  SyncParameterItems();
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

void TForm1::BuildHelpMenu() {
  QMenu* help = menuBar()->addMenu(QStringLiteral("Help"));
  help->setObjectName(QStringLiteral("help_menu"));
  help_about = help->addAction(QStringLiteral("About ChromaLine"));
  help_about->setObjectName(QStringLiteral("help_about"));
  connect(help_about, &QAction::triggered, this, [this] {
    dialogs_->about(this, QStringLiteral("About ChromaLine"),
                    QStringLiteral("ChromaLine " CHROMALINE_VERSION
                                   "\n\nTurns photos and drawings into Atari 8-bit raster-colour "
                                   "graphics.\n\nMIT licence. Made with Qt, libvips and libpng."));
  });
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

void TForm1::FormCreate() {
  src_img->fillBlack();
  Image1->fillBlack();
  ScrollBox1->verticalScrollBar()->setValue(0);
}

void TForm1::FormDestroy() {}

void TForm1::F1Click(QObject* /*caller*/) { OpenFrom(std::nullopt); }

void TForm1::OpenPicture(const QString& file) { OpenFrom(file); }

void TForm1::OpenFrom(const std::optional<QString>& chosen) {
  if (step_->busy()) return;
  // The chosen file is read before anything changes, off the window's thread: a Cancel of a
  // slow or stalled read leaves the window as it was.
  const std::optional<QString> file =
      chosen ? chosen : dialogs_->openPicture(this, picture_.folder);
  if (file && !opening_->ReadChosen(*file)) return;
  preparation_->Close();
  views_.fillBlack();
  opening_->Forget();
  {
    const ScopedPreview run(preview_);
    views_.scrollTo(0);
    ConvertChosen(false, file, true);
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
  OpenNamed(*file);
}

void TForm1::OpenNamed(const QString& file) {
  QMetaObject::invokeMethod(
      this,
      [this, file] {
        // Opened once the step running has ended.
        if (step_->busy()) {
          step_->Defer(nullptr, [this, file] { OpenNamed(file); });
          return;
        }
        opening_->OpenDropped(file);
      },
      Qt::QueuedConnection);
}

void TForm1::RerunConversion() {
  // While a picture is read or prepared, the run waits for it (one run for any number asked).
  if (step_->busy()) {
    step_->Defer(this, [this] { RerunConversion(); });
    return;
  }
  const ScopedPreview run(preview_);
  Convert(true);
}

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

void TForm1::ConvertChosen(bool retry, const std::optional<QString>& chosen, bool answered) {
  // Every command ends here, so this is where the actions' checked states follow the settings.
  // The run clears raster_reload as well; clearing it first keeps the rule for runs that stop
  // early.
  PrepareRunSettings(settings_);
  SyncChecks();
  // A scroll or a changed setting makes a refine still running out of date.
  CancelRefine();
  if (!retry && !(answered ? opening_->Take(chosen) : opening_->Choose(chosen))) return;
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
    picture_.lastRunFailed = false;
    if (settings_.refine && result.filesWritten()) refine_->Start(settings_, result.windowStart);
  } catch (const std::exception& error) {
    picture_.lastRunFailed = true;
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
  views_.showRefused(picture_.path, picture_.lastRunRead().get());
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

void TForm1::ImportPictureBytes(const QString& file, LivePreparation::Bytes bytes) {
  preparation_->Import(file, std::move(bytes));
}

}  // namespace chromaline::ui
