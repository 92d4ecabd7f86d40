#include "convert/refine.h"

#include <algorithm>

#include "convert/refine_bands.h"
#include "convert/refine_problem.h"
#include "convert/refine_render.h"
#include "convert/refine_search.h"
#include "convert/refine_workers.h"

namespace chromaline {

std::vector<SegmentWidthTable> UniformLayouts(const Settings& settings, int lines) {
  SegmentWidthTable widths{};
  SetLineTiming(settings, settings.TuneOffset, widths);
  return std::vector<SegmentWidthTable>(static_cast<std::size_t>(std::max(lines, 0)), widths);
}

RefineReport RefineWindow(const Settings& settings, const SourcePicture& picture, int windowStart,
                          int windowEnd, const std::vector<SegmentWidthTable>& layouts,
                          WindowOutput output, const RefineOptions& options) {
  RefineReport report;
  if (windowEnd <= windowStart) return report;
  const refine::Problem problem(settings, picture, windowStart, windowEnd, layouts);
  const auto recorded = refine::StatesFromRaster(problem, output.raster);
  refine::SearchResult found;
  if (problem.colorCount == 16) {
    found = refine::SearchHues(problem);
  } else {
    refine::WorkerPool workers(options.threads);
    // With three free registers the exact band search does most of the work; the beam finds
    // the sets it starts from.
    const bool bands = refine::BandsApply(problem);
    const std::uint64_t beamShare = bands ? options.evaluations * 3 / 10 : options.evaluations;
    found = refine::SearchRegisterSets(problem, recorded, beamShare, workers);
    if (bands) refine::ImproveBands(problem, found, options.evaluations - beamShare, workers);
  }
  refine::Rendering rendering = refine::Render(
      problem, picture, refine::PlaceRegisters(problem, found.states, picture.BackgroundIndex));
  report.evaluations = found.evaluations;
  report.onePassCost = refine::ShownCost(problem, picture, output.preview);
  // The one-pass result as its files show it: where its window shows what no register can
  // (the ranked first set of the 16-shade mode, the far part of a 4x1 pixel on a segment
  // border), the files decide.
  report.recordedCost =
      refine::Render(problem, picture,
                     refine::PlaceRegisters(problem, recorded, picture.BackgroundIndex))
          .cost;
  report.refinedCost = rendering.cost;
  if (!(rendering.cost < report.recordedCost)) return report;

  report.replaced = true;
  output.bitmap = std::move(rendering.bitmap);
  output.raster = std::move(rendering.raster);
  output.matchedPixels = rendering.matchedPixels;
  for (int line = 0; line < windowEnd - windowStart; ++line) {
    for (int x = 0; x < kLineWidth; ++x) {
      output.preview.SetPixel(x, windowStart + line,
                              rendering.rows[static_cast<std::size_t>(line) * kLineWidth + x]);
    }
  }
  return report;
}

}  // namespace chromaline
