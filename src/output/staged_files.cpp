#include "output/staged_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>

#include "base/file_error.h"
#include "output/folder_lock.h"

namespace chromaline {

namespace fs = std::filesystem;

namespace {

fs::path FolderOf(const fs::path& file) {
  const fs::path dir = file.parent_path();
  return dir.empty() ? fs::path(".") : dir;
}

std::string RandomSuffix() {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937_64 random(
      std::random_device{}() ^
      std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      (std::uint64_t(getpid()) << 32));
  std::string suffix(6, 'x');
  for (char& c : suffix) c = kLetters[random() % (sizeof kLetters - 1)];
  return suffix;
}

struct Created {
  fs::path path;
  int fd;
  struct stat st;
};

// A new file named `prefix`-random in `dir`, created where nothing stood (so never through a
// link) and locked, which marks it as a living run's. Throws FileError naming `shownAs`.
Created CreateTemporary(const fs::path& dir, const std::string& prefix, const fs::path& shownAs) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path path = dir / (prefix + "-" + RandomSuffix());
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      throw FileError(shownAs, std::string("cannot create file: ") + std::strerror(errno));
    }
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    // A folder's tidying may have removed it between its creation and the lock.
    Created c{path, fd, {}};
    struct stat now;
    if (fstat(fd, &c.st) == 0 && lstat(path.c_str(), &now) == 0 && now.st_dev == c.st.st_dev &&
        now.st_ino == c.st.st_ino) {
      return c;
    }
    close(fd);
  }
  throw FileError(shownAs, "cannot create file: no free temporary name");
}

bool StillOurs(const fs::path& path, dev_t dev, ino_t ino) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == dev &&
         st.st_ino == ino;
}

// The names stay readable in a listing, and short enough for any file system.
std::string PartPrefix(const fs::path& target) {
  return kPartPrefix + target.filename().string().substr(0, 100);
}

void WriteAllOrThrow(int fd, const std::string& text, const fs::path& shownAs) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw FileError(shownAs, std::string("cannot write: ") + std::strerror(errno));
    done += std::size_t(n);
  }
  if (fsync(fd) != 0)
    throw FileError(shownAs, std::string("cannot write: ") + std::strerror(errno));
}

}  // namespace

StagedFiles::~StagedFiles() {
  for (Entry& entry : staged_) Release(entry, true);
}

void StagedFiles::Release(Entry& entry, bool remove) {
  if (entry.fd < 0) return;
  if (remove && StillOurs(entry.temp, entry.dev, entry.ino)) unlink(entry.temp.c_str());
  close(entry.fd);
  entry.fd = -1;
}

fs::path StagedFiles::Stage(const fs::path& target) {
  for (const Entry& entry : staged_) {
    if (entry.target == target) {
      throw std::invalid_argument("staged twice: " + target.filename().string());
    }
  }
  const fs::path dir = FolderOf(target);
  const fs::path key = fs::absolute(dir).lexically_normal();
  if (std::find(tidied_.begin(), tidied_.end(), key) == tidied_.end()) {
    const FolderLock lock(dir, target);
    TidyFolder(dir);
    tidied_.push_back(key);
  }
  const Created c = CreateTemporary(dir, PartPrefix(target), target);
  staged_.push_back({c.path, target, c.fd, c.st.st_dev, c.st.st_ino, false, false});
  return c.path;
}

StagedFiles::Entry& StagedFiles::Find(const fs::path& target) {
  for (Entry& entry : staged_) {
    if (entry.target == target) return entry;
  }
  throw std::invalid_argument("not staged: " + target.filename().string());
}

const fs::path& StagedFiles::TemporaryOf(const fs::path& target) const {
  return const_cast<StagedFiles*>(this)->Find(target).temp;
}

void StagedFiles::Write(const fs::path& target, const std::function<void(const fs::path&)>& write) {
  if (std::none_of(staged_.begin(), staged_.end(),
                   [&](const Entry& e) { return e.target == target; })) {
    Stage(target);
  }
  Entry& entry = Find(target);
  try {
    write(entry.temp);
  } catch (const FileError& e) {
    throw FileError(target, e.problem());  // the temporary's name means nothing to the user
  }
  Find(target).written = true;
}

void StagedFiles::RenameLast(const fs::path& target) { Find(target).last = true; }

void StagedFiles::Commit() {
  for (const Entry& entry : staged_) {
    if (!entry.written) throw FileError(entry.target, "was not written");
    if (!StillOurs(entry.temp, entry.dev, entry.ino)) {
      throw FileError(entry.target, "its temporary file was replaced while it was written");
    }
  }
  if (staged_.empty()) return;
  std::stable_partition(staged_.begin(), staged_.end(), [](const Entry& e) { return !e.last; });
  // Every folder of the set, each locked once, in one order for every run.
  std::map<std::pair<unsigned long, unsigned long>, fs::path> folders;
  for (const Entry& entry : staged_) {
    folders.emplace(FolderLock::IdOf(FolderOf(entry.target)), FolderOf(entry.target));
  }
  std::vector<std::unique_ptr<FolderLock>> locks;
  for (const auto& [id, dir] : folders) locks.push_back(std::make_unique<FolderLock>(dir, dir));
  RenameAll(locks);
  for (const auto& lock : locks) lock->Sync();
}

void StagedFiles::RenameAll(const std::vector<std::unique_ptr<FolderLock>>& locks) {
  // More than one file: the list of the set goes first, so that a run stopped between two renames
  // leaves what the next run needs to finish them. It lies beside the file renamed last, the
  // editor file of a run, whose folder the next run of the same command tidies.
  std::optional<fs::path> list;
  const fs::path& last = staged_.back().target;
  if (staged_.size() > 1) {
    std::string text;
    for (const Entry& entry : staged_) {
      text += fs::absolute(entry.temp).string() + '\0' + fs::absolute(entry.target).string() + '\0';
    }
    const fs::path dir = FolderOf(last);
    const Created part = CreateTemporary(dir, std::string(kPartPrefix) + "set", last);
    try {
      WriteAllOrThrow(part.fd, text, last);
    } catch (...) {
      unlink(part.path.c_str());
      close(part.fd);
      throw;
    }
    list = dir / (kSetPrefix + RandomSuffix());
    const int renamed = rename(part.path.c_str(), list->c_str());
    const int error = errno;
    close(part.fd);
    if (renamed != 0) {
      unlink(part.path.c_str());
      throw FileError(last, std::string("cannot replace file: ") + std::strerror(error));
    }
    for (const auto& lock : locks) lock->Sync();
  }
  // A rename that fails stops the rest, so that the file renamed last still tells an unfinished
  // set.
  std::optional<FileError> failure;
  for (Entry& entry : staged_) {
    if (!failure && rename(entry.temp.c_str(), entry.target.c_str()) != 0) {
      failure.emplace(entry.target, std::string("cannot replace file: ") + std::strerror(errno));
    }
    Release(entry, failure.has_value());
  }
  staged_.clear();
  if (list) unlink(list->c_str());
  if (failure) throw *failure;
}

}  // namespace chromaline
