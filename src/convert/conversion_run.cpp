#include "convert/conversion_run.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "convert/conversion_context.h"
#include "convert/files_view.h"
#include "convert/refine.h"
#include "convert/window_converter.h"
#include "output/difference_image.h"
#include "output/file_names.h"
#include "output/output_file.h"
#include "output/target_file.h"

namespace chromaline {

namespace {

// Converts the window and writes output.mic, output.rcl and output.mch.
void WriteConversion(const Settings& settings, SourcePicture& picture, int windowStart,
                     const OutputNames& outputs, PreviewBitmap& preview, RunResult& result,
                     const RefineControl* control) {
  // A run stopped by a failed write keeps what it wrote into the two intermediate files.
  OutputFile mic(outputs.bitmap, PartialFile::kKeep);
  OutputFile rcl(outputs.raster, PartialFile::kKeep);
  WindowConverter window(settings, picture, preview);
  window.Convert(windowStart);
  std::vector<std::uint8_t> bitmap = window.BitmapBytes();
  std::vector<std::uint8_t> raster = window.RasterBytes();
  std::uint32_t matched = window.RunMatchedPixels();
  if (settings.refine || settings.ditherRegisters != kDitherNone) {
    // The files record one layout (the Offset menu's), also after "Auto": refine on that one.
    const int lines = window.WindowEnd() - windowStart;
    RefineWindow(settings, picture, windowStart, window.WindowEnd(),
                 UniformLayouts(settings, lines), {bitmap, raster, preview, matched},
                 {settings.refineEffort, 0, control});
  }
  if (settings.ColorCount == 16) {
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
  mic.Write(bitmap);
  rcl.Write(raster);
  mic.Close();
  rcl.Close();
  result.windowEnd = window.WindowEnd();
  // Checked like the other files: a run whose editor file failed must not pass for finished.
  WriteWholeFile(outputs.target, BuildTargetFile(bitmap, raster, settings));
  result.convertedCounts = picture.ColorHistogram;
  result.matchedPixels = matched;
}

// Loads the picture and converts when it may; `checkOutputs` runs once the picture is known
// to be convertible, before any file is created or emptied.
template <typename LoadPicture, typename CheckOutputs>
RunResult LoadAndConvert(Settings& settings, LoadPicture loadPicture, int windowStart,
                         const OutputNames& outputs, PreviewBitmap& preview, RunObserver* observer,
                         CheckOutputs checkOutputs, const RefineControl* control = nullptr) {
  // The run starts by clearing "Restart at next line" while "Solid color" is off; the settings
  // it converts with are checked before the caller's are changed or anything is read.
  Settings atStart = settings;
  PrepareRunSettings(atStart);
  CheckRunSettings(atStart);
  if (windowStart < 0) throw std::invalid_argument("window start is negative");
  settings.raster_reload = atStart.raster_reload;

  RunResult result;
  result.windowStart = windowStart;
  SourcePicture source;
  result.loadStatus = loadPicture(settings, preview, source);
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
  // emptied.
  checkOutputs();
  WriteConversion(settings, source, windowStart, outputs, preview, result, control);
  WriteDifferenceImage(outputs.difference, source, preview);
  result.status = RunStatus::Converted;
  return result;
}

// The loader of a picture file.
auto FromFile(const std::filesystem::path& picture) {
  return [&picture](const Settings& s, PreviewBitmap& preview, SourcePicture& source) {
    return LoadSourcePicture(picture, s, preview, source);
  };
}

// The loader of a picture in memory; every run loads its own copy, as a file is read anew.
auto FromMemory(const PngPicture& picture, const std::filesystem::path& name) {
  return [&picture, &name](const Settings& s, PreviewBitmap& preview, SourcePicture& source) {
    return LoadSourcePicture(picture, name, s, preview, source);
  };
}

}  // namespace

RunResult RunConversion(Settings& settings, const std::filesystem::path& picture, int windowStart,
                        const std::filesystem::path& outputDir, PreviewBitmap& preview,
                        RunObserver* observer) {
  return LoadAndConvert(
      settings, FromFile(picture), windowStart, OutputNamesFor(outputDir), preview, observer, [&] {
        CheckOutputTargets(
            outputDir, {kBitmapFileName, kRasterFileName, kTargetFileName, kDifferenceFileName});
      });
}

RunResult RunConversion(Settings& settings, const std::filesystem::path& picture, int windowStart,
                        const OutputNames& outputs, PreviewBitmap& preview, RunObserver* observer,
                        const RefineControl* control) {
  return LoadAndConvert(
      settings, FromFile(picture), windowStart, outputs, preview, observer,
      [&] {
        CheckOutputPaths({outputs.bitmap, outputs.raster, outputs.target, outputs.difference});
      },
      control);
}

RunResult RunConversion(Settings& settings, const PngPicture& picture,
                        const std::filesystem::path& name, int windowStart,
                        const std::filesystem::path& outputDir, PreviewBitmap& preview,
                        RunObserver* observer) {
  return LoadAndConvert(settings, FromMemory(picture, name), windowStart, OutputNamesFor(outputDir),
                        preview, observer, [&] {
                          CheckOutputTargets(outputDir, {kBitmapFileName, kRasterFileName,
                                                         kTargetFileName, kDifferenceFileName});
                        });
}

RunResult RunConversion(Settings& settings, const PngPicture& picture,
                        const std::filesystem::path& name, int windowStart,
                        const OutputNames& outputs, PreviewBitmap& preview, RunObserver* observer,
                        const RefineControl* control) {
  return LoadAndConvert(
      settings, FromMemory(picture, name), windowStart, outputs, preview, observer,
      [&] {
        CheckOutputPaths({outputs.bitmap, outputs.raster, outputs.target, outputs.difference});
      },
      control);
}

}  // namespace chromaline
