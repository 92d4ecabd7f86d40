#pragma once
// Files that replace their targets whole or not at all, as one set: each is written under a
// temporary name beside its target (created anew, never through a link), flushed to the disk,
// and renamed onto its target only once every file of the set is complete. A failed or
// abandoned set leaves every target as it was and removes its temporaries; a run killed while
// it writes leaves temporaries that the next run into the folder removes, and one killed while
// it renames leaves the list of its set, with which the next run finishes the renames.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace chromaline {

class FolderLock;

class StagedFiles {
 public:
  StagedFiles() = default;
  // Removes every temporary that was not committed.
  ~StagedFiles();
  StagedFiles(const StagedFiles&) = delete;
  StagedFiles& operator=(const StagedFiles&) = delete;

  // Creates the temporary file of `target` beside it, after tidying the folder (folder_lock.h)
  // the first time the set meets it, and returns the temporary's path. Throws FileError naming
  // `target` when it cannot be created, and std::invalid_argument when `target` was staged
  // already.
  std::filesystem::path Stage(const std::filesystem::path& target);
  // Writes `target`'s temporary (staging it first if need be) by calling `write` with its
  // path; a FileError from `write` is told with `target`'s name.
  void Write(const std::filesystem::path& target,
             const std::function<void(const std::filesystem::path&)>& write);
  // The temporary of a staged `target`.
  const std::filesystem::path& TemporaryOf(const std::filesystem::path& target) const;
  // `target` is renamed after every other file, so that it alone tells a finished set.
  void RenameLast(const std::filesystem::path& target);

  // Moves every file onto its target, in the order staged, with the folders of the set locked
  // (folder_lock.h). A staged file that was never written, or a temporary that is no longer the
  // file this set created, stops the commit before any target is replaced. Throws FileError
  // naming the target.
  void Commit();

 private:
  struct Entry {
    std::filesystem::path temp;
    std::filesystem::path target;
    int fd = -1;  // held, and locked, while the temporary is ours
    dev_t dev = 0;
    ino_t ino = 0;
    bool written = false;
    bool last = false;
  };
  Entry& Find(const std::filesystem::path& target);
  void Release(Entry& entry, bool remove);
  void RenameAll(const std::vector<std::unique_ptr<FolderLock>>& locks);

  std::vector<Entry> staged_;
  std::vector<std::filesystem::path> tidied_;
};

}  // namespace chromaline
