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
#include "source/source_picture.h"
#include "ui/file_paths.h"
#include "ui/panel_status_bar.h"
#include "ui/picture_window.h"

namespace chromaline::ui {

namespace {

QString ReadingLabel(const QString& file) {
  return QString::fromStdString(ReadingText(QFileInfo(file).fileName().toStdString()));
}

std::shared_ptr<const std::vector<std::uint8_t>> Held(std::span<const std::uint8_t> bytes) {
  return std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
}

}  // namespace

bool PictureOpening::Choose(const std::optional<QString>& chosen) {
  return Take(chosen ? chosen
                     : window_.dialogs().openPicture(window_.widget(), window_.picture().folder));
}

bool PictureOpening::Take(const std::optional<QString>& file) {
  window_.DisablePictureCommands();
  CurrentPicture& picture = window_.picture();
  picture.prepared.reset();
  // The file read already (a drop's, or the chosen one) is not read again by the run.
  Read read = std::exchange(read_, Read{});
  picture.asRead = file ? read.bytes : nullptr;
  picture.readError = file ? read.error : nullptr;
  picture.keepRead = file && read.stream;
  picture.lastRunFailed = false;
  if (!file) return false;
  picture.path = ToPath(*file);
  picture.folder = QFileInfo(*file).absolutePath();
  window_.EnablePictureCommands();
  return true;
}

bool PictureOpening::ReadChosen(const QString& file) {
  if (dropped_) {
    read_ = Read{dropped_, nullptr, false};
    return true;
  }
  const std::filesystem::path path = ToPath(file);
  std::optional<Read> read;
  try {
    read = window_.step().Run<Read>(ReadingLabel(file), [path](const CancelFlag& cancel) {
      Read got;
      try {
        // As the loader reads a file: all of a PNG, only the head of what no reader takes. A
        // regular file in another format we read is left to the run and to the description
        // of its refusal, which read it as they always did; a stream cannot be read again.
        PictureStream stream(path, kMaxPictureFileBytes, &cancel);
        got.stream = stream.IsStream();
        const std::span<const std::uint8_t> head = stream.Head(kPictureHeadBytes);
        const bool readable = SniffPictureFormat(head).has_value();
        if (HasPngSignature(head) || (readable && got.stream)) {
          got.bytes = std::make_shared<const std::vector<std::uint8_t>>(stream.ReadAll());
        } else if (!readable) {
          got.bytes = Held(head);
        }
      } catch (const StepCancelled&) {
        throw;
      } catch (const std::exception&) {
        got.error = std::current_exception();
      }
      return got;
    });
  } catch (const std::exception&) {
    read = Read{};  // the run reads the file itself and reports it
  }
  if (!read) return false;
  read_ = std::move(*read);
  return true;
}

void PictureOpening::OfferImport() {
  if (!refused_) return;
  const std::filesystem::path file = *std::exchange(refused_, std::nullopt);
  if (!Preparable(file)) return;
  const QString description = window_.views().statusBar->panelText(0);
  const QString question = QString::fromStdString(ImportQuestionText(description.toStdString()));
  if (!window_.dialogs().askImport(window_.widget(), question)) return;
  // The bytes read already (a drop's, a stream's, a PNG's) are not read again.
  if (const Bytes& read = ReadAlready()) {
    window_.ImportPictureBytes(FromPath(file), read);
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
  std::optional<Bytes> read;
  try {
    read = window_.step().Run<Bytes>(ReadingLabel(file), [path](const CancelFlag& cancel) {
      // All of a picture in a format we read, only the head of anything else: enough for the
      // loader to refuse it.
      PictureStream stream(path, kMaxPictureFileBytes, &cancel);
      const std::span<const std::uint8_t> head = stream.Head(kPictureHeadBytes);
      return SniffPictureFormat(head)
                 ? std::make_shared<const std::vector<std::uint8_t>>(stream.ReadAll())
                 : Held(head);
    });
  } catch (const std::exception&) {
    window_.OpenPicture(file);  // File reports what is wrong with it
    return;
  }
  if (!read) return;  // cancelled: nothing changed
  dropped_ = *read;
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

const PictureOpening::Bytes& PictureOpening::ReadAlready() const {
  return dropped_ ? dropped_ : window_.picture().lastRunRead();
}

// Whether the preparation reads `file`: from the bytes a drop read, else from the file, off the
// window's thread (a Cancel: not asked about).
bool PictureOpening::Preparable(const std::filesystem::path& file) const {
  try {
    if (const Bytes& read = ReadAlready()) {
      ReadPictureHeader(PictureInput::Memory(*read, file));
      return true;
    }
    const std::optional<bool> read =
        window_.step().Run<bool>(ReadingLabel(FromPath(file)), [file](const CancelFlag& cancel) {
          PictureInput input = PictureInput::File(file);
          input.cancel = &cancel;
          ReadPictureHeader(input);
          return true;
        });
    return read.value_or(false);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace chromaline::ui
