#pragma once
// A step between the conversion of a window and its files: the run hands the one-pass result
// and its register schedule to a refiner, which may replace the result before anything is
// written. The conversion itself knows no refiner; the level above supplies one.

#include <cstdint>
#include <vector>

#include "convert/conversion_context.h"
#include "convert/line_converter.h"
#include "settings/settings.h"
#include "source/preview_bitmap.h"
#include "source/source_picture.h"

namespace chromaline {

// The one-pass register schedule of a window as the engine chose it: the first register set
// (the first colour record of output.rcl) and every converted line's schedule.
struct WindowSchedule {
  RegisterSet initial{};
  std::vector<LineSchedule> lines;  // one per converted line, from the window's start
};

// The one-pass result of a window; refining replaces all four parts or none.
struct WindowOutput {
  std::vector<std::uint8_t>& bitmap;  // output.mic
  std::vector<std::uint8_t>& raster;  // output.rcl
  PreviewBitmap& preview;             // the converted rows
  std::uint32_t& matchedPixels;       // pixels shown in exactly their own colour
};

// The converted window [windowStart, windowEnd) of `picture` (grouped and remapped).
struct ConvertedWindow {
  const Settings& settings;
  const SourcePicture& picture;
  int windowStart = 0;
  int windowEnd = 0;
  const WindowSchedule& schedule;
};

class WindowRefiner {
 public:
  virtual ~WindowRefiner() = default;
  // May replace `output`, the one-pass result of `window`, and tells whether it did. May throw
  // (a cancelled refine, say); the run then writes nothing more.
  virtual bool Refine(const ConvertedWindow& window, WindowOutput output) const = 0;
};

}  // namespace chromaline
