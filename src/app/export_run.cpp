#include "app/export_run.h"

#include <memory>
#include <string>

#include "base/picture_size.h"
#include "output/atari_executable.h"
#include "output/output_file.h"
#include "output/staged_files.h"
#include "source/png_reader.h"
#include "source/preview_bitmap.h"

namespace chromaline::app {

std::vector<std::filesystem::path> ExportNames::all() const {
  return {outputs.bitmap, outputs.raster, outputs.target, outputs.difference, preview, executable};
}

ExportNames ExportNamesFor(const std::filesystem::path& dir, std::string_view base) {
  return {OutputNamesFor(dir, base), dir / (std::string(base) + ".png"),
          dir / (std::string(base) + ".xex")};
}

void CheckExportTargets(const ExportNames& names) {
  const OutputNames& o = names.outputs;
  CheckOutputPaths({o.bitmap, o.raster, o.target, o.difference, names.preview, names.executable});
}

RunResult RunExport(RunRequest request, const ExportNames& names) {
  CheckExportTargets(names);
  const std::filesystem::path dir = names.preview.parent_path();
  StagedFiles staged(dir.empty() ? std::filesystem::path(".") : dir);
  const OutputNames temp{staged.Stage(names.outputs.bitmap), staged.Stage(names.outputs.raster),
                         staged.Stage(names.outputs.target),
                         staged.Stage(names.outputs.difference)};
  request.targets = temp;
  const std::filesystem::path tempPreview = staged.Stage(names.preview);

  auto preview = std::make_unique<PreviewBitmap>();
  const RunResult result = Run(request, *preview);
  if (!result.filesWritten()) return result;
  WriteRgbPng(tempPreview, kSourceWidth, result.pictureHeight, preview->Row(0),
              PreviewBitmap::kRowBytes);
  if (!ExecutableRefusal(request.settings)) {
    WriteAtariExecutable(request.settings, temp, staged.Stage(names.executable));
  }
  staged.Commit();
  return result;
}

}  // namespace chromaline::app
