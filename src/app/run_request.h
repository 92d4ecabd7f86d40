#pragma once
// What to convert and where, as one value, and the one way a front end runs it: the window, the
// command-line tool, Export and the refine on a worker thread all call Run.

#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "base/picture_size.h"
#include "convert/conversion_run.h"
#include "refine/refine_control.h"
#include "settings/settings.h"
#include "source/png_reader.h"
#include "source/preview_bitmap.h"
#include "source/source_picture.h"

namespace chromaline::app {

// The picture a run reads: a file, read anew by every run, a file's bytes read already, or
// prepared pixels held in memory under a display name (the caption, and the name in errors). Copies
// share the pixels, which no one changes, so a copy may go to another thread.
class PictureSource {
 public:
  PictureSource() = default;
  PictureSource(std::filesystem::path file);  // NOLINT: a file is the usual source
  PictureSource(PngPicture prepared, std::filesystem::path name);
  // The bytes of `file` read already: loaded as the file would be, without reading it again.
  PictureSource(std::shared_ptr<const std::vector<std::uint8_t>> bytes, std::filesystem::path file);

  const std::filesystem::path& name() const { return name_; }
  bool prepared() const { return pixels_ != nullptr; }

  // Loads the picture as LoadSourcePicture does; every load works on its own copy.
  LoadStatus Load(const Settings& settings, PreviewBitmap& preview, SourcePicture& picture) const;

 private:
  std::filesystem::path name_;
  std::shared_ptr<const PngPicture> pixels_;
  std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
};

struct RunRequest {
  PictureSource source;
  // The settings, Refine and the dither within the registers included; the run updates them
  // as its start does ("Restart at next line" cleared while "Solid color" is off).
  Settings settings;
  int windowStart = 0;
  RunTargets targets{std::filesystem::path(".")};
  // For a refine on a worker thread: its cancel and its progress.
  const RefineControl* refineControl = nullptr;
  // Whether the result holds the window's mean colour difference (RunResult::colourDifference).
  bool measureColourDifference = false;
  // The window's rows: fewer only for checks run by the thousand (see RunConversion).
  int windowLines = kWindowLines;
  // Threads of Refine and the dither: 0 one per core; 1 keeps them on the caller's thread. The
  // result is the same for any number.
  int refineThreads = 0;
};

// Runs `request` as RunConversion does, refining and dithering where its settings ask.
RunResult Run(RunRequest& request, PreviewBitmap& preview, RunObserver* observer = nullptr);

}  // namespace chromaline::app
