#pragma once
// The window's palette files: Save writes the palette in use as atari.pal into the current
// folder; "Palette file..." reads one the user picks to become the palette in use.

#include <QString>

#include "settings/settings.h"

namespace chromaline::ui {

class PictureWindow;

class PaletteFiles {
 public:
  explicit PaletteFiles(PictureWindow& window) : window_(window) {}

  // Writes atari.pal for `settings`' palette; a failure is reported.
  void Save(const Settings& settings);
  // Asks for a palette file, which becomes the palette in use in `settings` under the file's
  // name. False when the user cancels or the file cannot be used (reported; `settings` stay).
  bool Choose(Settings& settings);

 private:
  PictureWindow& window_;
  QString folder_;  // where the palette dialog starts: the last palette's
};

}  // namespace chromaline::ui
