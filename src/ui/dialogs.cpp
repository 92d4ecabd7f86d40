#include "ui/dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace chromaline::ui {

std::optional<QString> QtDialogs::openPicture(QWidget* parent) {
  const QString file = QFileDialog::getOpenFileName(
      parent, QString(), QString(), QStringLiteral("PNG files (*.png);;All files (*)"));
  if (file.isEmpty()) return std::nullopt;
  return file;
}

void QtDialogs::warning(QWidget* parent, const QString& text, const QString& caption) {
  QMessageBox::warning(parent, caption, text);
}

void QtDialogs::error(QWidget* parent, const QString& text) {
  QMessageBox::critical(parent, QStringLiteral("ChromaLine"), text);
}

}  // namespace chromaline::ui
