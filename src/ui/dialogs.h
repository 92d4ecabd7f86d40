#pragma once
// Every modal dialog the window shows, behind one small interface, so that the window can be
// driven without a modal loop (tests put a recording fake in its place).

#include <QString>
#include <optional>

class QWidget;

namespace chromaline::ui {

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Asks for the picture to convert; nothing when the user cancels.
  virtual std::optional<QString> openPicture(QWidget* parent) = 0;
  // A warning with an OK button that the user has to acknowledge.
  virtual void warning(QWidget* parent, const QString& text, const QString& caption) = 0;
  // Reports a failed step; `text` names the file and the problem.
  virtual void error(QWidget* parent, const QString& text) = 0;
};

// The real dialogs: Qt's file dialog and message boxes.
class QtDialogs final : public Dialogs {
 public:
  std::optional<QString> openPicture(QWidget* parent) override;
  void warning(QWidget* parent, const QString& text, const QString& caption) override;
  void error(QWidget* parent, const QString& text) override;
};

}  // namespace chromaline::ui
