#pragma once
// The ways a picture comes into the window besides the preparation panel: the open step of
// File, a file dropped onto the window, and the offer to import a picture that File refused.
// A chosen or dropped file is read off the window's thread (see BackgroundStep).

#include <QString>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

class QMimeData;

namespace chromaline::ui {

class PictureWindow;

class PictureOpening {
 public:
  explicit PictureOpening(PictureWindow& window) : window_(window) {}

  // The open step: true when a picture was chosen, in the dialog unless `chosen` holds it.
  bool Choose(const std::optional<QString>& chosen);
  // The open step once the dialog has answered `file` (none: cancelled): the picture's bytes
  // read by ReadChosen, if any, go to the run that opens it.
  bool Take(const std::optional<QString>& file);
  // Reads `file` as the run that opens it would, off the window's thread; false when the user
  // cancelled. A dropped file read already is not read again. What goes wrong is kept for the
  // run to report, as it would have met it.
  bool ReadChosen(const QString& file);
  // The run refused the current picture: OfferImport asks about it.
  void Refused(const std::filesystem::path& file) { refused_ = file; }
  // Forgets a refused picture not yet asked about.
  void Forget() { refused_.reset(); }
  // After File refused a picture that the preparation can read: asks whether to import it.
  void OfferImport();

  // The one local file that `data` carries, if that is all it carries.
  static std::optional<QString> DroppedFile(const QMimeData* data);
  // A dropped file: opened as File opens it when the plain loader takes it as it stands or
  // when it cannot be prepared either (so it is refused as File refuses it), imported else.
  // The file is read once: the checks, the run that opens it and the import take those bytes.
  void OpenDropped(const QString& file);

 private:
  using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;
  // A file read for the run that opens it.
  struct Read {
    Bytes bytes;
    std::exception_ptr error;
    bool stream = false;  // not a regular file: it cannot be read again
  };

  bool TakenAsItStands(const Bytes& bytes, const std::filesystem::path& file) const;
  bool Preparable(const std::filesystem::path& file) const;
  // The refused picture's bytes as read for it (a drop's, or what its run took); none when
  // the run read the file itself.
  const Bytes& ReadAlready() const;

  PictureWindow& window_;
  // The dropped file's bytes while it is being opened.
  Bytes dropped_;
  // The chosen file as read for its run, until the open step takes it.
  Read read_;
  // The picture File just refused, until OfferImport has asked about it.
  std::optional<std::filesystem::path> refused_;
};

}  // namespace chromaline::ui
