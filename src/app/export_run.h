#pragma once
// An export: one conversion run written under a base name of the user's own, with the preview
// picture beside it, each file replacing its target whole or not at all.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/run_outputs.h"
#include "app/run_request.h"
#include "convert/conversion_run.h"
#include "output/file_names.h"
#include "settings/settings.h"

namespace chromaline::app {

// The files of an export, all in one folder: a run's outputs with the preview (BASE.png) and
// the executable (BASE.xex, written when ExecutableRefusal allows) always asked for.
using ExportNames = RunOutputs;

ExportNames ExportNamesFor(const std::filesystem::path& dir, std::string_view base);

// Checks that the folder exists and that none of the files is something other than a
// regular file that could be replaced. Throws FileError naming the offending path.
void CheckExportTargets(const ExportNames& names);

// Throws FileError naming the first of `names` that is `picture` itself or one of the files a
// run rewrites in `workDir` at every step, so that an export destroys neither.
void RefuseProtectedTargets(const ExportNames& names, const std::filesystem::path& picture,
                            const std::filesystem::path& workDir);

// The base name to propose for exporting `picture` into `folder`: the picture's stem, with
// "_atari" added when that name would replace the picture or the files a run rewrites in
// `workDir`.
std::string SuggestedExportBase(const std::filesystem::path& picture,
                                const std::filesystem::path& folder,
                                const std::filesystem::path& workDir);

// Runs `request` into the export's files, whatever its targets (the executable only for
// settings it can show, output/atari_executable.h): each is written under a temporary name
// beside its target first, and replaces its target only once all are complete
// (output/staged_files.h), so a run that fails or converts nothing leaves every target as it was.
// Files are written only when the result is Converted. Throws FileError, and std::invalid_argument
// as RunConversion does.
RunResult RunExport(RunRequest request, const ExportNames& names);

}  // namespace chromaline::app
