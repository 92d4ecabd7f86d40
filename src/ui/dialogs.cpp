/*
 * Each method opens one modal Qt dialog, waits until the user closes it and turns the answer into
 * a plain value. The choosers map Qt's signs of a cancel, an empty file name or an invalid colour,
 * to nullopt, so callers have one case to test. The questions return true for Yes alone. Nothing
 * is kept between calls, and no chosen file is opened here.
 */
#include "ui/dialogs.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

namespace chromaline::ui {

// The filter only narrows the list: "All files" lets other names through, so the result need not
// be a PNG.
std::optional<QString> QtDialogs::openPicture(QWidget* parent, const QString& folder) {
  const QString file = QFileDialog::getOpenFileName(
      parent, QString(), folder, QStringLiteral("PNG files (*.png);;All files (*)"));
  if (file.isEmpty()) return std::nullopt;
  return file;
}

void QtDialogs::warning(QWidget* parent, const QString& text, const QString& caption) {
  // Qt takes the title before the text, the reverse of this method's parameters.
  QMessageBox::warning(parent, caption, text);
}

void QtDialogs::about(QWidget* parent, const QString& caption, const QString& text) {
  QMessageBox::about(parent, caption, text);
}

void QtDialogs::error(QWidget* parent, const QString& text) {
  QMessageBox::critical(parent, QStringLiteral("ChromaLine"), text);
}

std::optional<QString> QtDialogs::exportBase(QWidget* parent, const QString& suggestion) {
  // The window asks about every file it would replace at once, so the dialog does not ask
  // about the one name typed into it.
  const QString base = QFileDialog::getSaveFileName(
      parent, QStringLiteral("Export"), suggestion,
      QStringLiteral("Converted picture (*.mic *.rcl *.mch *.png *.bmp *.xex);;All files (*)"),
      nullptr, QFileDialog::DontConfirmOverwrite);
  if (base.isEmpty()) return std::nullopt;
  return base;
}

bool QtDialogs::confirmReplace(QWidget* parent, const QStringList& files) {
  QStringList shown;
  for (const QString& file : files) shown << QDir::toNativeSeparators(file);
  // One file gets the singular wording; two get the plural, with one name on each line. The names
  // go in through a single arg call, so a "%1" inside a file name is not substituted again.
  const QString text =
      (files.size() == 1 ? QStringLiteral("This file exists already:\n\n%1\n\nReplace it?")
                         : QStringLiteral("These files exist already:\n\n%1\n\nReplace them?"))
          .arg(shown.join(QLatin1Char('\n')));
  // No is the default button, so a stray Enter replaces nothing.
  return QMessageBox::question(parent, QStringLiteral("Export"), text,
                               QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

std::optional<QString> QtDialogs::openPalette(QWidget* parent, const QString& folder) {
  // The kind is told by the content, and raw palettes come under many extensions.
  const QString file = QFileDialog::getOpenFileName(
      parent, QStringLiteral("Palette file"), folder,
      QStringLiteral("Palette files (*.act *.pal *.gpl);;All files (*)"));
  if (file.isEmpty()) return std::nullopt;
  return file;
}

std::optional<QString> QtDialogs::importPicture(QWidget* parent, const QString& folder) {
  const QString file = QFileDialog::getOpenFileName(
      parent, QStringLiteral("Import picture"), folder,
      QStringLiteral(
          "Pictures (*.png *.jpg *.jpeg *.gif *.webp *.tif *.tiff *.bmp);;All files (*)"));
  if (file.isEmpty()) return std::nullopt;
  return file;
}

std::optional<QColor> QtDialogs::chooseColour(QWidget* parent, const QColor& initial) {
  const QColor colour =
      QColorDialog::getColor(initial, parent, QStringLiteral("Background colour"));
  // A cancel comes back as an invalid colour. Black is valid, so it counts as a choice.
  if (!colour.isValid()) return std::nullopt;
  return colour;
}

bool QtDialogs::askImport(QWidget* parent, const QString& text) {
  // Yes is the default here, unlike in confirmReplace, so Enter accepts the import.
  return QMessageBox::question(parent, QStringLiteral("Import picture"), text,
                               QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::Yes) == QMessageBox::Yes;
}

}  // namespace chromaline::ui
