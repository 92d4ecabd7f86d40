#include "convert/export_run.h"

#include <memory>
#include <string>

#include "base/picture_size.h"
#include "output/output_file.h"
#include "output/staged_files.h"
#include "source/png_reader.h"
#include "source/preview_bitmap.h"

namespace chromaline {

std::vector<std::filesystem::path> ExportNames::all() const {
  return {outputs.bitmap, outputs.raster, outputs.target, outputs.difference, preview};
}

ExportNames ExportNamesFor(const std::filesystem::path& dir, std::string_view base) {
  return {OutputNamesFor(dir, base), dir / (std::string(base) + ".png")};
}

void CheckExportTargets(const ExportNames& names) {
  const OutputNames& o = names.outputs;
  CheckOutputPaths({o.bitmap, o.raster, o.target, o.difference, names.preview});
}

namespace {

// Stages the five files, lets `run` convert into the four of them, and writes the preview.
template <typename Run>
RunResult StageExport(const ExportNames& names, Run run) {
  CheckExportTargets(names);
  const std::filesystem::path dir = names.preview.parent_path();
  StagedFiles staged(dir.empty() ? std::filesystem::path(".") : dir);
  const OutputNames temp{staged.Stage(names.outputs.bitmap), staged.Stage(names.outputs.raster),
                         staged.Stage(names.outputs.target),
                         staged.Stage(names.outputs.difference)};
  const std::filesystem::path tempPreview = staged.Stage(names.preview);

  auto preview = std::make_unique<PreviewBitmap>();
  RunResult result = run(temp, *preview);
  if (!result.filesWritten()) return result;
  WriteRgbPng(tempPreview, kSourceWidth, result.pictureHeight, preview->Row(0),
              PreviewBitmap::kRowBytes);
  staged.Commit();
  return result;
}

}  // namespace

RunResult RunExport(Settings settings, const std::filesystem::path& picture, int windowStart,
                    const ExportNames& names) {
  return StageExport(names, [&](const OutputNames& temp, PreviewBitmap& preview) {
    return RunConversion(settings, picture, windowStart, temp, preview);
  });
}

RunResult RunExport(Settings settings, const PngPicture& picture, const std::filesystem::path& name,
                    int windowStart, const ExportNames& names) {
  return StageExport(names, [&](const OutputNames& temp, PreviewBitmap& preview) {
    return RunConversion(settings, picture, name, windowStart, temp, preview);
  });
}

}  // namespace chromaline
