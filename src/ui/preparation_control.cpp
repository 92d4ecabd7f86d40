#include "ui/preparation_control.h"

#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QScreen>
#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "report/window_texts.h"
#include "ui/file_paths.h"
#include "ui/picture_window.h"
#include "ui/preparation_panel.h"
#include "ui/scroll_box.h"

namespace chromaline::ui {

namespace {

QString StepLabel(std::string (*text)(const std::string&), const std::filesystem::path& file) {
  return QString::fromStdString(text(QFileInfo(FromPath(file)).fileName().toStdString()));
}

// An imported picture: its preparation and the look it was prepared with.
struct Imported {
  std::optional<LivePreparation> live;
  Look look = Look::Photo;
};

}  // namespace

PreparationControl::PreparationControl(PictureWindow& window) : window_(window) {}

PreparationControl::~PreparationControl() { delete panel_; }

void PreparationControl::OpenForPicture() {
  if (panel_) {
    ShowPanel();
    return;
  }
  if (!window_.pictureLoaded()) return;
  CurrentPicture& picture = window_.picture();
  if (picture.prepared) {
    Start(*picture.prepared, false);
    return;
  }
  std::optional<LivePreparation> live;
  try {
    // A picture taken as it stands starts from settings that leave it as it is. The bytes the
    // last run took (a stream's, a drop's) are not read again.
    live = window_.step().Run<LivePreparation>(
        StepLabel(ReadingText, picture.path),
        [path = picture.path, bytes = picture.lastRunRead(),
         conversion = window_.settings()](const CancelFlag& cancel) {
          const LivePreparation::Bytes read =
              bytes ? bytes
                    : std::make_shared<const std::vector<std::uint8_t>>(
                          ReadPreparableBytes(path, &cancel));
          return LivePreparation(read, path, IdentityPrepareSettings(), conversion, &cancel);
        });
  } catch (const std::exception& error) {
    window_.ReportError(error);
    return;
  }
  if (!live) return;  // cancelled: nothing changed
  chosenLook_ = Look::Auto;
  detectedLook_ = ClassifyLook(MeasureLook(live->scaled()));
  Start(std::move(*live), false);
}

void PreparationControl::Import(const QString& file) { Import(file, nullptr); }

void PreparationControl::Import(const QString& file, LivePreparation::Bytes bytes) {
  const std::filesystem::path path = ToPath(file);
  std::optional<Imported> imported;
  try {
    imported = window_.step().Run<Imported>(
        StepLabel(ReadingText, path),
        [bytes, path, conversion = window_.settings()](const CancelFlag& cancel) {
          // Read once: telling the look and every later preparation take the same bytes.
          const LivePreparation::Bytes read =
              bytes ? bytes
                    : std::make_shared<const std::vector<std::uint8_t>>(
                          ReadPreparableBytes(path, &cancel));
          Imported out;
          PrepareSettings prep;
          PictureInput input = PictureInput::Memory(*read, path);
          input.cancel = &cancel;
          out.look = ResolveLook(Look::Auto, input, prep, conversion.PixelMask());
          Settings unused;  // the conversion's choices are taken in Start, once the import holds
          ApplyLook(out.look, {}, prep, unused);
          out.live.emplace(read, path, prep, conversion, &cancel);
          return out;
        });
  } catch (const std::exception& error) {
    window_.picture().folder = QFileInfo(file).absolutePath();
    window_.ReportError(error);
    return;
  }
  if (!imported) return;  // cancelled: nothing changed
  window_.picture().folder = QFileInfo(file).absolutePath();
  chosenLook_ = Look::Auto;
  detectedLook_ = imported->look;
  Start(std::move(*imported->live), true, imported->look);
}

void PreparationControl::Start(LivePreparation live, bool fromTop, std::optional<Look> look) {
  CurrentPicture& picture = window_.picture();
  const PictureViews& views = window_.views();
  if (!beforePanel_) {
    const Settings& settings = window_.settings();
    beforePanel_ = ShownPicture{window_.pictureLoaded(),
                                picture.path,
                                std::move(picture.prepared),
                                views.scroll(),
                                views.scrollRangeLines(),
                                views.texts(),
                                {settings.refine, settings.ditherRegisters},
                                picture.lastRunFailed};
  }
  if (look) TakeLook(*look);
  picture.path = live.file();
  picture.prepared = std::move(live);
  views.startHint->hide();
  window_.EnablePictureCommands();
  ShowPanel();
  if (fromTop) {
    views.fillBlack();
    views.scrollTo(0);
  }
  KeepWindowInPicture();
  window_.RerunConversion();
}

void PreparationControl::ShowPanel() {
  const bool opening = !panel_;
  if (opening) {
    panel_ = new PreparationPanel(window_.dialogs(), window_.widget());
    connect(panel_, &PreparationPanel::settingsChanged, this, [this] { SettingsChanged(); });
    connect(panel_, &PreparationPanel::lookChosen, this, [this] { LookChosen(); });
    connect(panel_, &QDialog::accepted, this, [this] { Close(); });
    connect(panel_, &QDialog::rejected, this, [this] { Drop(); });
  }
  const LivePreparation& prepared = *window_.picture().prepared;
  panel_->setSettings(prepared.settings());
  panel_->setLook(chosenLook_, detectedLook_);
  ShowPanelPicture();
  if (opening) {
    // Placed at the size its picture's texts give it, so that it fits where it is put.
    panel_->adjustSize();
    panel_->move(PanelPlace(panel_->size()));
  }
  panel_->show();
  panel_->raise();
  panel_->activateWindow();
}

QPoint PreparationControl::PanelPlace(QSize panel) const {
  // Beside the window, right or left, where the screen has room for it. Else at the screen's
  // left edge below the menu bar, over as little of the source view as the screen allows: the
  // menus, the output view the panel changes and the scroll bar stay in sight. Never off the
  // screen.
  const QRect window = window_.widget()->frameGeometry();
  QPoint at(window.right() + 1, window.top());
  const QScreen* screen = window_.widget()->screen();
  if (!screen) return at;
  const QRect free = screen->availableGeometry();
  if (at.x() + panel.width() > free.right() + 1) {
    at.setX(window.left() - panel.width());
    if (at.x() < free.left()) {
      at = QPoint(free.left(), window_.views().scrollBox->mapToGlobal(QPoint(0, 0)).y());
    }
  }
  at.setY(std::clamp(at.y(), free.top(), std::max(free.top(), free.bottom() + 1 - panel.height())));
  return at;
}

void PreparationControl::ShowPanelPicture() {
  const LivePreparation& prepared = *window_.picture().prepared;
  const PreparedPicture& picture = prepared.picture();
  panel_->showPicture(QFileInfo(FromPath(prepared.file())).fileName(), picture.source,
                      picture.height, picture.notes);
}

void PreparationControl::SettingsChanged() {
  std::optional<LivePreparation>& prepared = window_.picture().prepared;
  if (!panel_ || !prepared) return;
  BackgroundStep& step = window_.step();
  // Changes made while a preparation runs are taken together once it is done.
  if (step.busy()) {
    step.Defer(this, [this] { SettingsChanged(); });
    return;
  }
  chosenLook_ = panel_->look();
  // Prepared aside, off the window's thread: a Cancel or a failure leaves the picture as it was.
  std::optional<LivePreparation> updated;
  try {
    updated = step.Run<LivePreparation>(
        StepLabel(PreparingText, prepared->file()),
        [live = *prepared, settings = panel_->settings(),
         conversion = window_.settings()](const CancelFlag& cancel) mutable {
          live.Update(settings, conversion, &cancel);
          return std::move(live);
        });
  } catch (const std::exception& error) {
    if (panel_) panel_->setSettings(prepared->settings());
    window_.ReportError(error);
    return;
  }
  if (!panel_) return;
  if (!updated) {
    panel_->setSettings(prepared->settings());  // cancelled: back to the picture's settings
    return;
  }
  *prepared = std::move(*updated);
  ShowPanelPicture();
  KeepWindowInPicture();
  window_.RerunConversion();
}

bool PreparationControl::TakeLook(Look look) {
  Settings looked = window_.settings();
  PrepareSettings unused;
  ApplyLook(look, {}, unused, looked);
  const PictureWindow::RefineChoices chosen{looked.refine, looked.ditherRegisters};
  const Settings& now = window_.settings();
  if (chosen == PictureWindow::RefineChoices{now.refine, now.ditherRegisters}) return false;
  window_.SetRefineChoices(chosen);
  return true;
}

void PreparationControl::LookChosen() {
  const std::optional<LivePreparation>& prepared = window_.picture().prepared;
  if (!panel_ || !prepared) return;
  chosenLook_ = panel_->look();
  const Look look = chosenLook_ == Look::Auto ? detectedLook_ : chosenLook_;
  if (TakeLook(look) && panel_->settings() == prepared->settings()) window_.RerunConversion();
}

void PreparationControl::Drop() {
  if (!beforePanel_) return;
  // The prepared picture's refine must not land on the picture that comes back.
  window_.CancelRefine();
  ShownPicture before = std::move(*beforePanel_);
  Close();
  CurrentPicture& picture = window_.picture();
  picture.path = before.path;
  picture.prepared = std::move(before.prepared);
  const PictureViews& views = window_.views();
  views.fillBlack();
  views.fitScrollRange(before.loaded ? before.scrollRangeLines : 0);
  views.scrollTo(before.scroll);
  views.showTexts(before.texts);
  window_.SetRefineChoices(before.refine);
  picture.lastRunFailed = before.failed;
  if (!before.loaded) {
    window_.DisablePictureCommands();
    return;
  }
  window_.EnablePictureCommands();
  // A picture whose last run failed (it could not be read) is not read again: its black views
  // and its texts are what it showed.
  if (before.failed) return;
  window_.RerunConversion();
}

void PreparationControl::Close() {
  beforePanel_.reset();
  if (!panel_) return;
  PreparationPanel* panel = panel_;
  panel_ = nullptr;
  panel->disconnect(this);
  panel->hide();
  panel->deleteLater();
}

void PreparationControl::KeepWindowInPicture() {
  const std::optional<LivePreparation>& prepared = window_.picture().prepared;
  const PictureViews& views = window_.views();
  // A picture made shorter keeps the view in its last window.
  if (prepared) views.fitScrollRange(prepared->picture().height);
}

}  // namespace chromaline::ui
