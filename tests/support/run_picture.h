#pragma once
// One run through the application's entry point, written as tests and benchmarks use it most:
// the settings updated as the run leaves them.

#include "app/run_request.h"
#include "convert/conversion_run.h"

namespace chromaline::test {

inline RunResult RunPicture(Settings& settings, app::PictureSource source, int windowStart,
                            RunTargets targets, PreviewBitmap& preview,
                            RunObserver* observer = nullptr) {
  app::RunRequest request{std::move(source), settings, windowStart, std::move(targets)};
  const RunResult result = app::Run(request, preview, observer);
  settings = request.settings;
  return result;
}

}  // namespace chromaline::test
