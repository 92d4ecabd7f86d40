#pragma once
// The output folder's checks, made before any output file is created or emptied, and the
// checked file writing that every output goes through.

#include <filesystem>
#include <initializer_list>
#include <span>

#include "base/checked_file.h"

namespace chromaline {

// Checks, before anything is written, that `dir` is an existing directory and that none of
// `names` in it is something other than a regular file that could be replaced (a symbolic link
// is refused too). Throws
// FileError naming the offending path.
void CheckOutputTargets(const std::filesystem::path& dir, std::span<const char* const> names);

// The check of one file alone: absent, or a regular file (not a link, a folder or a device).
void CheckReplaceable(const std::filesystem::path& file);

// Checks that files can be made in the folder `dir`: throws FileError naming `dir` when its
// permissions or a read-only file system forbid it. Other faults (a missing folder, a full disk)
// are left to the checks and writes that name them.
void CheckFolderWritable(const std::filesystem::path& dir);

// The same check for files given by path: each file's folder must exist, and the file must be
// absent or a regular file.
void CheckOutputPaths(std::span<const std::filesystem::path> files);
inline void CheckOutputPaths(std::initializer_list<std::filesystem::path> files) {
  CheckOutputPaths(std::span(files.begin(), files.size()));
}

}  // namespace chromaline
