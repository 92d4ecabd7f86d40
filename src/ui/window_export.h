#pragma once
// Export... in the window: asks for a base name, refuses names it may not replace, asks
// before it replaces existing files, writes the window in view under that name, and says in
// the status bar what it wrote, or why it wrote nothing.

#include <filesystem>

#include "app/export_run.h"
#include "convert/conversion_run.h"

namespace chromaline::ui {

class PictureWindow;

class WindowExport {
 public:
  explicit WindowExport(PictureWindow& window) : window_(window) {}

  // Exports the window starting at `windowStart` of the current picture under `settings`.
  void Run(const Settings& settings, int windowStart);

 private:
  void ShowResult(const RunResult& result, const Settings& settings, const app::ExportNames& names);

  PictureWindow& window_;
  std::filesystem::path folder_;  // where the export dialog starts: the last export's
};

}  // namespace chromaline::ui
