#include "ui/picture_export.h"

#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "base/file_error.h"
#include "output/file_names.h"
#include "ui/file_paths.h"

namespace chromaline::ui {
namespace {

// Longest first, so that "_diff.bmp" goes as a whole.
constexpr const char* kExportSuffixes[] = {"_diff.bmp", ".mic", ".rcl", ".mch", ".png", ".xex"};

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ea, eb;
  const auto ca = std::filesystem::weakly_canonical(a, ea);
  const auto cb = std::filesystem::weakly_canonical(b, eb);
  return !ea && !eb && ca == cb;
}

// The first of `names` that an export may not replace, with the reason.
std::optional<std::pair<std::filesystem::path, std::string>> ProtectedTarget(
    const app::ExportNames& names, const std::filesystem::path& picture,
    const std::filesystem::path& workDir) {
  const OutputNames running = OutputNamesFor(workDir);
  for (const std::filesystem::path& target : names.all()) {
    if (SameFile(target, picture)) {
      return std::pair(target, "is the picture being exported; choose another name");
    }
    for (const auto& file : {running.bitmap, running.raster, running.target, running.difference}) {
      if (SameFile(target, file)) {
        return std::pair(target, "is rewritten by the window at every step; choose another name");
      }
    }
  }
  return std::nullopt;
}

}  // namespace

app::ExportNames ExportNamesFromAnswer(const QString& answer) {
  const std::filesystem::path path = ToPath(answer);
  QString base = FromPath(path.filename());
  for (const char* suffix : kExportSuffixes) {
    if (base.endsWith(QLatin1String(suffix), Qt::CaseInsensitive)) {
      base.chop(static_cast<qsizetype>(std::char_traits<char>::length(suffix)));
      break;
    }
  }
  if (base.isEmpty()) throw FileError(path, "no name given for the exported files");
  const std::filesystem::path dir = path.parent_path();
  return app::ExportNamesFor(dir.empty() ? std::filesystem::path(".") : dir, ToPath(base).string());
}

void RefuseProtectedTargets(const app::ExportNames& names, const std::filesystem::path& picture,
                            const std::filesystem::path& workDir) {
  if (const auto found = ProtectedTarget(names, picture, workDir)) {
    throw FileError(found->first, found->second);
  }
}

QStringList ExistingTargets(const app::ExportNames& names) {
  QStringList existing;
  for (const std::filesystem::path& target : names.all()) {
    std::error_code ec;
    if (std::filesystem::exists(target, ec)) existing << FromPath(target);
  }
  return existing;
}

QString ExportSuggestion(const std::filesystem::path& picture, const std::filesystem::path& folder,
                         const std::filesystem::path& workDir) {
  std::string base = picture.stem().string();
  if (ProtectedTarget(app::ExportNamesFor(folder, base), picture, workDir)) base += "_atari";
  return FromPath(folder / base);
}

}  // namespace chromaline::ui
