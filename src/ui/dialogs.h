#pragma once
// Every modal dialog the window shows, behind one small interface, so that the window can be
// driven without a modal loop (tests put a recording fake in its place).

#include <QColor>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace chromaline::ui {

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Asks for the picture to convert, starting in `folder` (the current folder when empty);
  // nothing when the user cancels.
  virtual std::optional<QString> openPicture(QWidget* parent, const QString& folder) = 0;
  // A warning with an OK button that the user has to acknowledge.
  virtual void warning(QWidget* parent, const QString& text, const QString& caption) = 0;
  // Reports a failed step; `text` names the file and the problem.
  virtual void error(QWidget* parent, const QString& text) = 0;
  // Asks for the folder and base name of an export, proposing `suggestion` (a path without
  // extension); nothing when the user cancels, which is also the answer of a front end that
  // cannot ask.
  virtual std::optional<QString> exportBase(QWidget* /*parent*/, const QString& /*suggestion*/) {
    return std::nullopt;
  }
  // Asks whether the existing `files` may be replaced; true only when the user agrees.
  virtual bool confirmReplace(QWidget* /*parent*/, const QStringList& /*files*/) { return false; }
  // Asks for a palette file, starting in `folder` (the current folder when empty); nothing
  // when the user cancels or the front end cannot ask.
  virtual std::optional<QString> openPalette(QWidget* /*parent*/, const QString& /*folder*/) {
    return std::nullopt;
  }
  // Asks for a picture of any format to prepare, starting in `folder` (the current folder
  // when empty); nothing when the user cancels or the front end cannot ask.
  virtual std::optional<QString> importPicture(QWidget* /*parent*/, const QString& /*folder*/) {
    return std::nullopt;
  }
  // Asks whether to import a picture that File refused; `text` says what it is. False when
  // the user declines or the front end cannot ask.
  virtual bool askImport(QWidget* /*parent*/, const QString& /*text*/) { return false; }
  // Shows what the program is, with an OK button.
  virtual void about(QWidget* /*parent*/, const QString& /*caption*/, const QString& /*text*/) {}
  // Asks for a colour, proposing `initial`; nothing when the user cancels or the front end
  // cannot ask.
  virtual std::optional<QColor> chooseColour(QWidget* /*parent*/, const QColor& /*initial*/) {
    return std::nullopt;
  }
};

// The real dialogs: Qt's file dialogs and message boxes.
class QtDialogs final : public Dialogs {
 public:
  std::optional<QString> openPicture(QWidget* parent, const QString& folder) override;
  void warning(QWidget* parent, const QString& text, const QString& caption) override;
  void error(QWidget* parent, const QString& text) override;
  void about(QWidget* parent, const QString& caption, const QString& text) override;
  std::optional<QString> exportBase(QWidget* parent, const QString& suggestion) override;
  bool confirmReplace(QWidget* parent, const QStringList& files) override;
  std::optional<QString> openPalette(QWidget* parent, const QString& folder) override;
  std::optional<QString> importPicture(QWidget* parent, const QString& folder) override;
  std::optional<QColor> chooseColour(QWidget* parent, const QColor& initial) override;
  bool askImport(QWidget* parent, const QString& text) override;
};

}  // namespace chromaline::ui
