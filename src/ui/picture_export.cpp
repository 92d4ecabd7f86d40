/*
 * Turns the export dialog's answer into a folder and a base name from which app::ExportNamesFor
 * makes the targets, and finds which of those exist.
 */
#include "ui/picture_export.h"

#include <string>
#include <system_error>

#include "base/file_error.h"
#include "ui/file_paths.h"

namespace chromaline::ui {
namespace {

// Longest first, so that "_diff.bmp" goes as a whole.
constexpr const char* kExportSuffixes[] = {"_diff.bmp", ".mic", ".rcl", ".mch", ".png", ".xex"};

}  // namespace

app::ExportNames ExportNamesFromAnswer(const QString& answer) {
  const std::filesystem::path path = ToPath(answer);
  QString base = FromPath(path.filename());
  // One suffix goes at most: "a.mic.png" becomes "a.mic", and "Sunset_DIFF.BMP" becomes "Sunset".
  for (const char* suffix : kExportSuffixes) {
    if (base.endsWith(QLatin1String(suffix), Qt::CaseInsensitive)) {
      base.chop(static_cast<qsizetype>(std::char_traits<char>::length(suffix)));
      break;
    }
  }
  // An answer of just ".png" ends up here, since the suffix was its whole name.
  if (base.isEmpty()) throw FileError(path, "no name given for the exported files");
  const std::filesystem::path dir = path.parent_path();
  return app::ExportNamesFor(dir.empty() ? std::filesystem::path(".") : dir, ToPath(base).string());
}

QStringList ExistingTargets(const app::ExportNames& names) {
  QStringList existing;
  for (const std::filesystem::path& target : names.all()) {
    // With an error code exists() does not throw; a target that cannot be examined counts as
    // absent.
    std::error_code ec;
    if (std::filesystem::exists(target, ec)) existing << FromPath(target);
  }
  return existing;
}

QString ExportSuggestion(const std::filesystem::path& picture, const std::filesystem::path& folder,
                         const std::filesystem::path& workDir) {
  return FromPath(folder / app::SuggestedExportBase(picture, folder, workDir));
}

}  // namespace chromaline::ui
