#include "refine/refine.h"

#include <algorithm>

#include "refine/refine_bands.h"
#include "refine/refine_error_beam.h"
#include "refine/refine_problem.h"
#include "refine/refine_render.h"
#include "refine/refine_search.h"
#include "refine/refine_workers.h"

namespace chromaline {

std::vector<SegmentWidthTable> UniformLayouts(const Settings& settings, int lines) {
  SegmentWidthTable widths{};
  SetLineTiming(settings, settings.TuneOffset, widths);
  return std::vector<SegmentWidthTable>(static_cast<std::size_t>(std::max(lines, 0)), widths);
}

namespace {

refine::SearchResult Search(const refine::Problem& problem,
                            const std::vector<refine::StateSet>& recorded,
                            const RefineOptions& options) {
  if (problem.shades) return refine::SearchHues(problem);
  refine::WorkerPool workers(options.threads, options.control);
  // With three free registers the exact band search does most of the work; the beam finds the
  // sets it starts from.
  const bool bands = refine::BandsApply(problem);
  const std::uint64_t beamShare = bands ? options.evaluations * 3 / 10 : options.evaluations;
  workers.SetPhase(0, bands ? 30 : 100);
  refine::SearchResult found = refine::SearchRegisterSets(problem, recorded, beamShare, workers);
  workers.SetPhase(30, 100);
  if (bands) refine::ImproveBands(problem, found, options.evaluations - beamShare, workers);
  return found;
}

}  // namespace

RefineReport RefineWindow(const ConvertedWindow& window,
                          const std::vector<SegmentWidthTable>& layouts, WindowOutput output,
                          const RefineOptions& options) {
  RefineReport report;
  const Settings& settings = window.settings;
  const SourcePicture& picture = window.picture;
  const int windowStart = window.windowStart, windowEnd = window.windowEnd;
  if (windowEnd <= windowStart) return report;
  const refine::Problem problem(settings, picture, windowStart, windowEnd, layouts);
  const bool dithered = settings.DithersRegisters();
  // The one-pass result as its files show it: where its window shows what no register can
  // (the ranked first set of the 16-shade mode, the far part of a 4x1 pixel on a segment
  // border), the files decide.
  const refine::Rendering recorded =
      refine::Render(problem, picture,
                     refine::RecordedSchedule(problem, window.schedule, picture.BackgroundIndex));
  report.onePassCost = refine::ShownCost(problem, picture, output.preview);
  report.recordedCost =
      dithered ? refine::BlurredCost(problem, picture, recorded.shownIds) : recorded.cost;
  const refine::Rendering* chosen = dithered ? &recorded : nullptr;
  refine::Rendering refined;
  if (settings.refine && settings.ditherRegisters == kDitherFloyd) {
    // Dithered by error diffusion, the schedule is chosen for the dither itself, and the
    // window is shown as it was scored (never worse than the one-pass schedule so dithered).
    refine::ErrorBeamResult found = refine::SearchWithLiveError(
        problem, picture, refine::RecordedStates(problem, window.schedule), options.evaluations,
        options.control);
    if (options.control && options.control->Cancelled()) throw RefineCancelled();
    report.evaluations = found.evaluations;
    report.recordedCost = found.guideCost;
    report.refinedCost = found.cost;
    refine::RegisterSchedule schedule =
        refine::PlaceRegisters(problem, found.states, picture.BackgroundIndex);
    schedule.shown = std::move(found.shown);
    refined = refine::Render(problem, picture, schedule);
    chosen = &refined;
  } else if (settings.refine) {
    const refine::SearchResult found =
        Search(problem, refine::RecordedStates(problem, window.schedule), options);
    if (options.control && options.control->Cancelled()) throw RefineCancelled();
    report.evaluations = found.evaluations;
    refined = refine::Render(
        problem, picture, refine::PlaceRegisters(problem, found.states, picture.BackgroundIndex));
    report.refinedCost =
        dithered ? refine::BlurredCost(problem, picture, refined.shownIds) : refined.cost;
    // Closer than the files' own schedule, or than the one-pass window itself: its pixels each
    // show their stored pixel's nearest register, the refined ones what serves the whole group.
    if (report.refinedCost < report.recordedCost ||
        (!dithered && report.refinedCost < report.onePassCost)) {
      chosen = &refined;
    }
  }
  if (chosen == nullptr) return report;

  report.replaced = true;
  output.bitmap = chosen->bitmap;
  output.raster = chosen->raster;
  output.matchedPixels = chosen->matchedPixels;
  for (int line = 0; line < windowEnd - windowStart; ++line) {
    for (int x = 0; x < kSourceWidth; ++x) {
      output.preview.SetPixel(x, windowStart + line,
                              chosen->rows[static_cast<std::size_t>(line) * kSourceWidth + x]);
    }
  }
  return report;
}

bool RefineStep::Refine(const ConvertedWindow& window, WindowOutput output) const {
  return RefineWindow(window,
                      UniformLayouts(window.settings, window.windowEnd - window.windowStart),
                      output, options_)
      .replaced;
}

}  // namespace chromaline
