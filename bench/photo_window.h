#pragma once
// The window's "Import picture..." path, offscreen, for the photo benchmark: the window's own
// code from the import to the refined picture in its output view.

#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "source/preview_bitmap.h"

namespace chromaline::bench {

#ifdef CHROMALINE_BENCH_WINDOW
// Starts the window's application (offscreen) once; true.
bool StartWindow(int argc, char** argv);

// Imports `file` into a new window after triggering `actions` (the window's command names, as
// "gr10"), waits for the refine that follows by itself and returns what its output view shows.
PreviewBitmap WindowImport(const std::filesystem::path& file,
                           const std::vector<std::string_view>& actions);
#else
// Built without the window: there is no import path to measure.
inline bool StartWindow(int, char**) { return false; }
inline PreviewBitmap WindowImport(const std::filesystem::path&,
                                  const std::vector<std::string_view>&) {
  throw std::logic_error("the benchmark was built without the window");
}
#endif

}  // namespace chromaline::bench
