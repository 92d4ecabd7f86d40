#include "ui/picture_opening.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <exception>
#include <memory>
#include <utility>

#include "prepare/picture_header.h"
#include "report/window_texts.h"
#include "ui/file_paths.h"
#include "ui/panel_status_bar.h"
#include "ui/picture_window.h"

namespace chromaline::ui {

bool PictureOpening::Choose(const std::optional<QString>& chosen) {
  window_.DisablePictureCommands();
  CurrentPicture& picture = window_.picture();
  picture.prepared.reset();
  const std::optional<QString> file =
      chosen ? chosen : window_.dialogs().openPicture(window_.widget(), picture.folder);
  if (!file) return false;
  picture.path = ToPath(*file);
  picture.folder = QFileInfo(*file).absolutePath();
  window_.EnablePictureCommands();
  return true;
}

void PictureOpening::OfferImport() {
  if (!refused_) return;
  const std::filesystem::path file = *std::exchange(refused_, std::nullopt);
  try {
    ReadPictureHeader(file);
  } catch (const std::exception&) {
    return;  // the preparation cannot read it either
  }
  const QString description = window_.views().statusBar->panelText(0);
  const QString question = QString::fromStdString(ImportQuestionText(description.toStdString()));
  if (window_.dialogs().askImport(window_.widget(), question)) {
    window_.ImportPicture(FromPath(file));
  }
}

std::optional<QString> PictureOpening::DroppedFile(const QMimeData* data) {
  if (!data || !data->hasUrls() || data->urls().size() != 1) return std::nullopt;
  const QUrl& url = data->urls().front();
  if (!url.isLocalFile() || !QFileInfo(url.toLocalFile()).isFile()) return std::nullopt;
  return url.toLocalFile();
}

void PictureOpening::OpenDropped(const QString& file) {
  if (TakenAsItStands(file)) {
    window_.OpenPicture(file);
    return;
  }
  try {
    ReadPictureHeader(ToPath(file));
  } catch (const std::exception&) {
    window_.OpenPicture(file);
    return;
  }
  window_.ImportPicture(file);
}

bool PictureOpening::TakenAsItStands(const QString& file) const {
  auto preview = std::make_unique<PreviewBitmap>();
  SourcePicture picture;
  try {
    return app::PictureSource(ToPath(file)).Load(window_.settings(), *preview, picture) ==
           LoadStatus::Loaded;
  } catch (const std::exception&) {
    return true;  // File reports what is wrong with it
  }
}

}  // namespace chromaline::ui
