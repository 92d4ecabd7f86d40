#pragma once
// An export: one conversion run written under a base name of the user's own, with the preview
// picture beside it, each file replacing its target whole or not at all.

#include <filesystem>
#include <string_view>
#include <vector>

#include "convert/conversion_run.h"
#include "output/file_names.h"
#include "settings/settings.h"

namespace chromaline {

// The files of an export, all in one folder.
struct ExportNames {
  OutputNames outputs;               // BASE.mic, BASE.rcl, BASE.mch, BASE_diff.bmp
  std::filesystem::path preview;     // BASE.png
  std::filesystem::path executable;  // BASE.xex, written when ExecutableRefusal allows
  // The paths in the order they are written.
  std::vector<std::filesystem::path> all() const;
};

ExportNames ExportNamesFor(const std::filesystem::path& dir, std::string_view base);

// Checks that the folder exists and that none of the files is something other than a
// regular file that could be replaced. Throws FileError naming the offending path.
void CheckExportTargets(const ExportNames& names);

// Runs the conversion of the window at `windowStart` with its own copy of `settings` and writes
// the files (the executable only for settings it can show, output/atari_executable.h): each
// goes into a temporary folder beside the targets first, and replaces its target only once all
// are complete, so a run that fails or converts nothing leaves every
// target as it was. Files are written only when the result is Converted.
// Throws FileError, and std::invalid_argument as RunConversion does.
RunResult RunExport(Settings settings, const std::filesystem::path& picture, int windowStart,
                    const ExportNames& names);

// The same export of a picture held in memory (a prepared picture); `name` stands for its
// file name, as in RunConversion.
RunResult RunExport(Settings settings, const PngPicture& picture, const std::filesystem::path& name,
                    int windowStart, const ExportNames& names);

}  // namespace chromaline
