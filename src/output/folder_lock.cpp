#include "output/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/file_error.h"

namespace chromaline {

namespace fs = std::filesystem;

namespace {

bool StartsWith(std::string_view name, std::string_view prefix) {
  return name.substr(0, prefix.size()) == prefix;
}

bool SameInode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The list of a set: temporary and target, each an absolute path ended by a zero byte.
std::vector<std::pair<fs::path, fs::path>> ReadSetList(const fs::path& list) {
  std::vector<std::pair<fs::path, fs::path>> pairs;
  const int fd = open(list.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return pairs;
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(n));
  close(fd);
  std::vector<std::string> parts;
  for (std::size_t start = 0, end; (end = text.find('\0', start)) != std::string::npos;
       start = end + 1) {
    parts.push_back(text.substr(start, end - start));
  }
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) pairs.emplace_back(parts[i], parts[i + 1]);
  return pairs;
}

// Only a file of this user's own runs is taken for one: in a shared folder another user's
// list could otherwise have this run rename any file over any other.
bool OwnRegularFile(const fs::path& file) {
  struct stat st;
  return lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid();
}

// A set whose renames began is complete on disk: its remaining files go into place.
void FinishSet(const fs::path& list) {
  if (!OwnRegularFile(list)) return;
  for (const auto& [temp, target] : ReadSetList(list)) {
    if (temp.filename().string().rfind(kPartPrefix, 0) == 0 && OwnRegularFile(temp)) {
      (void)rename(temp.c_str(), target.c_str());
    }
  }
  unlink(list.c_str());
}

// A temporary file is its writer's while the writer holds a lock on it; one nobody holds was
// left by a run that stopped.
void RemoveIfAbandoned(const fs::path& file) {
  const int fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat held, now;
  if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 &&
      lstat(file.c_str(), &now) == 0 && SameInode(held, now)) {
    unlink(file.c_str());
  }
  close(fd);
}

// ".chromaline-XXXXXX", the staging folder of earlier versions.
bool IsOldStagingFolder(const fs::directory_entry& entry, const std::string& name) {
  std::error_code ec;
  return name.size() == std::string_view(".chromaline-XXXXXX").size() &&
         !StartsWith(name, kPartPrefix) && !StartsWith(name, kSetPrefix) &&
         entry.is_directory(ec) && !entry.is_symlink(ec);
}

}  // namespace

FolderLock::FolderLock(const fs::path& dir, const fs::path& shownAs) {
  fd_ = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) throw FileError(shownAs, std::string("cannot create file: ") + std::strerror(errno));
  struct stat st;
  if (fstat(fd_, &st) == 0) id_ = {st.st_dev, st.st_ino};
  while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
  }
}

FolderLock::~FolderLock() { close(fd_); }

void FolderLock::Sync() const { (void)fsync(fd_); }

std::pair<unsigned long, unsigned long> FolderLock::IdOf(const fs::path& dir) {
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) return {0, 0};
  return {st.st_dev, st.st_ino};
}

void TidyFolder(const fs::path& dir) {
  std::error_code ec;
  std::vector<fs::path> lists, parts, oldFolders;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (StartsWith(name, kSetPrefix)) {
      lists.push_back(it->path());
    } else if (StartsWith(name, kPartPrefix)) {
      parts.push_back(it->path());
    } else if (StartsWith(name, ".chromaline-") && IsOldStagingFolder(*it, name)) {
      oldFolders.push_back(it->path());
    }
  }
  // The sets first: their files are temporaries nobody holds any more.
  for (const fs::path& list : lists) FinishSet(list);
  for (const fs::path& part : parts) RemoveIfAbandoned(part);
  for (const fs::path& folder : oldFolders) fs::remove_all(folder, ec);
}

}  // namespace chromaline
