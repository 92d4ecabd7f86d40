#pragma once
// Between the search and the files: the one-pass schedule as the engine chose it, the search's
// register sets given fixed register positions, and the rendering of a schedule into the bytes
// of output.mic and output.rcl and the converted rows.

#include <array>
#include <cstdint>
#include <vector>

#include "convert/conversion_context.h"
#include "convert/window_refiner.h"
#include "refine/refine_problem.h"
#include "refine/refine_search.h"
#include "source/preview_bitmap.h"

namespace chromaline::refine {

// A register schedule with every colour in its register, as the files record it.
struct RegisterSchedule {
  RegisterSet initial{};          // the first colour record of output.rcl
  std::vector<RegisterSet> sets;  // one per step: the registers while the step is shown
  // The colour of every Atari pixel, window line after line, when the window was dithered while
  // its schedule was chosen; empty when rendering chooses them.
  std::vector<ColourId> shown;
};

// The one-pass result's register sets, one per step, as the engine chose them. A 16-shade set
// is the hue whose first shade shows its recorded colour, or else its high nibble.
std::vector<StateSet> RecordedStates(const Problem& problem, const WindowSchedule& schedule);

// The one-pass result's schedule with its registers where its output.rcl records them.
RegisterSchedule RecordedSchedule(const Problem& problem, const WindowSchedule& schedule,
                                  std::uint8_t backgroundIndex);

// Puts each step's colours into registers: a colour stays in its register while it is kept,
// so between chained steps exactly the replaced colour's register changes.
RegisterSchedule PlaceRegisters(const Problem& problem, const std::vector<StateSet>& states,
                                std::uint8_t backgroundIndex);

// A window rendered from a schedule.
struct Rendering {
  std::vector<std::uint8_t> bitmap;  // output.mic
  std::vector<std::uint8_t> raster;  // output.rcl
  std::vector<ColorValue> rows;      // the converted rows, 320 colours each
  std::vector<ColourId> shownIds;    // the same as colour ids
  std::uint32_t matchedPixels = 0;   // pixels shown in exactly their own colour
  double cost = 0;                   // summed distance of every pixel's own colour to its shown one
};

// Renders `schedule`: each Atari pixel takes the register nearest to its source pixels' own
// colours (the least summed distance, the lowest on a tie), or the one the run's dithering picks
// for their mean, among the registers of the segment its stored pixel lies in, and every source
// pixel shows that register's colour in its own segment, as the display does.
Rendering Render(const Problem& problem, const SourcePicture& picture,
                 const RegisterSchedule& schedule);

// Summed distance between the window's pixels (their own colours) and the colours shown for
// them (`shownIds`, as Rendering holds them), both seen through a 3 x 3 binomial blur (weights 1 2
// 1 by 1 2 1, clamped at the window's edges), so that a dither is scored by what it looks like from
// afar. In 16 shades the pixels' colours before their reduction stand in for their own where the
// picture has them.
double BlurredCost(const Problem& problem, const SourcePicture& picture,
                   const std::vector<ColourId>& shownIds);

// Summed distance between the window's pixels (their own colours) and the colours `preview`
// shows for them.
double ShownCost(const Problem& problem, const SourcePicture& picture,
                 const PreviewBitmap& preview);

}  // namespace chromaline::refine
