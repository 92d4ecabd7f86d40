#pragma once
// Where one run's outputs go: its four files and, when asked for, the preview picture and the
// Atari executable. Export asks for both beside the files under its base name; the tool for
// what its options name.

#include <filesystem>
#include <optional>
#include <vector>

#include "output/file_names.h"

namespace chromaline::app {

struct RunOutputs {
  OutputNames files;  // BASE.mic, BASE.rcl, BASE.mch, BASE_diff.bmp
  std::optional<std::filesystem::path> preview;
  std::optional<std::filesystem::path> executable;

  // Every path asked for, in the order they are written and listed: the four files, the
  // preview, the executable.
  std::vector<std::filesystem::path> all() const;

  // Checks, before anything is written, every place asked for, in the order of all(): each
  // one's folder exists and the file is absent or a regular file. Throws FileError naming the
  // first that is not.
  void CheckPlaces() const;
  // The same for the executable and the preview alone, in that order, for a run that checks its
  // four files itself (RunTargets::Check).
  void CheckAddedPlaces() const;
};

}  // namespace chromaline::app
