#pragma once
// Runs that write into one folder take turns: each holds a lock on the folder itself (flock on
// the folder, so no lock file is left behind) while it tidies the folder and while it renames
// its files into place, so the set of files there is always one run's.

#include <filesystem>
#include <utility>

namespace chromaline {

// The names of a run's temporary files: ".chromaline-part-NAME-XXXXXX" beside the file NAME
// while it is written, and ".chromaline-set-XXXXXX", the list of a set whose renames began.
inline constexpr const char* kPartPrefix = ".chromaline-part-";
inline constexpr const char* kSetPrefix = ".chromaline-set-";

class FolderLock {
 public:
  // Identifies `dir` as id() would, without locking it; {0, 0} when it cannot be looked at.
  static std::pair<unsigned long, unsigned long> IdOf(const std::filesystem::path& dir);
  // Waits for the lock on `dir`. Throws FileError naming `shownAs` when the folder cannot be
  // opened.
  FolderLock(const std::filesystem::path& dir, const std::filesystem::path& shownAs);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Identifies the folder, so that one folder reached by two names is locked once.
  std::pair<unsigned long, unsigned long> id() const { return id_; }
  // Flushes the folder's entries (renames, new files) to the disk.
  void Sync() const;

 private:
  int fd_ = -1;
  std::pair<unsigned long, unsigned long> id_{};
};

// With the folder's lock held: finishes the renames of a set whose run was stopped part way
// (its list names every file), then removes the temporary files no living run holds, and the
// temporary folders of earlier versions. Nothing else in the folder is touched.
void TidyFolder(const std::filesystem::path& dir);

}  // namespace chromaline
