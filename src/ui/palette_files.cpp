/*
 * Moves the palette in use between `settings` and a file, in either direction; a std::exception
 * from that work ends in the window's error box.
 */
#include "ui/palette_files.h"

#include <QDir>
#include <QFileInfo>
#include <exception>
#include <optional>

#include "colour/palette_file.h"
#include "colour/palettes.h"
#include "output/palette_export.h"
#include "ui/file_paths.h"
#include "ui/picture_window.h"

namespace chromaline::ui {

void PaletteFiles::Save(const Settings& settings) {
  try {
    SavePaletteFile(ToPath(QDir::currentPath()), settings.CurrentPalette);
  } catch (const std::exception& error) {
    window_.ReportError(error);
  }
}

bool PaletteFiles::Choose(Settings& settings) {
  const std::optional<QString> file = window_.dialogs().openPalette(window_.widget(), folder_);
  if (!file) return false;
  // Kept before the file is read, so the next dialog starts here even when this palette cannot be
  // used.
  folder_ = QFileInfo(*file).absolutePath();
  try {
    UseOwnPalette(settings, ReadPaletteFile(ToPath(*file)),
                  QFileInfo(*file).fileName().toStdString());
  } catch (const std::exception& error) {
    window_.ReportError(error);
    return false;
  }
  return true;
}

}  // namespace chromaline::ui
