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

#include "ui/file_paths.h"
#include "ui/picture_window.h"
#include "ui/preparation_panel.h"
#include "ui/scroll_box.h"

namespace chromaline::ui {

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
  try {
    // A picture taken as it stands starts from settings that leave it as it is.
    LivePreparation live(picture.path, IdentityPrepareSettings(), window_.settings());
    chosenLook_ = Look::Auto;
    detectedLook_ = ClassifyLook(MeasureLook(live.scaled()));
    Start(std::move(live), false);
  } catch (const std::exception& error) {
    window_.ReportError(error);
  }
}

void PreparationControl::Import(const QString& file) {
  LivePreparation::Bytes bytes;
  try {
    bytes = std::make_shared<const std::vector<std::uint8_t>>(ReadPreparableBytes(ToPath(file)));
  } catch (const std::exception& error) {
    window_.picture().folder = QFileInfo(file).absolutePath();
    window_.ReportError(error);
    return;
  }
  Import(file, std::move(bytes));
}

void PreparationControl::Import(const QString& file, LivePreparation::Bytes bytes) {
  window_.picture().folder = QFileInfo(file).absolutePath();
  std::optional<LivePreparation> live;
  Look look = Look::Photo;
  try {
    // Read once: telling the look and every later preparation take the same bytes.
    const std::filesystem::path path = ToPath(file);
    PrepareSettings prep;
    look = ResolveLook(Look::Auto, PictureInput::Memory(*bytes, path), prep,
                       window_.settings().PixelMask());
    Settings unused;  // the conversion's choices are taken in Start, once the import holds
    ApplyLook(look, {}, prep, unused);
    live.emplace(bytes, path, prep, window_.settings());
  } catch (const std::exception& error) {
    window_.ReportError(error);
    return;
  }
  chosenLook_ = Look::Auto;
  detectedLook_ = look;
  Start(std::move(*live), true, look);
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
                                {settings.refine, settings.ditherRegisters}};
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
  chosenLook_ = panel_->look();
  try {
    prepared->Update(panel_->settings(), window_.settings());
  } catch (const std::exception& error) {
    panel_->setSettings(prepared->settings());
    window_.ReportError(error);
    return;
  }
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
  if (!before.loaded) {
    window_.DisablePictureCommands();
    return;
  }
  window_.EnablePictureCommands();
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
