#include "ui/picture_opening.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <exception>
#include <memory>
#include <span>
#include <utility>

#include "base/picture_bytes.h"
#include "prepare/picture_format.h"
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
  // The file a drop has read already is not read again by the run that opens it.
  picture.asRead = chosen ? dropped_ : nullptr;
  if (!file) return false;
  picture.path = ToPath(*file);
  picture.folder = QFileInfo(*file).absolutePath();
  window_.EnablePictureCommands();
  return true;
}

void PictureOpening::OfferImport() {
  if (!refused_) return;
  const std::filesystem::path file = *std::exchange(refused_, std::nullopt);
  if (!Preparable(file)) return;
  const QString description = window_.views().statusBar->panelText(0);
  const QString question = QString::fromStdString(ImportQuestionText(description.toStdString()));
  if (!window_.dialogs().askImport(window_.widget(), question)) return;
  if (dropped_) {
    window_.ImportPictureBytes(FromPath(file), dropped_);
  } else {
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
  const std::filesystem::path path = ToPath(file);
  try {
    // All of a picture in a format we read, only the head of anything else: enough for the
    // loader to refuse it.
    PictureStream stream(path);
    const std::span<const std::uint8_t> head = stream.Head(kPictureHeadBytes);
    dropped_ = std::make_shared<const std::vector<std::uint8_t>>(
        SniffPictureFormat(head) ? stream.ReadAll()
                                 : std::vector<std::uint8_t>(head.begin(), head.end()));
  } catch (const std::exception&) {
    window_.OpenPicture(file);  // File reports what is wrong with it
    return;
  }
  const Bytes bytes = dropped_;
  if (TakenAsItStands(bytes, path) || !Preparable(path)) {
    window_.OpenPicture(file);
  } else {
    window_.ImportPictureBytes(file, bytes);
  }
  dropped_.reset();
}

bool PictureOpening::TakenAsItStands(const Bytes& bytes, const std::filesystem::path& file) const {
  auto preview = std::make_unique<PreviewBitmap>();
  SourcePicture picture;
  try {
    return app::PictureSource(bytes, file).Load(window_.settings(), *preview, picture) ==
           LoadStatus::Loaded;
  } catch (const std::exception&) {
    return true;  // File reports what is wrong with it
  }
}

// Whether the preparation reads `file`: from the bytes a drop read, else from the file.
bool PictureOpening::Preparable(const std::filesystem::path& file) const {
  try {
    if (dropped_) {
      ReadPictureHeader(PictureInput::Memory(*dropped_, file));
    } else {
      ReadPictureHeader(file);
    }
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

}  // namespace chromaline::ui
