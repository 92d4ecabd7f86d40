#pragma once
// The window's side of an export: what the answer of the export dialog names, which of its
// files exist, and the name the dialog proposes.

#include <QString>
#include <QStringList>
#include <filesystem>

#include "app/export_run.h"

namespace chromaline::ui {

// The files that an answer of the export dialog stands for. A name typed with the extension
// of one of the exported files ("sunset.mic", "sunset_diff.bmp") loses it. Throws FileError
// when no name is left.
app::ExportNames ExportNamesFromAnswer(const QString& answer);

// The files of `names` that exist already.
QStringList ExistingTargets(const app::ExportNames& names);

// The name the export dialog proposes: the picture's stem in `folder`, with "_atari" added
// when that name would replace the picture or the window's own files in `workDir`.
QString ExportSuggestion(const std::filesystem::path& picture, const std::filesystem::path& folder,
                         const std::filesystem::path& workDir);

}  // namespace chromaline::ui
