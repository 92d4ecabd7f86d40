/*
 * Runs one conversion into a set of files under a chosen base name, each staged under a temporary
 * name until the last is written. RefuseProtectedTargets and SuggestedExportBase share one search
 * for targets that coincide with the picture or with the outputs in the working folder. RunExport
 * does not make that search, so a caller that needs the refusal calls RefuseProtectedTargets
 * first. Within RunExport the order is check, stage, convert, add preview and executable, commit.
 */
#include "app/export_run.h"

#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "base/file_error.h"
#include "base/picture_size.h"
#include "output/atari_executable.h"
#include "output/output_file.h"
#include "output/staged_files.h"
#include "source/png_reader.h"
#include "source/preview_bitmap.h"

namespace chromaline::app {
namespace {

// Compares the paths with links and dot segments resolved, which weakly_canonical also does for a
// file that does not exist yet. A path that fails to resolve counts as different.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ea, eb;
  const auto ca = std::filesystem::weakly_canonical(a, ea);
  const auto cb = std::filesystem::weakly_canonical(b, eb);
  return !ea && !eb && ca == cb;
}

// The first of `names` that an export may not replace, with the reason.
std::optional<std::pair<std::filesystem::path, std::string>> ProtectedTarget(
    const ExportNames& names, const std::filesystem::path& picture,
    const std::filesystem::path& workDir) {
  const OutputNames running = OutputNamesFor(workDir);
  for (const std::filesystem::path& target : names.all()) {
    if (SameFile(target, picture)) {
      return std::pair(target, "is the picture being exported; choose another name");
    }
    for (const auto& file : running.all()) {
      if (SameFile(target, file)) {
        return std::pair(target, "is rewritten by the window at every step; choose another name");
      }
    }
  }
  return std::nullopt;
}

}  // namespace

ExportNames ExportNamesFor(const std::filesystem::path& dir, std::string_view base) {
  return {OutputNamesFor(dir, base), dir / (std::string(base) + ".png"),
          dir / (std::string(base) + ".xex")};
}

void CheckExportTargets(const ExportNames& names) { names.CheckPlaces(); }

void RefuseProtectedTargets(const ExportNames& names, const std::filesystem::path& picture,
                            const std::filesystem::path& workDir) {
  if (const auto found = ProtectedTarget(names, picture, workDir)) {
    throw FileError(found->first, found->second);
  }
}

std::string SuggestedExportBase(const std::filesystem::path& picture,
                                const std::filesystem::path& folder,
                                const std::filesystem::path& workDir) {
  std::string base = picture.stem().string();
  // For the picture /a/cat.png and the folder /a, the stem gives /a/cat.png again, so the proposal
  // becomes cat_atari.
  if (ProtectedTarget(ExportNamesFor(folder, base), picture, workDir)) base += "_atari";
  return base;
}

RunResult RunExport(RunRequest request, const ExportNames& names) {
  CheckExportTargets(names);
  StagedFiles staged;
  // A place that takes no file fails before the conversion.
  if (names.preview) staged.Stage(*names.preview);
  request.targets = RunTargets(names.files);
  request.targets.StageInto(staged);

  auto preview = std::make_unique<PreviewBitmap>();
  const RunResult result = Run(request, *preview);
  // Leaves without Commit, so nothing staged replaces a target.
  if (!result.filesWritten()) return result;
  if (names.preview) {
    staged.Write(*names.preview, [&](const std::filesystem::path& temp) {
      WriteRgbPng(temp, kSourceWidth, result.pictureHeight, preview->Row(0),
                  PreviewBitmap::kRowBytes);
    });
  }
  // Run takes the request by reference and may change its settings, so the executable follows the
  // settings as the run left them.
  if (names.executable && !ExecutableRefusal(request.settings)) {
    // The bitmap and raster are still under their temporary names until Commit, so the executable
    // has to be built from those.
    const OutputNames written{
        staged.TemporaryOf(names.files.bitmap), staged.TemporaryOf(names.files.raster), {}, {}};
    staged.Write(*names.executable, [&](const std::filesystem::path& temp) {
      WriteAtariExecutable(request.settings, written, temp, result.lineOffsets);
    });
  }
  staged.Commit();
  return result;
}

}  // namespace chromaline::app
