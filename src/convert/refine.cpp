#include "convert/refine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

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
  refine::SearchResult found;
  if (problem.colorCount == 16) {
    found = refine::SearchHues(problem);
  } else {
    refine::WorkerPool workers(options.threads);
    found = refine::SearchRegisterSets(
        problem, refine::StatesFromRaster(problem, output.raster), options.evaluations, workers);
  }
  const refine::RegisterSchedule schedule =
      refine::PlaceRegisters(problem, found.states, picture.BackgroundIndex);
  refine::Rendering rendering = refine::Render(problem, picture, schedule);
  report.evaluations = found.evaluations;
  report.onePassCost = refine::ShownCost(problem, picture, output.preview);
  report.refinedCost = rendering.cost;
  if (std::getenv("REFINE_DEBUG")) {
    double guideCost = 0;
    if (problem.colorCount != 16) {
      guideCost = refine::Render(problem, picture, refine::PlaceRegisters(problem, refine::StatesFromRaster(problem, output.raster), picture.BackgroundIndex)).cost;
    }
    std::fprintf(stderr, "preview %.0f guide-true %.0f search %.0f refined-true %.0f evals %llu\n", report.onePassCost, guideCost, found.cost, rendering.cost, (unsigned long long)found.evaluations);
  }
  if (!(rendering.cost < report.onePassCost)) return report;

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
