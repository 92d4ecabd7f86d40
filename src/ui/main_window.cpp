#include "ui/main_window.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <algorithm>
#include <exception>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "app/export_run.h"
#include "app/run_request.h"
#include "colour/palette_file.h"
#include "colour/palettes.h"
#include "output/atari_executable.h"
#include "output/palette_export.h"
#include "prepare/look.h"
#include "prepare/picture_header.h"
#include "report/status_texts.h"
#include "source/picture_description.h"
#include "ui/file_paths.h"
#include "ui/panel_status_bar.h"
#include "ui/picture_export.h"
#include "ui/preparation_panel.h"
#include "ui/scroll_box.h"
#include "ui/stretched_image.h"

namespace chromaline::ui {
namespace {

constexpr int kClientWidth = 1310;
constexpr int kClientHeight = 541;
constexpr int kStatusBarHeight = 25;
const QColor kGrayText(0x80, 0x80, 0x80);
constexpr int kExportMessageMs = 10000;  // how long the status bar says what Export wrote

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

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  QFont font(QStringLiteral("Arial Black"));
  font.setPixelSize(15);
  label->setFont(font);
  label->setAlignment(Qt::AlignCenter);
  label->setGeometry(geometry);
  return label;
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
  delete panel_;
  refine_.reset();
  FormDestroy();
}

void TForm1::BuildWindow() {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("ChromaLine " CHROMALINE_VERSION));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(11);
  setFont(font);

  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("ClientArea"));
  client->setFixedSize(kClientWidth, kClientHeight - kStatusBarHeight);
  QPalette grey = client->palette();
  grey.setColor(QPalette::Window, kGrayText);
  client->setPalette(grey);
  client->setAutoFillBackground(true);
  setCentralWidget(client);
  setAcceptDrops(true);

  ScrollBox1 = new TScrollBox(client);
  ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
  ScrollBox1->setGeometry(0, 0, 1308, 484);
  // A 2-pixel frame on each side leaves a client area of 480 pixels, 240 picture rows, so the
  // deepest view of a 1600-line picture starts at row 1360 and ends exactly at its last row.
  // The pictures fit the width, so no horizontal bar may take height from that area either.
  ScrollBox1->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
  ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* pictures = new QWidget;
  pictures->setFixedSize(1284, 3200);
  src_img = new StretchedImage(pictures);
  src_img->setObjectName(QStringLiteral("src_img"));
  src_img->setGeometry(0, 0, 640, 3200);
  Image1 = new StretchedImage(pictures);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(644, 0, 640, 3200);
  ScrollBox1->setWidget(pictures);
  // Until the first picture shows, the black source view says how to start.
  start_hint = new QLabel(
      QStringLiteral("Open a picture with File (Ctrl+O), or drop one onto the window.\n\n"
                     "A photo or a drawing of any size and format: Picture > Import picture..."),
      src_img);
  start_hint->setObjectName(QStringLiteral("start_hint"));
  start_hint->setGeometry(0, 0, 640, 480);
  start_hint->setAlignment(Qt::AlignCenter);
  start_hint->setWordWrap(true);
  start_hint->setStyleSheet(QStringLiteral("color: #c0c0c0; background: transparent"));
  // One arrow step moves the view by one picture row (two screen pixels).
  ScrollBox1->verticalScrollBar()->setSingleStep(2);
  connect(ScrollBox1, &TScrollBox::userScrolled, this, [this] { bkg_constExecute(ScrollBox1); });

  Label1 = MakeLabel(client, "Label1", QStringLiteral("Input"), QRect(0, 488, 644, 24));
  Label2 = MakeLabel(client, "Label2", QStringLiteral("Output"), QRect(646, 488, 660, 24));
  Label2->setToolTip(
      QStringLiteral("Every conversion writes output.mic, output.rcl, output.mch and "
                     "output_diff.bmp into\n%1")
          .arg(QDir::toNativeSeparators(QDir::currentPath())));
  // The view's keys scroll it from the start.
  ScrollBox1->setFocus();

  StatusBar1 = new PanelStatusBar({646, 50}, this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setFixedHeight(kStatusBarHeight);
  setStatusBar(StatusBar1);
  // At the right end of the output label's row, so the status panels keep their whole width.
  refine_progress = new QProgressBar(client);
  refine_progress->setObjectName(QStringLiteral("refine_progress"));
  refine_progress->setRange(0, 100);
  refine_progress->setFormat(QStringLiteral("Refining %p %"));
  refine_progress->setGeometry(QRect(1306 - 160, 488, 160, 24));
  refine_progress->hide();

  menuBar()->setObjectName(QStringLiteral("MainMenu1"));
  menuBar()->setNativeMenuBar(false);
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  adjustSize();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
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
  refine_ = std::make_unique<BackgroundRefine>();
  refine_->onProgress = [this](int percent) { refine_progress->setValue(percent); };
  refine_->onFinished = [this](BackgroundRefine::Finished& finished) { ShowRefined(finished); };
  refine_->onError = [this](const std::exception& error) {
    refine_progress->hide();
    ReportError(error);
  };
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
  ClosePanel();
  src_img->fillBlack();
  Image1->fillBlack();
  refusedPicture_.reset();
  {
    const ScopedPreview run(preview_);
    ScrollBox1->verticalScrollBar()->setValue(0);
    ConvertChosen(false, chosen);
  }
  OfferImport();
}

void TForm1::OfferImport() {
  if (!refusedPicture_) return;
  const std::filesystem::path file = *std::exchange(refusedPicture_, std::nullopt);
  try {
    ReadPictureHeader(file);
  } catch (const std::exception&) {
    return;  // the preparation cannot read it either
  }
  const QString question =
      QStringLiteral("%1\n\nImport it through the preparation (Picture > Import picture...)?")
          .arg(StatusBar1->panelText(0));
  if (dialogs_->askImport(this, question)) ImportPicture(FromPath(file));
}

std::optional<QString> TForm1::DroppedFile(const QMimeData* data) {
  if (!data || !data->hasUrls() || data->urls().size() != 1) return std::nullopt;
  const QUrl& url = data->urls().front();
  if (!url.isLocalFile() || !QFileInfo(url.toLocalFile()).isFile()) return std::nullopt;
  return url.toLocalFile();
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (DroppedFile(event->mimeData())) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  const std::optional<QString> file = DroppedFile(event->mimeData());
  if (!file) return;
  event->acceptProposedAction();
  // Opened once the drop has returned, so that a warning about the picture does not keep the
  // program the file was dragged from waiting.
  QMetaObject::invokeMethod(
      this, [this, path = *file] { OpenDropped(path); }, Qt::QueuedConnection);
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

void TForm1::pal_saveExecute(QObject* /*caller*/) {
  try {
    SavePaletteFile(ToPath(QDir::currentPath()), settings_.CurrentPalette);
  } catch (const std::exception& error) {
    ReportError(error);
  }
}

void TForm1::pal_fileExecute(QObject* /*caller*/) {
  const std::optional<QString> file = dialogs_->openPalette(this, paletteFolder_);
  if (!file) return;
  paletteFolder_ = QFileInfo(*file).absolutePath();
  try {
    UseOwnPalette(settings_, ReadPaletteFile(ToPath(*file)),
                  QFileInfo(*file).fileName().toStdString());
  } catch (const std::exception& error) {
    ReportError(error);
    return;
  }
  RerunConversion();
}

bool TForm1::OpenSourcePicture(const std::optional<QString>& chosen) {
  DisablePictureCommands();
  prepared_.reset();
  const std::optional<QString> file = chosen ? chosen : dialogs_->openPicture(this, pictureFolder_);
  if (!file) return false;
  picturePath_ = ToPath(*file);
  pictureFolder_ = QFileInfo(*file).absolutePath();
  EnablePictureCommands();
  return true;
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
  if (!retry && !OpenSourcePicture(chosen)) return;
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
    if (settings_.refine && result.filesWritten()) StartRefine(result.windowStart);
  } catch (const std::exception& error) {
    SyncChecks();
    ReportError(error);
  }
}

app::PictureSource TForm1::CurrentSource() {
  if (!prepared_) return picturePath_;
  // The palette, distance and pixel width the picture was prepared under follow the commands.
  prepared_->Update(prepared_->settings(), settings_);
  return app::PictureSource(prepared_->png(), picturePath_);
}

RunResult TForm1::RunCurrentPicture(Settings& settings) {
  app::RunRequest request{CurrentSource(), settings, WindowStart(), ToPath(QDir::currentPath())};
  const RunResult result = app::Run(request, *preview_, this);
  settings = request.settings;
  return result;
}

void TForm1::StartRefine(int windowStart) {
  // The one-pass run has just brought the prepared picture up to date.
  app::RunRequest request{picturePath_, settings_, windowStart, ToPath(QDir::currentPath())};
  if (prepared_) request.source = app::PictureSource(prepared_->png(), picturePath_);
  refine_progress->setValue(0);
  refine_progress->show();
  refine_->Start(std::move(request));
}

void TForm1::CancelRefine() {
  refine_->Cancel();
  refine_progress->hide();
}

bool TForm1::refining() const { return refine_->running(); }

bool TForm1::refineBusy() const { return refine_->busy(); }

void TForm1::ShowRefined(BackgroundRefine::Finished& finished) {
  refine_progress->hide();
  // The picture changed on disk since the one-pass run: what that run showed stays.
  if (!finished.result.filesWritten()) return;
  const RunTexts texts = RunTextsOf(finished.result, finished.settings);
  Image1->setPicture(*finished.preview);
  Label2->setText(QString::fromStdString(texts.outputLabel));
  StatusBar1->setPanelText(1, QString::fromStdString(StatusPanelText(texts)));
}

void TForm1::SetPictureLoaded(bool loaded) {
  PictureLoaded = loaded;
  picture_export->setEnabled(loaded);
  picture_preparation->setEnabled(loaded);
}

int TForm1::WindowStart() const { return ScrollBox1->verticalScrollBar()->value() / 2; }

void TForm1::picture_exportExecute(QObject* /*caller*/) {
  if (!PictureLoaded) return;
  const std::filesystem::path workDir = ToPath(QDir::currentPath());
  const std::filesystem::path folder = exportFolder_.empty() ? workDir : exportFolder_;
  const std::optional<QString> answer =
      dialogs_->exportBase(this, ExportSuggestion(picturePath_, folder, workDir));
  if (!answer) return;
  try {
    const app::ExportNames names = ExportNamesFromAnswer(*answer);
    RefuseProtectedTargets(names, picturePath_, workDir);
    app::CheckExportTargets(names);
    const QStringList existing = ExistingTargets(names);
    if (!existing.isEmpty() && !dialogs_->confirmReplace(this, existing)) return;
    exportFolder_ = names.preview.parent_path();
    ShowExportResult(app::RunExport({CurrentSource(), settings_, WindowStart()}, names), names);
  } catch (const std::exception& error) {
    ReportError(error);
  }
}

void TForm1::ShowExportResult(const RunResult& result, const app::ExportNames& names) {
  switch (result.status) {
    case RunStatus::Converted: {
      const auto refusal = ExecutableRefusal(settings_);
      if (refusal) {
        dialogs_->warning(this,
                          FromPath(names.executable) + QStringLiteral(" was not written: ") +
                              QString::fromStdString(*refusal),
                          QStringLiteral("Export"));
      }
      const QString base =
          QDir::toNativeSeparators(FromPath(names.preview.parent_path() / names.preview.stem()));
      StatusBar1->showMessage(QStringLiteral("Exported %1.mic, .rcl, .mch, _diff.bmp, .png%2")
                                  .arg(base, refusal ? QString() : QStringLiteral(", .xex")),
                              kExportMessageMs);
    } break;
    case RunStatus::PictureRefused:
      dialogs_->warning(this, ToQString(LoadWarningText(result.loadStatus)),
                        ToQString(kPngCaption));
      break;
    case RunStatus::WindowBelowPicture:
      dialogs_->error(this, FromPath(picturePath_) +
                                QStringLiteral(": the view starts at row %1, below the picture's "
                                               "last row; nothing was exported")
                                    .arg(result.windowStart));
      break;
  }
}

void TForm1::SourceLoaded(const SourcePicture& picture, const PreviewBitmap& preview) {
  start_hint->hide();
  src_img->setPicture(preview);
  Label1->setText(QFile::decodeName(picture.fileName.c_str()));
  StatusBar1->setPanelText(0, QString::fromStdString(SourceStatusText(picture, settings_)));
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
    case RunStatus::Converted: {
      const RunTexts texts = RunTextsOf(result, settings);
      Image1->setPicture(*preview_);
      Label2->setText(QString::fromStdString(texts.outputLabel));
      StatusBar1->setPanelText(1, QString::fromStdString(StatusPanelText(texts)));
      break;
    }
  }
}

void TForm1::ShowRefused() {
  // Nothing of the picture shown before may seem to describe this one.
  const QString name = QFileInfo(FromPath(picturePath_)).fileName();
  Label1->setText(name);
  Label2->setText(QStringLiteral("Output"));
  StatusBar1->setPanelText(0, QString::fromStdString(DescribeRefused(picturePath_, name)));
  StatusBar1->setPanelText(1, QString());
  refusedPicture_ = picturePath_;
}

std::string TForm1::DescribeRefused(const std::filesystem::path& file, const QString& name) {
  const std::string shown = name.toStdString();
  if (const std::optional<PngHeader> png = ReadPngHeader(file)) return PngDescription(shown, *png);
  try {
    const PictureHeader header = ReadPictureHeader(file);
    return OtherPictureDescription(shown, header.format, header.shownWidth(), header.shownHeight());
  } catch (const std::exception&) {
    return NoPictureDescription(shown);
  }
}

void TForm1::ReportError(const std::exception& error) {
  // FileError's text already reads "FILE: problem".
  dialogs_->error(this, QString::fromLocal8Bit(error.what()));
}

void TForm1::picture_importExecute(QObject* /*caller*/) {
  const std::optional<QString> file = dialogs_->importPicture(this, pictureFolder_);
  if (file) ImportPicture(*file);
}

void TForm1::picture_preparationExecute(QObject* /*caller*/) {
  if (panel_) {
    ShowPanel();
    return;
  }
  if (!PictureLoaded) return;
  if (prepared_) {
    StartPreparation(*prepared_, false);
    return;
  }
  try {
    // A picture taken as it stands starts from settings that leave it as it is.
    LivePreparation live(picturePath_, IdentityPrepareSettings(), settings_);
    chosenLook_ = Look::Auto;
    detectedLook_ = ClassifyLook(MeasureLook(live.scaled()));
    StartPreparation(std::move(live), false);
  } catch (const std::exception& error) {
    ReportError(error);
  }
}

void TForm1::ImportPicture(const QString& file) {
  pictureFolder_ = QFileInfo(file).absolutePath();
  std::optional<LivePreparation> live;
  Look look = Look::Photo;
  try {
    // Read once: telling the look and every later preparation take the same bytes.
    const std::filesystem::path path = ToPath(file);
    const auto bytes = std::make_shared<const std::vector<std::uint8_t>>(ReadPreparableBytes(path));
    PrepareSettings prep;
    look = ResolveLook(Look::Auto, PictureInput::Memory(*bytes, path), prep, settings_.PixelMask);
    // The window's Refine and dither menus are the user's own choices: the look leaves them.
    Settings unused;
    ApplyLook(look, {}, prep, unused);
    live.emplace(bytes, path, prep, settings_);
  } catch (const std::exception& error) {
    ReportError(error);
    return;
  }
  chosenLook_ = Look::Auto;
  detectedLook_ = look;
  StartPreparation(std::move(*live), true);
}

void TForm1::OpenDropped(const QString& file) {
  if (TakenAsItStands(file)) {
    OpenPicture(file);
    return;
  }
  try {
    ReadPictureHeader(ToPath(file));
  } catch (const std::exception&) {
    OpenPicture(file);
    return;
  }
  ImportPicture(file);
}

bool TForm1::TakenAsItStands(const QString& file) const {
  auto preview = std::make_unique<PreviewBitmap>();
  SourcePicture picture;
  try {
    return app::PictureSource(ToPath(file)).Load(settings_, *preview, picture) ==
           LoadStatus::Loaded;
  } catch (const std::exception&) {
    return true;  // File reports what is wrong with it
  }
}

void TForm1::StartPreparation(LivePreparation live, bool fromTop) {
  if (!beforePanel_) {
    beforePanel_ = ShownPicture{PictureLoaded,
                                picturePath_,
                                std::move(prepared_),
                                ScrollBox1->verticalScrollBar()->value(),
                                Label1->text(),
                                Label2->text(),
                                StatusBar1->panelText(0),
                                StatusBar1->panelText(1)};
  }
  picturePath_ = live.file();
  prepared_ = std::move(live);
  start_hint->hide();
  EnablePictureCommands();
  ShowPanel();
  if (fromTop) {
    src_img->fillBlack();
    Image1->fillBlack();
    ScrollBox1->verticalScrollBar()->setValue(0);
  }
  KeepWindowInPicture();
  RerunConversion();
}

void TForm1::ShowPanel() {
  if (!panel_) {
    panel_ = new PreparationPanel(*dialogs_, this);
    connect(panel_, &PreparationPanel::settingsChanged, this, &TForm1::PreparationChanged);
    connect(panel_, &QDialog::accepted, this, &TForm1::KeepPreparation);
    connect(panel_, &QDialog::rejected, this, &TForm1::DropPreparation);
    panel_->adjustSize();
    panel_->move(PanelPlace(panel_->size()));
  }
  panel_->setSettings(prepared_->settings());
  panel_->setLook(chosenLook_, detectedLook_);
  ShowPanelPicture();
  panel_->show();
  panel_->raise();
  panel_->activateWindow();
}

QPoint TForm1::PanelPlace(QSize panel) const {
  // Beside the window, right or left, where the screen has room for it; else at the screen's
  // right edge. Never off the screen.
  const QRect window = frameGeometry();
  QPoint at(window.right() + 1, window.top());
  const QScreen* screen = this->screen();
  if (!screen) return at;
  const QRect free = screen->availableGeometry();
  if (at.x() + panel.width() > free.right() + 1) {
    const int left = window.left() - panel.width();
    at.setX(left >= free.left() ? left : std::max(free.left(), free.right() + 1 - panel.width()));
  }
  at.setY(std::clamp(at.y(), free.top(), std::max(free.top(), free.bottom() + 1 - panel.height())));
  return at;
}

void TForm1::ShowPanelPicture() {
  const PreparedPicture& picture = prepared_->picture();
  panel_->showPicture(QFileInfo(FromPath(prepared_->file())).fileName(), picture.source,
                      picture.height, picture.notes);
}

void TForm1::PreparationChanged() {
  if (!panel_ || !prepared_) return;
  chosenLook_ = panel_->look();
  try {
    prepared_->Update(panel_->settings(), settings_);
  } catch (const std::exception& error) {
    panel_->setSettings(prepared_->settings());
    ReportError(error);
    return;
  }
  ShowPanelPicture();
  KeepWindowInPicture();
  RerunConversion();
}

void TForm1::KeepPreparation() { ClosePanel(); }

void TForm1::DropPreparation() {
  if (!beforePanel_) return;
  // The prepared picture's refine must not land on the picture that comes back.
  CancelRefine();
  ShownPicture before = std::move(*beforePanel_);
  ClosePanel();
  picturePath_ = before.path;
  prepared_ = std::move(before.prepared);
  src_img->fillBlack();
  Image1->fillBlack();
  ScrollBox1->verticalScrollBar()->setValue(before.scroll);
  Label1->setText(before.input);
  Label2->setText(before.output);
  StatusBar1->setPanelText(0, before.sourceStatus);
  StatusBar1->setPanelText(1, before.runStatus);
  if (!before.loaded) {
    DisablePictureCommands();
    return;
  }
  EnablePictureCommands();
  RerunConversion();
}

void TForm1::ClosePanel() {
  beforePanel_.reset();
  if (!panel_) return;
  PreparationPanel* panel = panel_;
  panel_ = nullptr;
  panel->disconnect(this);
  panel->hide();
  panel->deleteLater();
}

void TForm1::KeepWindowInPicture() {
  if (prepared_ && WindowStart() > prepared_->picture().height) {
    ScrollBox1->verticalScrollBar()->setValue(0);
  }
}

}  // namespace chromaline::ui
