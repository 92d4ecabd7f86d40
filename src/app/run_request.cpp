/*
 * Turns a request into a single RunConversion call. The picture comes from pixels, bytes or a
 * file, depending on which constructor made the source, and is loaded through a callback with the
 * settings RunConversion passes. A refine step is made only when the settings refine or dither;
 * otherwise a null pointer is passed.
 */
#include "app/run_request.h"

#include <optional>
#include <utility>

#include "refine/refine.h"

namespace chromaline::app {

PictureSource::PictureSource(std::filesystem::path file) : name_(std::move(file)) {}

PictureSource::PictureSource(PngPicture prepared, std::filesystem::path name)
    : name_(std::move(name)), pixels_(std::make_shared<const PngPicture>(std::move(prepared))) {}

PictureSource::PictureSource(std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                             std::filesystem::path file)
    : name_(std::move(file)), bytes_(std::move(bytes)) {}

LoadStatus PictureSource::Load(const Settings& settings, PreviewBitmap& preview,
                               SourcePicture& picture) const {
  // Each constructor sets at most one of the two pointers; with neither, the name is the path to
  // read.
  if (pixels_) return LoadSourcePicture(*pixels_, name_, settings, preview, picture);
  if (bytes_) return LoadSourcePicture(std::span(*bytes_), name_, settings, preview, picture);
  return LoadSourcePicture(name_, settings, preview, picture);
}

RunResult Run(RunRequest& request, PreviewBitmap& preview, RunObserver* observer) {
  const Settings& s = request.settings;
  // Declared at function level so that the pointer passed below stays valid until RunConversion
  // returns.
  std::optional<RefineStep> refiner;
  if (s.RefinesOrDithers()) {
    refiner.emplace(RefineOptions{s.refineEffort, request.refineThreads, request.refineControl});
  }
  const PictureSource& source = request.source;
  return RunConversion(
      request.settings,
      [&source](const Settings& settings, PreviewBitmap& into, SourcePicture& picture) {
        return source.Load(settings, into, picture);
      },
      request.windowStart, request.targets, preview, observer, refiner ? &*refiner : nullptr,
      request.measureColourDifference, request.windowLines);
}

}  // namespace chromaline::app
