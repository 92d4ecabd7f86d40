#include "convert/conversion_run.h"

#include <stdexcept>

#include "convert/conversion_context.h"
#include "convert/run_status.h"
#include "convert/window_converter.h"
#include "output/difference_image.h"
#include "output/file_names.h"
#include "output/output_file.h"
#include "output/target_file.h"

namespace chromaline {

namespace {

// Converts the window and writes output.mic, output.rcl and output.mch; returns the status
// panel text.
std::string WriteConversion(const Settings& settings, SourcePicture& picture, int windowStart,
                            const OutputNames& outputs, PreviewBitmap& preview, RunResult& result) {
  OutputFile mic(outputs.bitmap);
  OutputFile rcl(outputs.raster);
  WindowConverter window(settings, picture, preview);
  window.Convert(windowStart);
  mic.Write(window.BitmapBytes());
  rcl.Write(window.RasterBytes());
  mic.Close();
  rcl.Close();
  result.windowEnd = window.WindowEnd();
  // Checked like the other files: a run whose editor file failed must not pass for finished.
  WriteWholeFile(outputs.target,
                 BuildTargetFile(window.BitmapBytes(), window.RasterBytes(), settings));
  return RunStatusText(settings, picture.ColorHistogram, window.RunMatchedPixels());
}

// Loads the picture and converts when it may; `checkOutputs` runs once the picture is known
// to be convertible, before any file is created or emptied.
template <typename CheckOutputs>
RunResult LoadAndConvert(Settings& settings, const std::filesystem::path& picture, int windowStart,
                         const OutputNames& outputs, PreviewBitmap& preview, RunObserver* observer,
                         CheckOutputs checkOutputs) {
  // The run starts by clearing "Restart at next line" while "Solid color" is off; the settings
  // it converts with are checked before the caller's are changed or anything is read.
  Settings atStart = settings;
  if (!atStart.bkg_const) atStart.raster_reload = false;
  CheckRunSettings(atStart);
  if (windowStart < 0) throw std::invalid_argument("window start is negative");
  settings.raster_reload = atStart.raster_reload;

  RunResult result;
  result.windowStart = windowStart;
  SourcePicture source;
  result.loadStatus = LoadSourcePicture(picture, settings, preview, source);
  if (result.loadStatus != LoadStatus::Loaded) {
    result.status = RunStatus::PictureRefused;
    return result;
  }
  result.sourceStatus = SourceStatusText(source, settings);
  result.fileName = source.fileName;
  result.pictureHeight = source.height;
  if (observer) observer->SourceLoaded(source, preview, result.sourceStatus);
  if (source.height < windowStart) {
    result.status = RunStatus::WindowBelowPicture;
    return result;
  }

  // A missing folder, or a folder standing where a file goes, is found before any file is
  // emptied.
  checkOutputs();
  result.runStatus = WriteConversion(settings, source, windowStart, outputs, preview, result);
  result.outputLabel = OutputLabelText(windowStart);
  WriteDifferenceImage(outputs.difference, source, preview);
  result.status = RunStatus::Converted;
  return result;
}

}  // namespace

RunResult RunConversion(Settings& settings, const std::filesystem::path& picture, int windowStart,
                        const std::filesystem::path& outputDir, PreviewBitmap& preview,
                        RunObserver* observer) {
  return LoadAndConvert(
      settings, picture, windowStart, OutputNamesFor(outputDir), preview, observer, [&] {
        CheckOutputTargets(
            outputDir, {kBitmapFileName, kRasterFileName, kTargetFileName, kDifferenceFileName});
      });
}

RunResult RunConversion(Settings& settings, const std::filesystem::path& picture, int windowStart,
                        const OutputNames& outputs, PreviewBitmap& preview, RunObserver* observer) {
  return LoadAndConvert(settings, picture, windowStart, outputs, preview, observer, [&] {
    CheckOutputPaths({outputs.bitmap, outputs.raster, outputs.target, outputs.difference});
  });
}

}  // namespace chromaline
