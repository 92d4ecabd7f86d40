#pragma once
// Files that replace their targets whole or not at all: each is written into a temporary folder
// next to its target first and renamed onto it only once every file of the set is complete, so
// a failed or abandoned step leaves every target as it was.

#include <filesystem>
#include <utility>
#include <vector>

namespace chromaline {

class StagedFiles {
 public:
  // Creates an empty temporary folder inside `dir`, on the targets' file system so that the
  // renames of Commit are atomic. Throws FileError naming `dir` when it cannot.
  explicit StagedFiles(const std::filesystem::path& dir);
  // Removes the temporary folder with every file that was not committed.
  ~StagedFiles();
  StagedFiles(const StagedFiles&) = delete;
  StagedFiles& operator=(const StagedFiles&) = delete;

  // The temporary path to write instead of `target`, a file in the folder given at creation.
  // Throws std::invalid_argument when a target of the same name was staged already.
  std::filesystem::path Stage(const std::filesystem::path& target);
  // Moves every staged file onto its target, in the order staged, replacing what is there.
  // A staged file that was never written stops the commit before any target is replaced.
  // Throws FileError naming the file.
  void Commit();

  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> staged_;  // temp, target
};

}  // namespace chromaline
