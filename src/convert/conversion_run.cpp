#include "convert/conversion_run.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

#include "convert/colour_difference.h"
#include "convert/conversion_context.h"
#include "convert/files_view.h"
#include "convert/window_converter.h"
#include "output/difference_image.h"
#include "output/file_names.h"
#include "output/output_file.h"
#include "output/staged_files.h"
#include "output/target_file.h"

namespace chromaline {

namespace {

// The one-pass window's mean colour differences as a run without a refiner shows them: in the
// 16-shade mode the view shows what the files hold, which is painted on a copy here.
WindowDifference OnePassDifference(const Settings& settings, const SourcePicture& picture,
                                   int windowStart, int windowEnd,
                                   std::span<const std::uint8_t> bitmap,
                                   std::span<const std::uint8_t> raster,
                                   const PreviewBitmap& preview) {
  if (!settings.SixteenShades()) {
    return MeasureWindowDifference(settings, picture, windowStart, windowEnd, preview);
  }
  auto shown = std::make_unique<PreviewBitmap>(preview);
  ShowFilesInView(settings, picture, windowStart, windowEnd, bitmap, raster, *shown);
  return MeasureWindowDifference(settings, picture, windowStart, windowEnd, *shown);
}

// Converts the window and writes output.mic, output.rcl and output.mch (or keeps their bytes).
void WriteConversion(const Settings& settings, const SourcePicture& picture, int windowStart,
                     int windowLines, const RunTargets& targets, StagedFiles* staged,
                     PreviewBitmap& preview, RunResult& result, const WindowRefiner* refiner,
                     bool measure) {
  const OutputNames& names = targets.names();
  if (staged) {
    // Made before the work, so that a folder that takes no file fails before the conversion.
    for (const auto& file : {names.bitmap, names.raster, names.target, names.difference}) {
      staged->Stage(file);
    }
  }
  WindowConverter window(settings, picture, preview);
  window.Convert(windowStart, windowLines);
  std::vector<std::uint8_t> bitmap = window.BitmapBytes();
  std::vector<std::uint8_t> raster = window.RasterBytes();
  std::uint32_t matched = window.RunMatchedPixels();
  std::optional<WindowDifference> onePass;
  if (measure && refiner) {
    onePass = OnePassDifference(settings, picture, windowStart, window.WindowEnd(), bitmap, raster,
                                preview);
  }
  const bool refined = refiner && refiner->Refine({settings, picture, windowStart,
                                                   window.WindowEnd(), window.Schedule()},
                                                  {bitmap, raster, preview, matched});
  result.lineOffsets = window.LineOffsets();
  if (refined || settings.SixteenShades()) {
    // A refined window is made in the files' one layout, and the 16-shade view is drawn from the
    // files in it (below).
    std::fill(result.lineOffsets.begin(), result.lineOffsets.end(), raster[1]);
  }
  if (settings.SixteenShades()) {
    // The display shades each segment's hue by the stored bits; the view shows just that.
    matched = ShowFilesInView(settings, picture, windowStart, window.WindowEnd(), bitmap, raster,
                              preview);
    result.shadesReadTruly = PaletteInAtariOrder(settings, picture);
  }
  if (settings.automatic) {
    const FilesAgreement agreement = CompareWithFiles(settings, picture, windowStart,
                                                      window.WindowEnd(), bitmap, raster, preview);
    result.windowPixels = agreement.pixels;
    result.filesShownAsView = agreement.shownAsView;
  }
  if (measure) {
    const WindowDifference written =
        MeasureWindowDifference(settings, picture, windowStart, window.WindowEnd(), preview);
    const WindowDifference before = onePass.value_or(written);
    result.colourDifference =
        ColourDifferences{before.seen, written.seen, before.perPixel, written.perPixel};
  }
  result.windowEnd = window.WindowEnd();
  result.convertedCounts = window.ConvertedCounts();
  result.matchedPixels = matched;
  std::vector<std::uint8_t> target = BuildTargetFile(bitmap, raster, settings);
  if (RunFiles* files = targets.memory()) {
    files->bitmap = std::move(bitmap);
    files->raster = std::move(raster);
    files->target = std::move(target);
    return;
  }
  staged->Write(names.bitmap, [&](const std::filesystem::path& p) { WriteWholeFile(p, bitmap); });
  staged->Write(names.raster, [&](const std::filesystem::path& p) { WriteWholeFile(p, raster); });
  staged->Write(names.target, [&](const std::filesystem::path& p) { WriteWholeFile(p, target); });
  // The editor file is what a reader takes up: renamed last, it stays the old one until every
  // other file of the set is in place.
  staged->RenameLast(names.target);
}

}  // namespace

RunTargets::RunTargets(std::filesystem::path folder)
    : folder_(std::move(folder)), names_(OutputNamesFor(*folder_)) {}

RunTargets::RunTargets(OutputNames names) : names_(std::move(names)) {}

RunTargets RunTargets::InMemory(RunFiles& files) {
  RunTargets targets{OutputNames{}};
  targets.memory_ = &files;
  return targets;
}

void RunTargets::Check() const {
  if (memory_) return;
  // The fixed names go through the folder's own check, whose errors name the folder as given.
  if (folder_) {
    CheckOutputTargets(*folder_, kOutputFileNames);
  } else {
    CheckOutputPaths(names_.all());
  }
}

RunResult RunConversion(Settings& settings, const PictureLoader& load, int windowStart,
                        const RunTargets& targets, PreviewBitmap& preview, RunObserver* observer,
                        const WindowRefiner* refiner, bool measureColourDifference,
                        int windowLines) {
  // The run starts by clearing "Restart at next line" while "Solid color" is off; the settings
  // it converts with are checked before the caller's are changed or anything is read.
  Settings atStart = settings;
  PrepareRunSettings(atStart);
  CheckRunSettings(atStart);
  if (windowStart < 0) throw std::invalid_argument("window start is negative");
  if (windowLines < 1 || windowLines > kWindowLines) {
    throw std::invalid_argument("window lines out of range");
  }
  const bool refines = settings.RefinesOrDithers();
  if (refines && refiner == nullptr) {
    throw std::invalid_argument("Refine and dithering need a refiner");
  }
  settings.raster_reload = atStart.raster_reload;

  RunResult result;
  result.windowStart = windowStart;
  SourcePicture source;
  result.loadStatus = load(settings, preview, source);
  if (result.loadStatus != LoadStatus::Loaded) {
    result.status = RunStatus::PictureRefused;
    return result;
  }
  result.fileName = source.fileName;
  result.pictureHeight = source.height;
  result.sourceColors = source.UsedColors;
  result.backgroundIndex = source.BackgroundIndex;
  if (observer) observer->SourceLoaded(source, preview);
  if (source.height < windowStart) {
    result.status = RunStatus::WindowBelowPicture;
    return result;
  }

  // A missing folder, or a folder standing where a file goes, is found before any file is
  // created.
  targets.Check();
  if (RunFiles* files = targets.memory()) *files = {};
  std::optional<StagedFiles> own;
  StagedFiles* staged = nullptr;
  if (!targets.memory()) staged = targets.staged() ? targets.staged() : &own.emplace();
  WriteConversion(settings, source, windowStart, windowLines, targets, staged, preview, result,
                  refines ? refiner : nullptr, measureColourDifference);
  if (RunFiles* files = targets.memory()) {
    files->difference = DifferenceImageBmp(source, preview);
  } else {
    staged->Write(targets.names().difference, [&](const std::filesystem::path& p) {
      WriteDifferenceImage(p, source, preview);
    });
  }
  if (own) own->Commit();
  result.status = RunStatus::Converted;
  return result;
}

}  // namespace chromaline
