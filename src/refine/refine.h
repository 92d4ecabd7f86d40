#pragma once
// Refine: a search for a register schedule that shows the window closer to the picture than
// the one-pass conversion does, within the same limits (segment borders of the run's layout,
// at most one register change per border, register 0 kept while "Solid color" is on, restart
// records where "Restart at next line" is on). Every source pixel is scored in its own colour
// (its palette entry before remapping, every pixel of a group, not only the stored one), and each
// group shows the register that serves all its pixels best. The effort is a number of register
// sets scored, so the result is the same on any machine and any number of cores. The refined
// result replaces the one-pass result only when its summed distance is lower.
//
// In DLI mode the one-pass conversion keeps one register set; refined, a line may change one
// register from the line before (its records repeat the line's set), which the editor file
// stores in the line's program like any other change.

#include <cstdint>
#include <vector>

#include "convert/line_timing.h"
#include "convert/window_refiner.h"
#include "refine/refine_control.h"
#include "settings/settings.h"
#include "source/preview_bitmap.h"
#include "source/source_picture.h"

namespace chromaline {

struct RefineOptions {
  std::uint64_t evaluations = kDefaultRefineEffort;
  int threads = 0;  // 0: one per core
  // Cancel and progress; a cancelled refine throws RefineCancelled and leaves `output` as it was.
  const RefineControl* control = nullptr;
};

// The distances are those of the run's distance mode, as differences (square roots), between
// each source pixel's own colour and the colour shown, summed over source pixels.
struct RefineReport {
  bool replaced = false;    // a refined or dithered window now stands in `output`
  double onePassCost = 0;   // summed distance of the window's pixels to the colours shown
  double recordedCost = 0;  // the same for the one-pass files' own schedule, as displayed
  double refinedCost = 0;
  std::uint64_t evaluations = 0;
};

// The layout of every window line when the run has one offset.
std::vector<SegmentWidthTable> UniformLayouts(const Settings& settings, int lines);

// Refines (with settings.refine) and dithers (with settings.ditherRegisters) `window`, whose
// one-pass result with per-line `layouts` is in `output` and whose schedule the engine chose.
// Dithered, the one-pass schedule is dithered too, and the two are compared through a small
// blur (see refine::BlurredCost); the better stands. Without dithering the refined window
// replaces the one-pass result only when closer than its window or its files.
RefineReport RefineWindow(const ConvertedWindow& window,
                          const std::vector<SegmentWidthTable>& layouts, WindowOutput output,
                          const RefineOptions& options = {});

// The refiner a conversion run calls: the window refined in the run's one layout (the Offset
// menu's, also after "Auto", since the files record that one).
class RefineStep : public WindowRefiner {
 public:
  explicit RefineStep(RefineOptions options) : options_(options) {}
  bool Refine(const ConvertedWindow& window, WindowOutput output) const override;

 private:
  RefineOptions options_;
};

}  // namespace chromaline
